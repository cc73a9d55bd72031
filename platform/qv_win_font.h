// The platform's text calls as the core library uses them: fonts made from a description,
// selected into a device context, measured and drawn. Every face is the system font, DejaVu
// Sans (bold and oblique where asked), rendered with FreeType and blended into the DC's
// RGB565 surface.
#pragma once

#include "platform/qv_win.h"

inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

struct LOGFONTW {
  LONG lfHeight;  // > 0: cell height in pixels; < 0: character height; 0: a default of 12
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;  // 0 = the default weight; 600 and above draw bold
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};

// DrawTextW formats.
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// Null when no system font file can be opened.
HFONT CreateFontIndirectW(const LOGFONTW* description);
// count -1 means up to the terminating zero. The height is the font's cell height.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
// Also how many characters fit into maxExtent (when fit is given) and the extent after each
// character (when dx is given, count entries).
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size);
// One line in the DC's font and text colour, aligned in rect; a transparent background mode
// leaves the pixels behind the glyphs alone. Answers the text height (0 on failure).
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);
// The selected font's description (false when the DC has none).
BOOL QVGetCurrentFontDescription(HDC hdc, LOGFONTW* out);
