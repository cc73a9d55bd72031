// Thin framework wrappers over the core library's system queries, so framework and game code
// reach the device through one QVF-prefixed layer.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_system.h"
#include "platform/qv_wintypes.h"

class CQVAsyncHttp;

uint32_t QVFGetDeviceType();
uint16_t QVFGetLanguage();
void QVFSetLanguage(uint16_t language);
uint32_t QVFGetCreatorCode();
uint32_t QVFRandom(uint32_t n);
// Sleeps n x 10 ms.
void QVFSleep(uint32_t n);
uint32_t QVFGetFreeMemory();
uint32_t QVFGetDeviceId();
void QVFMessageBox(const WCHAR* text);
void QVFShowBuildDetails(const WCHAR* date, const WCHAR* time);
[[nodiscard]] int32_t QVFGetBatteryStatus(QVBatteryStatus* status);
void QVFGetLocalTime(QVLocalTime* time);
[[nodiscard]] QVStatus QVFSetInputMode(uint32_t mode);
// A new HTTP client on the platform's Internet calls (owned by the caller), or null.
CQVAsyncHttp* QVFNewAsyncHttp();
