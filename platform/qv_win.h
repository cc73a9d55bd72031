// The handheld's window, message, GDI and system API as the core library calls it, in our own
// declarations: names, argument meanings, return values and message numbers as the device has
// them, implemented on SDL2 (or the headless backend) and POSIX in platform/qv_win_*.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/qv_wintypes.h"

typedef void* HANDLE;
typedef void* LPVOID;
typedef uint16_t ATOM;
typedef uintptr_t UINT_PTR;
typedef int32_t INT;
typedef uint32_t COLORREF;
typedef struct QVWinIMC* HIMC;

#ifndef NULL
#define NULL nullptr
#endif
#define WINAPI
#define CALLBACK

// Integer resource ids travel as fake string pointers (below 0x10000).
#define MAKEINTRESOURCEW(i) ((LPCWSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c)&0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))
#define MAKELANGID(p, s) ((LANGID)((((WORD)(s)) << 10) | (WORD)(p)))
#define PRIMARYLANGID(l) ((WORD)(l)&0x3FF)
#define SUBLANGID(l) ((WORD)(l) >> 10)

struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
struct RECT {
  LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

// ---------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;  // 279: a popup menu is about to open
inline constexpr UINT WM_MOUSEMOVE = 0x0200;      // 512
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;    // 513
inline constexpr UINT WM_LBUTTONUP = 0x0202;      // 514
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_IME_REQUEST = 0x0288;  // 648
inline constexpr UINT WM_HOTKEY = 0x0312;       // 786
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
// The menu bar's key override message (1427) and the private power message (0x8001).
inline constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;
inline constexpr UINT WM_QVPOWER = 0x8001;

// WM_ACTIVATE word parameter.
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;
// WM_SIZE word parameter.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
// Mouse-message word parameter: buttons held.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
// WM_SETTINGCHANGE word parameters: display reset (0x3002), input panel changed (0xE0).
inline constexpr WPARAM SETTINGCHANGE_RESET = 0x3002;

// Virtual keys the program and the backends use. Letters and digits are their upper-case
// ASCII codes ('A'..'Z', '0'..'9').
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21;
inline constexpr WORD VK_NEXT = 0x22;
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME =
    0x24;  // never produced by the backends: the desktop's Home is not the device's
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_LWIN = 0x5B;  // never produced by the backends, like VK_HOME
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F2 = 0x71;
inline constexpr WORD VK_F3 = 0x72;
inline constexpr WORD VK_F4 = 0x73;
inline constexpr WORD VK_F5 = 0x74;
inline constexpr WORD VK_F6 = 0x75;
inline constexpr WORD VK_F7 = 0x76;
inline constexpr WORD VK_F8 = 0x77;

// A message as the queue hands it out. qvChar is ours, for WM_KEYDOWN only: 0 lets
// TranslateMessage derive the character from the key (8, 9, 13, 27, space, letters in lower
// case, digits); 0xFFFF means the key types nothing through translation because the backend
// delivers the typed character (keyboard layout, shift) as a WM_CHAR of its own; anything else
// is the character. The program never sets it.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  WCHAR qvChar;
};
typedef MSG* LPMSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);

inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;

// GetMessageW: > 0 a message, 0 WM_QUIT, -1 failure. Blocks until a message is there (sdl);
// headless: jumps the virtual clock to the next due timer or scripted input instead of waiting.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// A key-down of 8, 9, 13, 27 or of a key that types a character posts WM_CHAR after it.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// The one call of the queue that other threads may make.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once and answers its result (re-entrant).
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Timers: WM_TIMER is produced only when nothing else is queued, once per due timer however
// many periods passed. Re-arming a timer with its current period leaves its schedule alone, so
// setting it every frame costs nothing; another period restarts it. Periods below 10 ms count
// as 10 ms.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds of the platform's one tick source (32-bit; wraps after 49.7 days).
DWORD GetTickCount();
void Sleep(DWORD ms);

// ---------------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
#define CW_USEDEFAULT ((int)0x80000000)
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
#define HWND_TOP ((HWND)0)
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HANDLE hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
// The long parameter of WM_CREATE points at this.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE inst);
// Windows have no frame: the window rectangle is the client area. A top-level window of
// default size gets the backend's client size (VZ_WINDOW, else 480x640 sdl / 240x320 headless).
// WM_CREATE is sent before the call returns; a WM_CREATE answer of -1 fails the creation.
// No WM_SIZE, WM_ACTIVATE or WM_SETFOCUS is sent during creation.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int w, int h,
                     HWND parent, HMENU menu, HINSTANCE inst, LPVOID param);
