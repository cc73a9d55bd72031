// Framework wrappers of the core's system queries: each forwards unchanged.
#include "qvf/qvf_system.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_alert.h"
#include "core/qv_http.h"
#include "core/qv_text.h"
#include "core/qv_window.h"
#include "platform/qv_registry.h"
#include "platform/qv_win.h"

uint32_t QVFGetDeviceType() { return QVGetDeviceType(); }
uint32_t QVFQueryDeviceType() { return QVGetDeviceType(); }
uint8_t QVFReservedQueryA() { return 0; }
uint8_t QVFReservedQueryB() { return 0; }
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
// Null when the allocation fails, so the caller must test the result.
CQVAsyncHttp* QVFNewAsyncHttp() { return new (std::nothrow) CQVAsyncHttpWin32(); }

uint32_t QVFGetBatteryPercent() {
  QVBatteryStatus status{};
  (void)QVGetBatteryStatus(&status);  // the record is filled either way
  return status.percent;
}

uint8_t QVFIsBatteryCharging() {
  QVBatteryStatus status{};
  (void)QVGetBatteryStatus(&status);  // as above: a failed query reads as not charging
  return status.state == 4;
}

void QVFFormatCurrentDateTime(WCHAR* dateOut, WCHAR* timeOut, size_t dateLength, size_t timeLength,
                              uint8_t withSeconds) {
  QVFormatCurrentDateTime(dateOut, timeOut, dateLength, timeLength, withSeconds);
}
void QVFFormatCurrentTime(WCHAR* out, size_t length, uint8_t withSeconds) {
  QVFormatCurrentTime(out, length, withSeconds);
}
void QVFFormatCurrentDate(WCHAR* out, size_t length) { QVFormatCurrentDate(out, length); }
// The six number parameters share one type and run hour to second, then day to year, so swapped
// arguments would compile unnoticed.
void QVFFormatDateTime(WCHAR* dateOut, WCHAR* timeOut, size_t dateLength, size_t timeLength,
                       uint8_t withSeconds, uint16_t hour, uint16_t minute, uint16_t second, uint16_t day,
                       uint16_t month, uint16_t year) {
  QVFormatDateTime(dateOut, timeOut, dateLength, timeLength, withSeconds, hour, minute, second, day, month,
                   year);
}
void QVFFormatTime(WCHAR* out, size_t length, uint8_t withSeconds, uint16_t hour, uint16_t minute,
                   uint16_t second) {
  QVFormatTime(out, length, withSeconds, hour, minute, second);
}
void QVFFormatDate(WCHAR* out, size_t length, uint16_t day, uint16_t month, uint16_t year) {
  QVFormatDate(out, length, day, month, year);
}

