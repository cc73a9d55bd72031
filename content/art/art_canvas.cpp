// The drawing kit: Cairo pictures, lit shapes and DejaVu text through FreeType, and the 16-bit
// finish of every picture.
#include "content/art/art_canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace vzart {

namespace {

constexpr const char* kFaceDir = "/usr/share/fonts/truetype/dejavu/";

// The arrays are indexed by the value of Face, so their order must match the enumerators and the
// file names in FaceOf(). The FT_Face handles are kept because Cairo's font faces use them without
// owning them.
struct Faces {
  FT_Library lib = nullptr;
  cairo_font_face_t* faces[3] = {nullptr, nullptr, nullptr};
  FT_Face ft[3] = {nullptr, nullptr, nullptr};
};

// One set per thread: the modes are drawn on threads of their own, and a FreeType face is
// not to be used from two threads at once.
Faces& TheFaces() {
  thread_local Faces f;
  return f;
}

// Opens a face on first use and keeps it for later calls on this thread. Returns null if the
// library or the font file cannot be opened; nothing is stored then, so the next call tries again.
cairo_font_face_t* FaceOf(Face face) {
  static const char* kFiles[3] = {"DejaVuSans-Bold.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSans.ttf"};
  Faces& f = TheFaces();
  const int i = int(face);
  if (!f.faces[i]) {
    if (!f.lib && FT_Init_FreeType(&f.lib)) return nullptr;
    if (FT_New_Face(f.lib, (std::string(kFaceDir) + kFiles[i]).c_str(), 0, &f.ft[i])) return nullptr;
    f.faces[i] = cairo_ft_font_face_create_for_ft_face(f.ft[i], 0);
  }
  return f.faces[i];
}

// Ordered 4x4 dither thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// With v = 0.5 and 32 levels the ideal step is 15.5: thresholds 0 to 7 give 15 and 8 to 15 give
// 16, so half the cells of each 4x4 block take either step. The spread stays under half a step, so
// 0 and 1 come out flat, without a pattern.
uint8_t Dither(double v, int levels, int x, int y) {
  // v in 0..1 to one of `levels` steps, the threshold spreading the rounding.
  const double scaled = v * (levels - 1) + (kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
  const int q = std::clamp(int(std::lround(scaled)), 0, levels - 1);
  return uint8_t(q);
}

}  // namespace

// Linear per channel: t = 0 gives a and t = 1 gives b. t is not clamped, so callers keep it in
// 0..1.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Lighter(Rgb c, double t) { return Mix(c, {1, 1, 1}, t); }
Rgb Darker(Rgb c, double t) { return Mix(c, {0, 0, 0}, t); }

Picture::Picture(int width, int height) : Picture(double(width), double(height), 1.0) {}

// Members are initialised in the order the class declares them, so the pixel sizes must stay
// declared before the surface, and the surface before the context. 17 units at scale 1.5 make
// 25.5, rounded to 26 pixels; at least one pixel is kept each way.
Picture::Picture(double width, double height, double scale)
    : m_width(width),
      m_height(height),
      m_scale(scale),
      m_pixelWidth(std::max(1, int(std::lround(width * scale)))),
      m_pixelHeight(std::max(1, int(std::lround(height * scale)))),
      m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_pixelWidth, m_pixelHeight)),
      m_cr(cairo_create(m_surface)) {
  if (scale != 1.0) cairo_scale(m_cr, scale, scale);
}

Picture::~Picture() {
  cairo_destroy(m_cr);
  cairo_surface_destroy(m_surface);
}

vzpack::RgbaImage Picture::finish(Rgb matte) const {
  return Finish(0, 0, m_pixelWidth, m_pixelHeight, matte);
}

vzpack::RgbaImage Picture::finishPart(double x, double y, double w, double h, Rgb matte) const {
  // Each edge rounds on its own, so pieces cut side by side join without a gap.
  const int x0 = int(std::lround(x * m_scale)), y0 = int(std::lround(y * m_scale));
  // At scale 1.5, units 10 to 15 become pixel edges 15 and 23 (8 pixels), and units 15 to 20
  // become 23 and 30 (7 pixels): the pieces meet, though equal widths may differ by a pixel.
  const int x1 = int(std::lround((x + w) * m_scale)), y1 = int(std::lround((y + h) * m_scale));
  return Finish(x0, y0, x1 - x0, y1 - y0, matte);
}

vzpack::RgbaImage Picture::Finish(int x0, int y0, int w, int h, Rgb matte) const {
  // Cairo may hold back drawing, so it must be flushed before the pixel memory is read directly.
  cairo_surface_flush(m_surface);
  const unsigned char* data = cairo_image_surface_get_data(m_surface);
  const int stride = cairo_image_surface_get_stride(m_surface);
  vzpack::RgbaImage out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x0 + x, sy = y0 + y;
      uint8_t* p = out.at(x, y);
      // A part may reach past the surface; such pixels are never read and keep what the new image
      // was built with.
      if (sx < 0 || sy < 0 || sx >= m_pixelWidth || sy >= m_pixelHeight) continue;
      uint32_t px;
      // ARGB32 pixels are native-endian 32-bit words, so copying into a uint32_t puts alpha in the
      // top byte on any byte order.
      std::copy(data + sy * stride + sx * 4, data + sy * stride + sx * 4 + 4,
                reinterpret_cast<uint8_t*>(&px));
      const double a = double(px >> 24) / 255.0;
      if (a < 0.5) continue;  // cut: transparent
      // Premultiplied: colour = c + (1 - a) x matte.
      const double r = double((px >> 16) & 255) / 255.0 + (1 - a) * matte.r;
      const double g = double((px >> 8) & 255) / 255.0 + (1 - a) * matte.g;
      const double b = double(px & 255) / 255.0 + (1 - a) * matte.b;
      // The dither takes surface coordinates, not those of the part, so its pattern runs on
      // unbroken across pieces cut from one picture.
      const uint16_t c =
          uint16_t(Dither(std::min(r, 1.0), 32, sx, sy) << 11 | Dither(std::min(g, 1.0), 64, sx, sy) << 5 |
                   Dither(std::min(b, 1.0), 32, sx, sy));
      vzpack::FromRgb565(c, p);
    }
  return out;
}

void SetColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Adds the shape to the current path without clearing it, so shapes can be combined before one
// fill. The radius is limited to half the shorter side, where the ends become semicircles; the new
// sub-path stops Cairo joining the first arc to an earlier point.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min(r, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, p);
  // The context holds its own reference to the pattern, so this one can go at once.
  cairo_pattern_destroy(p);
}

void RaisedBox(cairo_t* cr, double x, double y, double w, double h, double r, Rgb body, Rgb rim) {
  RoundRect(cr, x, y, w, h, r);
  SetColour(cr, rim);
  cairo_fill(cr);
  RoundRect(cr, x + 1, y + 1, w - 2, h - 2, std::max(0.0, r - 1));
  VerticalGradient(cr, y + 1, y + h - 1, Lighter(body, 0.25), Darker(body, 0.2));
  cairo_fill(cr);
  // The light from the top left: a bright top edge, a shaded bottom edge.
  cairo_save(cr);
  RoundRect(cr, x + 1, y + 1, w - 2, h - 2, std::max(0.0, r - 1));
  // The clip keeps the two straight edge strips inside the rounded corners; the restore below is
  // what lifts it again.
  cairo_clip(cr);
  SetColour(cr, Lighter(body, 0.6), 0.9);
  cairo_rectangle(cr, x + 1, y + 1, w - 2, 1);
  cairo_fill(cr);
  SetColour(cr, Darker(body, 0.45), 0.9);
  cairo_rectangle(cr, x + 1, y + h - 2, w - 2, 1);
  cairo_fill(cr);
  cairo_restore(cr);
}

void SunkenBox(cairo_t* cr, double x, double y, double w, double h, double r, Rgb body) {
  RoundRect(cr, x, y, w, h, r);
  SetColour(cr, Darker(body, 0.6));
  cairo_fill(cr);
  // This light layer is one unit taller than the gradient laid over it next, and the row left
  // showing is the light bottom edge.
  RoundRect(cr, x + 1, y + 1, w - 2, h - 1, std::max(0.0, r - 1));
  SetColour(cr, Lighter(body, 0.3));
  cairo_fill(cr);
  RoundRect(cr, x + 1, y + 1, w - 2, h - 2, std::max(0.0, r - 1));
  VerticalGradient(cr, y + 1, y + h - 1, Darker(body, 0.25), body);
  cairo_fill(cr);
}

// Ten points 36 degrees apart, even ones on the outer radius and odd ones on the inner, starting
// straight up. `turn` is in radians, clockwise on screen. Only the path is made; the caller paints
// it.
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, double turn) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + turn + i * M_PI / 5;
    const double rad = (i & 1) ? inner : outer;
    cairo_line_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
  }
  cairo_close_path(cr);
}

// If the face cannot be opened, the context keeps the font it had and only the size changes.
static void SetFace(cairo_t* cr, Face face, double size) {
  cairo_font_face_t* f = FaceOf(face);
  if (f) cairo_set_font_face(cr, f);
  cairo_set_font_size(cr, size);
}

// Leaves the face and size set on the context, unlike Text(), which restores them.
double TextWidth(cairo_t* cr, const std::string& text, Face face, double size) {
  SetFace(cr, face, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.width;
}

void Text(cairo_t* cr, const std::string& text, Face face, double size, double cx, double cy, Rgb fill,
          double outlineWidth, Rgb outline) {
  cairo_save(cr);
  SetFace(cr, face, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // The bearings are the offset from the text's origin to its ink. With cx = 100, width 40 and
  // x_bearing 2, the origin is 78 and the ink spans 80 to 120.
  const double x = cx - e.width / 2 - e.x_bearing, y = cy - e.height / 2 - e.y_bearing;
  cairo_move_to(cr, std::round(x), std::round(y));
  cairo_text_path(cr, text.c_str());
  if (outlineWidth > 0) {
    SetColour(cr, outline);
    // A stroke lies half on each side of the path and the fill then covers the inner half, so the
    // width is doubled to leave `outlineWidth` showing.
    cairo_set_line_width(cr, 2 * outlineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  SetColour(cr, fill);
  cairo_fill(cr);
  cairo_restore(cr);
}

void ReleaseFaces() {
  // The calling thread's faces. Cairo may keep a font face alive in its caches after the last reference goes,
  // so the FreeType faces under them stay open until the program ends.
  Faces& f = TheFaces();
  for (cairo_font_face_t*& face : f.faces) {
    if (face) cairo_font_face_destroy(face);
    // Clearing the pointer makes a second call harmless and lets FaceOf() open the face afresh if
    // text is drawn later.
    face = nullptr;
  }
}

}  // namespace vzart
