// The drawing kit of the art generator: a Cairo picture of a given size, the stage's palette,
// raised shapes lit from the top left, outlined DejaVu text, and the step that turns a drawing
// into the 16-bit picture the game shows (mask cut, edges matted, ordered dither to RGB565).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "content/tool/image_types.h"

namespace vzart {

struct Rgb {
  double r, g, b;
};

// #rrggbb
constexpr Rgb Hex(uint32_t v) {
  return {double((v >> 16) & 255) / 255.0, double((v >> 8) & 255) / 255.0, double(v & 255) / 255.0};
}
Rgb Mix(Rgb a, Rgb b, double t);
Rgb Lighter(Rgb c, double t);  // towards white
Rgb Darker(Rgb c, double t);   // towards black

// The palette of the stage.
namespace pal {
constexpr Rgb kNavy = Hex(0x0b1a3a), kViolet = Hex(0x2a0f4a), kInk = Hex(0x141414), kWhite = Hex(0xf8f8f0);
constexpr Rgb kGold = Hex(0xf5c542), kGoldShade = Hex(0xb8860b), kTeal = Hex(0x1f8f6a), kLit = Hex(0x4cc3ff);
constexpr Rgb kRed = Hex(0xe53935), kOrange = Hex(0xfb8c00), kYellow = Hex(0xfdd835), kGreen = Hex(0x43a047);
constexpr Rgb kCyan = Hex(0x00acc1), kBlue = Hex(0x1e88e5), kPurple = Hex(0x8e24aa), kPink = Hex(0xd81b60);
constexpr Rgb kPanel = Hex(0x1b2a5c);
}  // namespace pal

// A picture being drawn: an ARGB32 Cairo surface and its context, cleared to transparent.
// A picture may be drawn in design units `scale` times finer than its pixels: the surface is
// the design size times the scale (rounded), the context scaled by it, so a mode twice as
// large gets twice the detail from the same drawing. width() and height() answer the design
// size; finishPart() takes design units.
class Picture {
 public:
  Picture(int width, int height);
  Picture(double width, double height, double scale);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  cairo_t* cr() const { return m_cr; }
  double width() const { return m_width; }
  double height() const { return m_height; }
  int pixelWidth() const { return m_pixelWidth; }
  int pixelHeight() const { return m_pixelHeight; }
  double scale() const { return m_scale; }
  // The 16-bit picture: pixels below half cover are cut (transparent), partly covered edge
  // pixels are matted onto `matte` so no bright fringe shows, then every colour is dithered to
  // RGB565 (ordered 4x4) and widened back, so the PNG holds exactly what the game shows.
  vzpack::RgbaImage finish(Rgb matte = pal::kNavy) const;
  // The part (x, y, w, h) of the finished picture.
  vzpack::RgbaImage finishPart(double x, double y, double w, double h, Rgb matte = pal::kNavy) const;

 private:
  vzpack::RgbaImage Finish(int x0, int y0, int w, int h, Rgb matte) const;  // in pixels
  double m_width, m_height, m_scale;
  int m_pixelWidth, m_pixelHeight;
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A vertical two-colour gradient as the source.
void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom);
// A raised rounded box lit from the top left: a dark rim, a body shaded top to bottom, a
// lighter top edge and a darker bottom edge.
void RaisedBox(cairo_t* cr, double x, double y, double w, double h, double r, Rgb body, Rgb rim);
// A sunken display: dark, with a shadowed top edge and a light bottom edge.
void SunkenBox(cairo_t* cr, double x, double y, double w, double h, double r, Rgb body);
// A five-pointed star centred at (cx, cy).
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, double turn = 0);

enum class Face { Bold, CondensedBold, Regular };
// Text centred on (cx, cy) (the ink's box), filled, with an outline of `outlineWidth` pixels.
void Text(cairo_t* cr, const std::string& text, Face face, double size, double cx, double cy, Rgb fill,
          double outlineWidth = 0, Rgb outline = pal::kInk);
// The ink width of a text at a size.
double TextWidth(cairo_t* cr, const std::string& text, Face face, double size);

// Drops the program's references to the faces (at its end).
void ReleaseFaces();

}  // namespace vzart