HWND CreateWindowW(LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int w, int h, HWND parent,
                   HMENU menu, HINSTANCE inst, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// Sends WM_PAINT at once when the window has anything to paint.
BOOL UpdateWindow(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// A change of size sends WM_SIZE (synchronously); a move that keeps the size sends nothing.
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
// Finds a top-level window by class name and title (either may be null = any). Also answers
// a window of another running instance of the program: when another process holds the
// single-instance lock of that class name (see qv_platform.h), the answer is a stand-in
// handle for that window, which SetForegroundWindow accepts.
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetParent(HWND hwnd);
HWND GetDesktopWindow();
BOOL EnumWindows(WNDENUMPROC fn, LPARAM param);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------------
// Accelerators and executable resources
// ---------------------------------------------------------------------------------------------
// The program has no accelerator tables: LoadAcceleratorsW answers null, and
// TranslateAcceleratorW translates nothing (0).
HACCEL LoadAcceleratorsW(HINSTANCE inst, LPCWSTR name);
int TranslateAcceleratorW(HWND hwnd, HACCEL accel, LPMSG msg);
// Strings of the executable's string table (registered with QVPlatformSetExecutableStrings).
// Copies at most maxChars-1 units, terminates, answers the units copied; 0 when absent.
int LoadStringW(HINSTANCE inst, UINT id, LPWSTR buffer, int maxChars);
// The program's icon (registered with QVPlatformSetExecutableIcon); null for other ids.
HICON LoadIconW(HINSTANCE inst, LPCWSTR name);
BOOL DestroyIcon(HICON icon);
// The executable holds no other resources: these answer null / 0.
typedef struct QVWinResInfo* HRSRC;
typedef void* HGLOBAL;
HRSRC FindResourceW(HINSTANCE inst, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HINSTANCE inst, HRSRC res);
DWORD SizeofResource(HINSTANCE inst, HRSRC res);
LPVOID LockResource(HGLOBAL data);
HBITMAP LoadBitmapW(HINSTANCE inst, LPCWSTR name);
HINSTANCE GetModuleHandleW(LPCWSTR name);

// ---------------------------------------------------------------------------------------------
// GDI: device contexts, bitmaps, brushes, pens. Every surface is RGB565; the display's depth
// is 16 bits per pixel.
// ---------------------------------------------------------------------------------------------
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
// With BI_BITFIELDS the three colour entries hold the red, green and blue masks as DWORDs.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[3];
};
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_NULL = 5;
// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// A window's DC draws into the window's framebuffer; GetDC(null) is a display DC that only
// answers queries and serves as the reference for compatible objects.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
// 16-bit sections only, with BI_BITFIELDS masks F800/07E0/001F (RGB565) or BI_RGB. The rows
// are 4-byte aligned, as on the device. *bits receives the pixels, owned by the bitmap.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// A 16-bit top-down bitmap, filled black.
HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// An object selected into a DC is freed once it is no longer selected anywhere.
BOOL DeleteObject(HGDIOBJ obj);
int GetObjectW(HGDIOBJ obj, int size, LPVOID out);
HGDIOBJ GetStockObject(int which);
HBRUSH CreateSolidBrush(COLORREF colour);
HPEN CreatePen(int style, int width, COLORREF colour);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Fills with the selected brush and outlines with the selected pen (right/bottom exclusive).
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
int SetBkMode(HDC hdc, int mode);

// ---------------------------------------------------------------------------------------------
// System queries
// ---------------------------------------------------------------------------------------------
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
inline constexpr DWORD VER_PLATFORM_HANDHELD = 3;
// Version 5.1, build 14847 (any build from 11171 on behaves alike).
BOOL GetVersionExW(OSVERSIONINFOW* info);

inline constexpr UINT SPI_GETWORKAREA = 48;
inline constexpr UINT SPI_SETSIPINFO = 224;
inline constexpr UINT SPI_GETSIPINFO = 225;
inline constexpr UINT SPI_GETPLATFORMTYPE = 257;
inline constexpr UINT SPI_GETOEMINFO = 258;
// SPI_GETPLATFORMTYPE ("PocketPC") and SPI_GETOEMINFO ("Linux") write a terminated text into
// pvParam, whose size in bytes is uiParam; SPI_GETWORKAREA gives the main window's client
// rectangle; SPI_GETSIPINFO fills a SIPINFO like SHSipInfo.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The screen is the main window's client area (the backend's default size before it exists).
int GetSystemMetrics(int index);
// From LC_ALL, LC_MESSAGES or LANG (the first that is set): en_GB 2057, C 1033, pt_BR 1046, ...;
// 0x0409 when none is set or the language is unknown.
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
struct FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
};
void GetSystemTime(SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
};
// Physical memory, capped at 0xFFFFFFFF bytes.
void GlobalMemoryStatus(MEMORYSTATUS* status);
inline constexpr BYTE BATTERY_FLAG_HIGH = 0x01;
inline constexpr BYTE BATTERY_FLAG_LOW = 0x02;
inline constexpr BYTE BATTERY_FLAG_CRITICAL = 0x04;
inline constexpr BYTE BATTERY_FLAG_CHARGING = 0x08;
inline constexpr BYTE BATTERY_FLAG_NO_BATTERY = 0x80;
inline constexpr BYTE BATTERY_FLAG_UNKNOWN = 0xFF;
inline constexpr BYTE BATTERY_PERCENTAGE_UNKNOWN = 0xFF;
struct SYSTEM_POWER_STATUS_EX {
  BYTE ACLineStatus;
  BYTE BatteryFlag;
  BYTE BatteryLifePercent;
  BYTE Reserved1;
  DWORD BatteryLifeTime;
  DWORD BatteryFullLifeTime;
  BYTE Reserved2;
  BYTE BackupBatteryFlag;
  BYTE BackupBatteryLifePercent;
  BYTE Reserved3;
  DWORD BackupBatteryLifeTime;
  DWORD BackupBatteryFullLifeTime;
};
// A desktop on mains: no battery.
BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL update);
// Error codes (macros, so the registry's header may declare the same ones).
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#ifndef ERROR_CALL_NOT_IMPLEMENTED
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#endif
DWORD GetLastError();
void SetLastError(DWORD error);
// To stderr, only when the setting VZ_TRACE is set.
void OutputDebugStringW(LPCWSTR text);

