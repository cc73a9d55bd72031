// The application identity and string table that tests of preferences and high scores start
// from: a fresh core with the game's creator code and title, and strings served from a map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vztest {

// Resets the core and gives the application the game's creator code and title, which name
// its preference file.
void ResetTestApp();
// Serves the executable's string table from `strings` (copied) until ClearStringTable.
void UseStringTable(const std::map<uint16_t, std::u16string>& strings);
// Takes the string table away again.
void ClearStringTable();

}  // namespace vztest
