// Names of layout-table entries. Form and menu sources name positions and sizes by entry; each
// name means the same in every screen mode's table, so one table of names serves all modes.
#pragma once

#include <cstdint>
#include <string>

namespace vzpack {

// The entry a name stands for; false for an unknown name.
bool LayoutEntryByName(const std::string& name, uint8_t* entry);
// The name of an entry, or null when the entry has none (it is then written as its number).
const char* LayoutEntryName(uint8_t entry);

}  // namespace vzpack
