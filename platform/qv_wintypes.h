// Scalar types of the handheld's operating-system API, as the core library is written
// against them. Our own declarations: WCHAR is UTF-16 (char16_t), handles are pointers.
#pragma once

#include <cstddef>
#include <cstdint>

typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint16_t LANGID;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Opaque handles. Each kind is a distinct pointer type so they cannot be mixed up.
struct QVWinInstance;
struct QVWinWindow;
struct QVWinDC;
struct QVWinGdiObject;
struct QVWinIcon;
struct QVWinAccel;
struct QVWinKey;
struct QVWinMenu;
typedef QVWinInstance* HINSTANCE;
typedef QVWinWindow* HWND;
typedef QVWinDC* HDC;
typedef QVWinGdiObject* HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HFONT;
typedef QVWinIcon* HICON;
typedef QVWinAccel* HACCEL;
typedef QVWinKey* HKEY;
typedef QVWinMenu* HMENU;

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
