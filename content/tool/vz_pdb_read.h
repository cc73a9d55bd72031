// Reading a database file back with the runtime's own parser: the packing tool's dump and
// validation read what the writer produced through the code the game reads it with.
#pragma once

#include <string>

#include "base/qv_pdb_layout.h"

// Reads and parses a database file; false with a message when it is missing or damaged.
bool VZReadDatabase(const std::string& path, QVPdbImage* image, std::string* err);
