// PNG files of RGB565 pixels through libpng.
#include "platform/qv_png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {
// Saves an RGB565 framebuffer as a PNG and loads a PNG back into RGB565, with one libpng session
// per call and no state kept between calls. FileCloser closes the file on every return path, while
// the libpng structs are plain pointers that each later exit destroys by hand. libpng reports
// errors by jumping back to the setjmp, so the row and image buffers are constructed before it.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
}  // namespace

bool QVPngWrite565(const std::string& path, const uint16_t* pixels, int w, int h, int stride) {
  if (!pixels || w <= 0 || h <= 0 || stride < w) return false;
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row((size_t)w * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const uint16_t* in = pixels + (size_t)y * (size_t)stride;
    for (int x = 0; x < w; ++x) {
      unsigned p = in[x], r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      // Full scale stays full scale: red 31 gives 248 | 7 = 255. Red 16 gives 128 | 4 = 132, which
      // the reader's shift by 3 turns back into 16.
      row[(size_t)x * 3] = (png_byte)((r << 3) | (r >> 2));
      row[(size_t)x * 3 + 1] = (png_byte)((g << 2) | (g >> 4));
      row[(size_t)x * 3 + 2] = (png_byte)((b << 3) | (b >> 2));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the file only now, so a full disk can first show up in this flush.
  return std::fflush(f.get()) == 0;
}

bool QVPngRead565(const std::string& path, std::vector<uint16_t>* pixels, int* w, int* h) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  png_byte sig[8];
  if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<uint16_t> out;
  std::vector<png_byte> image;  // declared before setjmp so a libpng error cannot skip its destructor
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, f.get());
  // The check above has consumed the 8 signature bytes; libpng would otherwise look for them again
  // and reject the file.
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_uint_32 pw = png_get_image_width(png, info), ph = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != (size_t)pw * 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // An interlaced image takes 7 passes, others 1. Each pass fills only some pixels, so the rows
  // must keep what earlier passes wrote.
  int passes = png_set_interlace_handling(png);
  image.resize((size_t)pw * 3 * ph);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < ph; ++y) png_read_row(png, image.data() + (size_t)y * pw * 3, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out.resize((size_t)pw * ph);
  for (size_t i = 0; i < out.size(); ++i) {
    const png_byte* p = &image[i * 3];
    out[i] = (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
  }
  pixels->swap(out);
  *w = (int)pw;
  *h = (int)ph;
  return true;
}
