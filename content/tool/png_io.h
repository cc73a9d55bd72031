// PNG files in and out of the packing tool's RGBA pictures (libpng), for image and sprite-set
// sources and for dumps a person can look at.
#pragma once

#include <string>

#include "content/tool/image_types.h"

namespace vzpack {

bool ReadPng(const std::string& path, RgbaImage* out, std::string* err);
bool WritePng(const std::string& path, const RgbaImage& image, std::string* err);

}  // namespace vzpack
