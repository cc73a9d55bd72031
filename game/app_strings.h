// The executable's own resources: its string table (window title and class, registry keys,
// the number list, the default high-score table, the alert texts) and its icon.
#pragma once

#include <cstddef>

#include "platform/qv_platform.h"

// The string table as compiled into the program.
const QVExeStringEntry* AppExecutableStrings(size_t* count);
// Registers the string table and icon 10 with the platform; called first thing at program start.
void AppRegisterExecutableResources();