// Text conversion: the ANSI code page is Windows-1252.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* in, int inLen, LPWSTR out, int outLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR in, int inLen, char* out, int outLen,
                        const char* defaultChar, BOOL* usedDefault);
inline constexpr UINT LMEM_FIXED = 0;
inline constexpr UINT LMEM_ZEROINIT = 0x40;
inline constexpr UINT LPTR = 0x40;
HANDLE LocalAlloc(UINT flags, size_t bytes);
HANDLE LocalFree(HANDLE mem);

// ---------------------------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------------------------
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_APPLMODAL = 0x0;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// sdl: a modal SDL message box (it does not run the program's window procedure). headless:
// the next scripted answer (else the first button), recorded with its text; the text also
// goes to stderr. sdl without a display to show it on: the first button, as in headless.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---------------------------------------------------------------------------------------------
// Shell, common controls, game input, display orientation, input method: stand-ins.
// ---------------------------------------------------------------------------------------------
inline constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
inline constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
inline constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
inline constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
inline constexpr DWORD SHFS_HIDESTARTICON = 0x0020;
// Succeeds; each call is recorded with its flags.
BOOL SHFullScreen(HWND hwnd, DWORD flags);
struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;
  COLORREF clrBk;
};
// A desktop has no soft keys: always fails (FALSE, hwndMB null), recorded.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;
  RECT rcVisibleDesktop;
  RECT rcSipRect;
  DWORD dwImDataSize;
  LPVOID pvImData;
};
// SPI_GETSIPINFO: succeeds with the whole client visible and the (closed) panel just below it.
// cbSize must be sizeof(SIPINFO) or 48 (the device's size of the record).
BOOL SHSipInfo(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
// No dialogs exist; succeeds.
BOOL SHInitDialog(LPVOID info);
BOOL CommandBar_Show(HWND bar, BOOL show);
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();
// Game input: succeed, nothing else.
int GXOpenInput();
int GXCloseInput();
// The asynchronous key state: bit 15 set while the key is down. A desktop window gives no
// key state outside its messages, so every key answers "not down" (0) on both backends.
int16_t GetAsyncKeyState(int virtualKey);

// Display orientation through the display-settings call. A desktop does not rotate: a query
// of the orientation fails (DISP_CHANGE_BADMODE) unless a test has faked one
// (QVHeadlessFakeOrientation), in which case queries answer it and a change sets it; a change
// between portrait and landscape then swaps the main window's client size (WM_SIZE posted), as
// a turned screen does.
inline constexpr DWORD DM_DISPLAYORIENTATION = 0x00800000;
inline constexpr DWORD DM_DISPLAYQUERYORIENTATION = 0x01000000;
inline constexpr DWORD DMDO_0 = 0;
inline constexpr DWORD DMDO_90 = 1;
inline constexpr DWORD DMDO_180 = 2;
inline constexpr DWORD DMDO_270 = 4;
inline constexpr DWORD CDS_TEST = 0x00000002;
inline constexpr DWORD CDS_RESET = 0x40000000;
inline constexpr DWORD CDS_VIDEOPARAMETERS = 0x20;
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_RESTART = 1;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_BADPARAM = -5;
// Only the fields the orientation calls use.
struct DEVMODEW {
  WORD dmSize;
  DWORD dmFields;
  DWORD dmDisplayOrientation;
  DWORD dmDisplayQuery;
};
LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND hwnd, DWORD flags, LPVOID param);

