// The read-only registry stand-in: an application's install key under HKEY_LOCAL_MACHINE
// ("SOFTWARE\Apps\<name>") answers "InstallDir" and "SaveDir" from the program's settings;
// every other key and value is absent (but for the phone a test fakes, QVHeadlessFakePhone).
// Nothing is ever written.
#pragma once

#include "platform/qv_wintypes.h"

#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)

#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif
#ifndef REG_SZ
#define REG_SZ 1u
#endif
#ifndef KEY_READ
#define KEY_READ 0x20019u
#endif

// Opens subKey under HKEY_LOCAL_MACHINE; only install keys exist.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, DWORD access, HKEY* result);
// Reads a string value as UTF-16 bytes with the terminator. With data null, or a buffer
// too small (ERROR_MORE_DATA), *dataSize answers the size needed.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegCloseKey(HKEY key);