QVStatus QVFGetOperatorName(WCHAR* out, size_t capacity) {
  if (!out || capacity == 0) return QVSTATUS_FAILED;
  // Cleared before the first registry call, so a failure from here on leaves the caller an empty
  // text.
  out[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", 0, 0, &key) != ERROR_SUCCESS)
    return QVSTATUS_FAILED;
  // Asked for its size first, so a name longer than the caller's buffer is cut, not lost.
  DWORD type = 0, bytes = 0;
  std::vector<WCHAR> value;
  LONG rc = RegQueryValueExW(key, u"Current Operator Name", nullptr, &type, nullptr, &bytes);
  // The type and a 64 KB limit are tested before anything is allocated from the reported size.
  if (rc == ERROR_SUCCESS && type == REG_SZ && bytes <= 0x10000) {
    // A size of 10 bytes gives 6 units. The extra unit also keeps the vector from being empty at
    // size 0 and covers an odd last byte.
    value.assign(bytes / sizeof(WCHAR) + 1, 0);
    // bytes still holds the size found above and tells the call how much it may write; a value
    // that has grown since makes the query fail.
    rc = RegQueryValueExW(key, u"Current Operator Name", nullptr, &type,
                          reinterpret_cast<BYTE*>(value.data()), &bytes);
  } else if (rc == ERROR_SUCCESS) {
    // Turned into an error because a text that is too long would pass the type test below, and
    // value is still empty then.
    rc = ERROR_INVALID_PARAMETER;
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return QVSTATUS_FAILED;
  // The value may come without its terminator: the buffer holds one more unit than asked for.
  value[std::min<size_t>(bytes / sizeof(WCHAR), value.size() - 1)] = 0;
  QVStrCopyW(out, capacity, value.data());
  return QVSTATUS_OK;
}

namespace {
void lineEvent(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {}

// A telephony record of the caller's buffer: fixed part, then texts at offsets from its start.
// Asks again with a buffer of the needed size when the first was too small.
template <typename Caps, typename Query>
bool queryCaps(std::vector<uint8_t>* buffer, Query query) {
  // One buffer serves both record kinds. For a record of 3000 bytes the first pass reports the
  // need, the buffer grows to 3000 and the second pass succeeds; if the need has grown again by
  // then, the query fails.
  buffer->assign(1024, 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto* caps = reinterpret_cast<Caps*>(buffer->data());
    std::memset(buffer->data(), 0, buffer->size());
    // The call reads this field to learn how much it may fill, so it must be set after the
    // clearing and before the query.
    caps->dwTotalSize = DWORD(buffer->size());
    if (query(caps) != 0) return false;
    if (caps->dwNeededSize <= caps->dwTotalSize) return true;
    if (caps->dwNeededSize > 0x10000) return false;
    buffer->assign(caps->dwNeededSize, 0);
  }
  return false;
}

// The UTF-16 text at (offset, size in bytes) of a record, bounded by the bytes it used.
std::u16string capsText(const std::vector<uint8_t>& buffer, DWORD used, DWORD offset, DWORD size) {
  // The used size comes from the record itself, so it is held to the bytes really in the buffer.
  QVByteReader record(buffer.data(), std::min<size_t>(used, buffer.size()));
  QVByteReader text = record.sub(offset, size);
  std::u16string out;
  // The platform's texts are in the host's order.
  while (const uint8_t* unit = text.span(sizeof(WCHAR))) {
    WCHAR c;
    // Copied bytewise, as the offset need not be aligned for a WCHAR.
    std::memcpy(&c, unit, sizeof c);
    // The size may count the terminator, which must not become part of the text, or the name
    // comparison would fail.
    if (!c) break;
    out += c;
  }
  return out;
}
}  // namespace

QVStatus QVFGetPhoneLineAddress(WCHAR* out, size_t capacity) {
  if (!out || capacity == 0) return QVSTATUS_FAILED;
  out[0] = 0;
  HLINEAPP app = nullptr;
  DWORD devices = 0;
  // After a successful start no path returns before lineShutdown below; a device that fails is
  // skipped with continue.
  if (lineInitialize(&app, QVGetInstance(), lineEvent, u"ExTapi_Lib", &devices) != 0) return QVSTATUS_FAILED;
  QVStatus result = QVSTATUS_FAILED;
  std::vector<uint8_t> buffer;
  for (DWORD device = 0; device < devices && result != QVSTATUS_OK; ++device) {
    DWORD version = 0;
    LINEEXTENSIONID extension{};
    // Accepts versions 1.4 to 2.0; the negotiated one is handed to both capability queries for
    // this device.
    if (lineNegotiateAPIVersion(app, device, 0x00010004, 0x00020000, &version, &extension) != 0) continue;
    if (!queryCaps<LINEDEVCAPS>(&buffer,
                                [&](LINEDEVCAPS* c) { return lineGetDevCaps(app, device, version, 0, c); }))
      continue;
    const auto* caps = reinterpret_cast<const LINEDEVCAPS*>(buffer.data());
    // The name has to be compared before the next query, which refills the same buffer and leaves
    // caps pointing at stale data.
    if (capsText(buffer, caps->dwUsedSize, caps->dwLineNameOffset, caps->dwLineNameSize) != u"Cellular Line")
      continue;
    if (!queryCaps<LINEADDRESSCAPS>(
            &buffer, [&](LINEADDRESSCAPS* c) { return lineGetAddressCaps(app, device, 0, version, 0, c); }))
      continue;
    const auto* address = reinterpret_cast<const LINEADDRESSCAPS*>(buffer.data());
    const std::u16string text =
        capsText(buffer, address->dwUsedSize, address->dwAddressOffset, address->dwAddressSize);
    QVStrCopyW(out, capacity, text.c_str());
    // An empty address still counts as success and ends the search.
    result = QVSTATUS_OK;
  }
  lineShutdown(app);
  return result;
}
