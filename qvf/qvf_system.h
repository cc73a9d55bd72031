// Thin framework wrappers over the core library's system queries, so framework and game code
// reach the device through one QVF-prefixed layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_system.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_string.h"

class CQVAsyncHttp;

uint32_t QVFGetDeviceType();
// The same device type, through a second name kept for applications.
uint32_t QVFQueryDeviceType();
// Two fixed queries kept for applications: both answer 0 (the framework's forms do not
// forward to the core's, one of which answers 255).
uint8_t QVFReservedQueryA();
uint8_t QVFReservedQueryB();
uint16_t QVFGetLanguage();
void QVFSetLanguage(uint16_t language);
uint32_t QVFGetCreatorCode();
uint32_t QVFRandom(uint32_t n);
// Sleeps n x 10 ms.
void QVFSleep(uint32_t n);
uint32_t QVFGetFreeMemory();
uint32_t QVFGetDeviceId();
void QVFMessageBox(const WCHAR* text);
// A message box of a formatted text (QVFFormatW's conversions), cut to the 2 KB buffer.
constexpr size_t QVF_MESSAGE_UNITS = 1024;
template <typename... Args>
void QVFMessageBoxF(const WCHAR* format, Args... args) {
  WCHAR text[QVF_MESSAGE_UNITS];
  text[0] = 0;
  QVFFormatW(text, QVF_MESSAGE_UNITS, format, args...);
  QVFMessageBox(text);
}
void QVFShowBuildDetails(const WCHAR* date, const WCHAR* time);
[[nodiscard]] int32_t QVFGetBatteryStatus(QVBatteryStatus* status);
// The battery's charge in percent (1 when the platform does not know it), and 1 when the
// battery is charging.
uint32_t QVFGetBatteryPercent();
uint8_t QVFIsBatteryCharging();
void QVFGetLocalTime(QVLocalTime* time);
// The core's date and time texts, forwarded unchanged.
void QVFFormatCurrentDateTime(WCHAR* dateOut, WCHAR* timeOut, size_t dateLength, size_t timeLength,
                              uint8_t withSeconds);
void QVFFormatCurrentTime(WCHAR* out, size_t length, uint8_t withSeconds);
void QVFFormatCurrentDate(WCHAR* out, size_t length);
void QVFFormatDateTime(WCHAR* dateOut, WCHAR* timeOut, size_t dateLength, size_t timeLength,
                       uint8_t withSeconds, uint16_t hour, uint16_t minute, uint16_t second, uint16_t day,
                       uint16_t month, uint16_t year);
void QVFFormatTime(WCHAR* out, size_t length, uint8_t withSeconds, uint16_t hour, uint16_t minute,
                   uint16_t second);
void QVFFormatDate(WCHAR* out, size_t length, uint16_t day, uint16_t month, uint16_t year);
// The phone's current operator name (registry "System\State\Phone", value "Current Operator
// Name"), terminated and cut to capacity units. -1 with out empty when there is none (a
// desktop has no phone).
[[nodiscard]] QVStatus QVFGetOperatorName(WCHAR* out, size_t capacity);
// The address (the phone number) of the telephony line named "Cellular Line", terminated and
// cut to capacity units. -1 with out empty when there is no such line (a desktop has none).
[[nodiscard]] QVStatus QVFGetPhoneLineAddress(WCHAR* out, size_t capacity);
[[nodiscard]] QVStatus QVFSetInputMode(uint32_t mode);
// A new HTTP client on the platform's Internet calls (owned by the caller), or null.
CQVAsyncHttp* QVFNewAsyncHttp();
