// PNG reading and writing through libpng's simplified interface: any PNG comes in as 8-bit
// RGBA; pictures go out as 8-bit RGBA.
#include "content/tool/png_io.h"

#include <png.h>

#include <cstring>

namespace vzpack {

// Moves pictures between PNG files and RgbaImage, with one png_image per call. Both directions
// clear it and set its version before calling libpng, and pass a row stride of 0, which means rows
// without padding. A failure returns false and fills *err only if err is not null; a failed read
// leaves *out unchanged.
bool ReadPng(const std::string& path, RgbaImage* out, std::string* err) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) {
    if (err) *err = path + ": " + img.message;
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  if (img.width < 1 || img.height < 1 || img.width > 32767 || img.height > 32767) {
    // Only the header has been read here, so libpng still holds the open read and it must be
    // released by hand.
    png_image_free(&img);
    if (err) *err = path + ": picture size must be 1..32767 on each side";
    return false;
  }
  RgbaImage pic(int(img.width), int(img.height));
  if (!png_image_finish_read(&img, nullptr, pic.pixels.data(), 0, nullptr)) {
    if (err) *err = path + ": " + img.message;
    png_image_free(&img);
    return false;
  }
  *out = std::move(pic);
  return true;
}

bool WritePng(const std::string& path, const RgbaImage& pic, std::string* err) {
  if (pic.width < 1 || pic.height < 1) {
    if (err) *err = path + ": empty picture";
    return false;
  }
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(pic.width);
  img.height = png_uint_32(pic.height);
  img.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&img, path.c_str(), 0, pic.pixels.data(), 0, nullptr)) {
    if (err) *err = path + ": " + img.message;
    return false;
  }
  return true;
}

}  // namespace vzpack
