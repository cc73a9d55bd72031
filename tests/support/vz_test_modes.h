// Gives the core's resource manager an in-memory graphics-mode list, so a test that starts the
// framework's graphics service finds art for the modes it offers without a content database.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vztest {

// Adds a resource source holding only an 'aGML' list of the modes (the manager owns it).
void AddModeList(std::initializer_list<uint16_t> modes);

}  // namespace vztest
