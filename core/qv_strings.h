// String resources and the program's 8-bit text conversion (Windows-1252).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/qv_types.h"

// One 8-bit character of the ANSI code page as UTF-16, and back ('?' when unmappable).
WCHAR QVWidenAnsi(uint8_t c);
uint8_t QVNarrowAnsi(WCHAR c);
// Widens count characters into out (which holds count units); answers count.
size_t QVWidenAnsiText(const uint8_t* text, size_t count, WCHAR* out);
