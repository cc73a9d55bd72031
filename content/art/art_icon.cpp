// The desktop icon: the wheel of the executable's icon drawn with Cairo, to PNG and to SVG.
#include "content/art/art_icon.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "content/art/art_canvas.h"
#include "content/tool/png_io.h"

namespace vzart {

namespace {

// The wedges in the executable icon's order, from the left going clockwise.
constexpr Rgb kWedges[8] = {Hex(0xd03030), Hex(0x3070d0), Hex(0x30b040), Hex(0xe0a020),
                            Hex(0x9040c0), Hex(0x20b0b0), Hex(0xe06020), Hex(0x202020)};

}  // namespace

const std::vector<int>& IconSizes() {
  static const std::vector<int> kSizes = {48, 64, 128, 256};
  return kSizes;
}

// Paints from back to front, each disc covering the middle of the one before, so the order of the
// steps matters. All measures follow from `size`: at 64 the centre is 32, the outer radius 31, the
// wedges reach 25.88 and the hub 7.04. Any path the caller had begun is dropped.
void DrawIconShape(cairo_t* cr, double size) {
  const double c = size / 2.0, r = size / 2.0 - size / 64.0;
  const double rim = size * 0.08, hub = size * 0.11;
  const double inner = r - rim;
  cairo_save(cr);
  // The gold rim, darker at its outer edge, lit from the top left.
  cairo_new_path(cr);
  cairo_arc(cr, c, c, r, 0, 2 * M_PI);
  SetColour(cr, pal::kGoldShade);
  cairo_fill(cr);
  cairo_pattern_t* gold = cairo_pattern_create_linear(0, 0, size, size);
  cairo_pattern_add_color_stop_rgb(gold, 0, 1.0, 0.9, 0.5);
  cairo_pattern_add_color_stop_rgb(gold, 1, 0.85, 0.65, 0.15);
  cairo_new_path(cr);
  // Slightly smaller than the disc beneath, so a thin ring of the darker gold stays visible, about
  // 0.67 wide at size 64.
  cairo_arc(cr, c, c, r - size / 96.0, 0, 2 * M_PI);
  cairo_set_source(cr, gold);
  cairo_fill(cr);
  cairo_pattern_destroy(gold);
  // The wedges, with thin dark lines between them.
  for (int k = 0; k < 8; ++k) {
    // Angles grow clockwise because y points down: wedge 0 starts at the left (-pi) and wedge 2 at
    // the top (-pi/2).
    const double a0 = -M_PI + k * M_PI / 4, a1 = a0 + M_PI / 4;
    cairo_new_path(cr);
    cairo_move_to(cr, c, c);
    cairo_arc(cr, c, c, inner, a0, a1);
    cairo_close_path(cr);
    SetColour(cr, kWedges[k]);
    cairo_fill(cr);
  }
  // The line never gets thinner than 1: size 48 would give 0.375, while 256 gives 2.
  cairo_set_line_width(cr, std::max(1.0, size / 128.0));
  SetColour(cr, pal::kInk, 0.6);
  for (int k = 0; k < 8; ++k) {
    const double a = -M_PI + k * M_PI / 4;
    cairo_new_path(cr);
    cairo_move_to(cr, c, c);
    cairo_line_to(cr, c + inner * std::cos(a), c + inner * std::sin(a));
    cairo_stroke(cr);
  }
  // The white hub in a gold ring.
  cairo_new_path(cr);
  // The hub goes on last, hiding the point where the wedges and lines meet.
  cairo_arc(cr, c, c, hub, 0, 2 * M_PI);
  SetColour(cr, pal::kGold);
  cairo_fill(cr);
  cairo_new_path(cr);
  cairo_arc(cr, c, c, hub * 0.7, 0, 2 * M_PI);
  SetColour(cr, Hex(0xf8f8f8));
  cairo_fill(cr);
  cairo_restore(cr);
}

// `*out` is assigned only once the drawing has succeeded; on failure `*err` is set instead, so
// neither pointer may be null.
bool DrawIcon(int size, vzpack::RgbaImage* out, std::string* err) {
  if (size <= 0 || size > 1024) {
    *err = "icon size " + std::to_string(size) + " out of range";
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  DrawIconShape(cr, size);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Cairo returns an error surface rather than null when it cannot create one, and drawing on that
  // does nothing, so the status is checked once, here.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    *err = "cannot draw the icon at " + std::to_string(size);
    return false;
  }
  *out = vzpack::RgbaImage(size, size);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint32_t px;
      // Rows are found by the stride, which Cairo chooses and which may exceed four bytes per
      // pixel times the width.
      std::memcpy(&px, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
      const uint32_t a = px >> 24;
      uint8_t* q = out->at(x, y);
      // Cairo keeps premultiplied colour; a PNG holds it straight.
      for (int ch = 0; ch < 3; ++ch) {
        const uint32_t v = (px >> (16 - 8 * ch)) & 255;
        // Divides the alpha back out, rounding to nearest: v = 64 with a = 128 gives 16384 / 128 =
        // 128. Alpha 0 is handled apart to avoid dividing by zero.
        q[ch] = a ? uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a)) : 0;
      }
      q[3] = uint8_t(a);
    }
  cairo_surface_destroy(surface);
  return true;
}

// Stops at the first picture that fails, leaving the files already written in place.
bool WriteIconTheme(const std::string& outDir, const std::string& name, std::string* err) {
  std::error_code ec;
  for (int size : IconSizes()) {
    const std::string dir = outDir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    // Passing ec selects the overload that does not throw on file system errors; a directory that
    // already exists is no error.
    std::filesystem::create_directories(dir, ec);
    vzpack::RgbaImage pic;
    if (!DrawIcon(size, &pic, err)) return false;
    if (!vzpack::WritePng(dir + "/" + name + ".png", pic, err)) return false;
  }
  const std::string dir = outDir + "/scalable/apps";
  std::filesystem::create_directories(dir, ec);
  const std::string svg = dir + "/" + name + ".svg";
  cairo_surface_t* surface = cairo_svg_surface_create(svg.c_str(), 256, 256);
  cairo_t* cr = cairo_create(surface);
  DrawIconShape(cr, 256);
  cairo_destroy(cr);
  // Finishing writes out the rest of the SVG, so the status must be read after it, and before the
  // surface is destroyed.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) *err = "cannot write " + svg;
  return ok;
}

}  // namespace vzart
