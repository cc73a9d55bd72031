// A small Impulse Tracker module for sound tests: two channels playing a looped test wave,
// a few notes over orders 0, 1 and 2 (each pattern 8 rows).
#pragma once

#include <cstdint>
#include <vector>

namespace vztest {

std::vector<uint8_t> SmallItModule();

}  // namespace vztest
