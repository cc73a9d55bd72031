// PNG files of RGB565 pixels: the headless backend's screenshots and the tests' golden
// pictures. 8-bit RGB on disk; a channel widens by repeating its top bits, so a round trip
// through the file gives the same 565 pixels back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// stride in pixels. False when the file cannot be written.
[[nodiscard]] bool QVPngWrite565(const std::string& path, const uint16_t* pixels, int w, int h, int stride);
// Any 8-bit PNG (grey, RGB, alpha dropped). False, and *pixels untouched, on a damaged file.
[[nodiscard]] bool QVPngRead565(const std::string& path, std::vector<uint16_t>* pixels, int* w, int* h);
