// The source of the game's layout tables (content/src/layouts.csv): one row per layout entry,
// keyed by the entry's name (layout_names.h) or by its number while it has none, and one column
// of signed 16-bit values per screen mode in the mode table's order. Lines starting with '#'
// and blank lines are comments; the first other line is the header "entry,67,68,...".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vzpack {

constexpr int kLayoutModeCount = 8;
// The screen modes' codes in the order of the game's mode table.
constexpr std::array<uint16_t, kLayoutModeCount> kLayoutModeCodes = {67, 68, 69, 70, 74, 75, 90, 91};

struct LayoutTables {
  int16_t entries[kLayoutModeCount][256];
};

// Parses and checks the text of a source named `file`: the header's eight mode columns, every
// entry 0..255 given exactly once by a known name (or the number of an unnamed entry), every
// value within the i16 range, entry 235 zero in every column. False with "file:line: message"
// in *error on the first fault.
bool ParseLayoutSource(const std::string& file, const std::string& text, LayoutTables* out,
                       std::string* error);

// The C++ source of the tables: g_appLayoutTables (game/app_layout.h), one table per mode.
std::string LayoutTablesCpp(const LayoutTables& tables, const std::string& sourceName);

}  // namespace vzpack
