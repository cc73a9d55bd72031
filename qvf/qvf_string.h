// The framework's small string, number-text and memory helpers (UTF-16 unless marked 8-bit).
// Every helper that writes a text takes the capacity of its output in units (terminator
// included), cuts what does not fit and always terminates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

uint16_t QVFStrLenW(const WCHAR* text);
// Copies with the terminator (the caller's buffer holds the whole text).
WCHAR* QVFStrCopyW(WCHAR* out, const WCHAR* in);
// The C library's bounded copy: at most n units, zero-padded, unterminated when in has n or more.
WCHAR* QVFStrNCopyW(WCHAR* out, const WCHAR* in, size_t n);
WCHAR* QVFStrCatW(WCHAR* out, size_t capacity, const WCHAR* in);
// -1, 0 or 1 at the first differing unit (a text before a longer one that begins with it: -1).
int16_t QVFStrCompareW(const WCHAR* a, const WCHAR* b);
const WCHAR* QVFStrFindW(const WCHAR* text, const WCHAR* token);
// Replaces the first occurrence of token in place; nothing when an argument is null, the
// token is empty or absent, or no temporary copy can be made. 1 when replaced, else 0.
int QVFStrReplaceW(WCHAR* text, size_t capacity, const WCHAR* token, const WCHAR* replacement);
void QVFUpperCaseW(WCHAR* text);
// Leading blanks, a sign and decimal digits, as the C library reads a 32-bit long
// (saturating at its range).
int32_t QVFTextToIntW(const WCHAR* text);

// Decimal texts; each answers out.
WCHAR* QVFIntToTextW(WCHAR* out, size_t capacity, int32_t value);
WCHAR* QVFIntToTextW(WCHAR* out, size_t capacity, uint32_t value);
WCHAR* QVFIntToTextW(WCHAR* out, size_t capacity, int16_t value);
WCHAR* QVFIntToTextW(WCHAR* out, size_t capacity, uint16_t value);
// Signed and unsigned 64-bit values given as their low and high 32-bit halves.
WCHAR* QVFInt64ToTextW(WCHAR* out, size_t capacity, uint32_t low, int32_t high);
WCHAR* QVFUInt64ToTextW(WCHAR* out, size_t capacity, uint32_t low, uint32_t high);

// Formatted print into the caller's buffer, the core's QVFormatText: %d %i %u %x %X %c %s
// (UTF-16 text) %S (8-bit text) %%, with the flags '-' and '0', a width and the size letters l
// and h. Answers the number of units written (cut to the capacity).
int QVFFormatW(WCHAR* out, size_t capacity, const WCHAR* format, ...);

// The year text when it is the current year, else "<year>-<current year>".
WCHAR* QVFYearRangeText(WCHAR* out, size_t capacity, const WCHAR* yearText);

// 8-bit.
uint16_t QVFStrLen(const char* text);
char* QVFStrNCopy(char* out, const char* in, size_t n);
int16_t QVFStrCompare(const char* a, const char* b);

void QVFMemSet(void* buffer, size_t count, uint8_t value);
void QVFMemMove(void* out, const void* in, size_t count);
