// Framework wrappers of the core's system queries: each forwards unchanged.
#include "qvf/qvf_system.h"

#include <new>

#include "core/qv_alert.h"
#include "core/qv_http.h"
#include "core/qv_window.h"

uint32_t QVFGetDeviceType() { return QVGetDeviceType(); }
uint16_t QVFGetLanguage() { return QVGetLanguage(); }
void QVFSetLanguage(uint16_t language) { QVSetLanguage(language); }
uint32_t QVFGetCreatorCode() { return QVGetCreatorCode(); }
uint32_t QVFRandom(uint32_t n) { return QVRandom(n); }
void QVFSleep(uint32_t n) { QVSleep(n); }
uint32_t QVFGetFreeMemory() { return QVGetFreeMemory(); }
uint32_t QVFGetDeviceId() { return QVGetDeviceId(); }
void QVFMessageBox(const WCHAR* text) { QVMessageBox(text); }
void QVFShowBuildDetails(const WCHAR* date, const WCHAR* time) { QVShowBuildDetails(date, time); }
int32_t QVFGetBatteryStatus(QVBatteryStatus* status) { return QVGetBatteryStatus(status); }
void QVFGetLocalTime(QVLocalTime* time) { QVGetLocalTime(time); }
QVStatus QVFSetInputMode(uint32_t mode) { return QVSetInputMode(mode); }
CQVAsyncHttp* QVFNewAsyncHttp() { return new (std::nothrow) CQVAsyncHttpWin32(); }
