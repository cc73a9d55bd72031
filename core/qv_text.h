// Text utilities of the core library: URL encoding, token replacement, 8-bit/wide conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

// Letters, digits and * - . / & = ? _ are copied, a blank becomes '+', any other unit up to
// 0xFF becomes "%xx" (lower-case hex). out holds capacity units with the terminator. -1, with
// out terminated after what fitted, when it is full or a unit above 0xFF comes.
[[nodiscard]] QVStatus QVUrlEncode(WCHAR* out, size_t capacity, const WCHAR* in);
// Every occurrence of token in text (capacity units) replaced by value. -2 when the result
// would not fit (text then holds the replacements that fitted, terminated).
[[nodiscard]] QVStatus QVReplaceText(WCHAR* text, size_t capacity, const WCHAR* token, const WCHAR* value);
// Length of a terminated UTF-16 text.
size_t QVStrLenW(const WCHAR* s);
// Copies at most capacity-1 units and terminates; answers the units copied.
size_t QVStrCopyW(WCHAR* out, size_t capacity, const WCHAR* in);
// 8-bit text (Windows-1252) widened into out (capacity units), terminated.
size_t QVWidenText(WCHAR* out, size_t capacity, const char* in);
// UTF-16 narrowed to Windows-1252 ('?' for units it lacks), terminated.
size_t QVNarrowText(char* out, size_t capacity, const WCHAR* in);
