// Small library functions over the platform: clock and random numbers, the device type and
// OS version, language, local time, battery, free memory, OEM name, build details.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

// Ticks of 1/100 s from the platform's 64-bit millisecond source, so the 32-bit tick value
// wraps only as a whole (no jump when a 32-bit millisecond count would wrap).
uint32_t QVGetTicks();
void QVSleep(uint32_t tenMs);
// 0 for n = 0 (the generator is not touched), else a draw modulo n.
uint32_t QVRandom(uint32_t n);
// The generator behind QVRandom: a 15-bit draw (0..32767) seeded at start-up level 1.
// Tests may replace it (null restores the built-in one).
typedef uint32_t (*QVRandomFunc)(void* user);
void QVSetRandomSource(QVRandomFunc fn, void* user);
void QVSeedRandom(uint32_t seed);

uint32_t QVGetCreatorCode();
uint32_t QVGetDeviceId();
// The device model code as text: its four characters between apostrophes ("'ABCD'", first
// character from the high byte) when the code is at least 0x10000000, else its decimal value.
// Always terminated, cut to capacity units.
void QVDeviceIdText(WCHAR* out, size_t capacity, uint32_t code);
uint32_t QVGetFreeMemory();

// Device type: high byte the platform family (3 Pocket PC, 4 Smartphone), low byte its version.
uint32_t QVGetDeviceType();
// Forgets the cached device type (the platform identity changed: tests).
void QVResetDeviceTypeCache();
uint32_t QVGetPocketPCVersion();
uint8_t QVIsOSVersionAtLeast(uint32_t major, uint32_t minor);
uint8_t QVIsOEMDevice(const WCHAR* name, uint8_t show);
uint8_t QVIsNotSmartphone();
// 1 unless the processor is of type 586 (the x86 the handheld's emulator runs on).
uint8_t QVIsNotPentiumProcessor();
// Two queries kept for applications that answer fixed values whatever the device: 0 and 255.
uint8_t QVReservedQueryZero();
uint8_t QVReservedQuery255();

// Language ids the program supports, from the user's default language.
uint16_t QVGetUserLanguage();
void QVInitLanguage();
void QVSetLanguage(uint16_t language);
uint16_t QVGetLanguage();
void QVSetLandscapeOrientation(uint32_t orientation);
uint32_t QVGetLandscapeOrientation();

struct QVLocalTime {
  uint16_t year, month, day, hour, minute, second, dayOfWeek, day2;
};
void QVGetLocalTime(QVLocalTime* t);
// Short date "dd/mm/yyyy"-like and time "hh:mm[:ss]" texts, always terminated, cut to length.
void QVFormatDate(WCHAR* out, size_t length, uint16_t day, uint16_t month, uint16_t year);
void QVFormatTime(WCHAR* out, size_t length, uint8_t withSeconds, uint16_t hour, uint16_t minute,
                  uint16_t second);
void QVFormatDateTime(WCHAR* dateOut, WCHAR* timeOut, size_t dateLength, size_t timeLength,
                      uint8_t withSeconds, uint16_t hour, uint16_t minute, uint16_t second, uint16_t day,
                      uint16_t month, uint16_t year);
void QVFormatCurrentDate(WCHAR* out, size_t length);
void QVFormatCurrentTime(WCHAR* out, size_t length, uint8_t withSeconds);
void QVFormatCurrentDateTime(WCHAR* dateOut, WCHAR* timeOut, size_t dateLength, size_t timeLength,
                             uint8_t withSeconds);

struct QVBatteryStatus {
  uint32_t state;  // 0 unknown, 1 high, 2 low, 3 critical, 4 charging, 5 no battery
  uint32_t percent;
};
[[nodiscard]] int32_t QVGetBatteryStatus(QVBatteryStatus* status);

// "Build Details" box with the library's and the application's build date and time.
void QVShowBuildDetails(const WCHAR* appDate, const WCHAR* appTime);
// The library's own build date and time texts, each terminated and cut to its capacity.
void QVGetBuildDetails(WCHAR* date, size_t dateCapacity, WCHAR* time, size_t timeCapacity);

// Starts the platform's browser on "http://" and the host. 0 when it started; -1 when the
// address does not fit, is refused, or the browser cannot be started.
[[nodiscard]] QVStatus QVOpenURL(const WCHAR* host);
constexpr size_t QV_URL_UNITS = 1024;