// Input method: there is none (ImmGetContext answers null; the rest answer 0).
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC imc);
BOOL ImmSetOpenStatus(HIMC imc, BOOL open);
LRESULT ImmEscapeW(HANDLE hkl, HIMC imc, UINT escape, LPVOID data);
HANDLE GetKeyboardLayout(DWORD thread);

// ---------------------------------------------------------------------------------------------
// Dialogs, processes, processor information and telephony: stand-ins.
// ---------------------------------------------------------------------------------------------
typedef intptr_t INT_PTR;
inline constexpr UINT WM_INITDIALOG = 0x0110;
#define RT_DIALOG MAKEINTRESOURCEW(5)
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// The executable holds no dialog templates and a desktop shows no dialogs: both answer -1 (the
// dialog could not be made) without calling the procedure. Each call is recorded
// ("DialogBoxParamW" a = template id, "DialogBoxIndirectParamW").
INT_PTR DialogBoxParamW(HINSTANCE inst, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
INT_PTR DialogBoxIndirectParamW(HINSTANCE inst, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM init);
// Ends a modal dialog with the result; recorded ("EndDialog", a = the window, b = the result).
// FALSE for a handle that is not a window.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The child of dialog whose control id (the menu argument of its creation) is id, or null.
HWND GetDlgItem(HWND dialog, int id);
// Dialog units to pixels with the system font's base units: 8 x 16 pixels per 4 x 8 units.
BOOL MapDialogRect(HWND dialog, RECT* rect);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr WPARAM IMAGE_BITMAP = 0;
inline constexpr WPARAM IMAGE_ICON = 1;

// Processes. The one program the stand-in starts is the browser ("iexplore.exe", any folder,
// any case), whose command line is a web address handed to the desktop's launcher
// (platform/qv_launch.h); any other image answers FALSE with ERROR_FILE_NOT_FOUND, an address
// the launcher refuses FALSE with ERROR_INVALID_PARAMETER. No handles are made: the
// information's handles are null.
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
BOOL CreateProcessW(LPCWSTR imageName, LPCWSTR commandLine, void* processAttributes, void* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    void* startupInfo, PROCESS_INFORMATION* info);
// The stand-in makes no kernel objects: FALSE, ERROR_INVALID_HANDLE.
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
BOOL CloseHandle(HANDLE handle);

// The host's processor: 586 on 32-bit x86, 8664 on x86-64, 2577 (StrongARM, the handheld's
// family) on ARM, 0 elsewhere.
inline constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
inline constexpr DWORD PROCESSOR_STRONGARM = 2577;
inline constexpr DWORD PROCESSOR_AMD_X8664 = 8664;
struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
void GetSystemInfo(SYSTEM_INFO* info);

// Telephony. A desktop has no telephone lines: lineInitialize succeeds with no devices, so
// every device id is refused (unless a test fakes a phone, QVHeadlessFakePhone). A record too
// small for its text gets its fixed part, dwNeededSize saying how much the whole would take.
typedef struct QVWinLineApp* HLINEAPP;
typedef void (*LINECALLBACK)(DWORD device, DWORD message, DWORD instance, DWORD p1, DWORD p2, DWORD p3);
inline constexpr LONG LINEERR_BADDEVICEID = (LONG)0x80000002;
inline constexpr LONG LINEERR_INVALAPPHANDLE = (LONG)0x80000015;
inline constexpr LONG LINEERR_INVALPOINTER = (LONG)0x80000035;
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = (LONG)0x8000004D;
struct LINEEXTENSIONID {
  DWORD id0, id1, id2, id3;
};
// The head of the device record; its texts follow in the caller's buffer (dwTotalSize bytes),
// each at an offset from the record's start.
struct LINEDEVCAPS {
  DWORD dwTotalSize, dwNeededSize, dwUsedSize;
  DWORD dwProviderInfoSize, dwProviderInfoOffset;
  DWORD dwSwitchInfoSize, dwSwitchInfoOffset;
  DWORD dwPermanentLineID;
  DWORD dwLineNameSize, dwLineNameOffset;
  DWORD dwStringFormat;
  DWORD dwAddressModes, dwNumAddresses;
};
struct LINEADDRESSCAPS {
  DWORD dwTotalSize, dwNeededSize, dwUsedSize;
  DWORD dwLineDeviceID;
  DWORD dwAddressSize, dwAddressOffset;
};
LONG lineInitialize(HLINEAPP* app, HINSTANCE inst, LINECALLBACK callback, LPCWSTR appName, DWORD* numDevices);
LONG lineShutdown(HLINEAPP app);
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* version,
                             LINEEXTENSIONID* extension);
LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD version, DWORD extVersion, LINEDEVCAPS* caps);
LONG lineGetAddressCaps(HLINEAPP app, DWORD device, DWORD address, DWORD version, DWORD extVersion,
                        LINEADDRESSCAPS* caps);
