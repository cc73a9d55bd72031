// The record check value that guards stored records against damage or outside edits, and
// the number read from the number-list string resource.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

// The 32-bit check value over record[4..size-1]; records of 4 bytes or fewer all give the
// same value. The caller stores it in the record's first four bytes.
uint32_t QVRecordChecksum(const void* record, size_t size);

// The third blank-separated number of a number-list text ("6 1 1 0 0 0 0" -> 1); missing
// pieces count as 0.
int16_t QVParseNumberList(const WCHAR* text);
// The third number of the number-list string resource ('tSTR' of the configured id), or -1
// when that string does not exist.
int16_t QVGetPrimaryAppId();
