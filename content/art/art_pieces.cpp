// The drawings of every blob and plane. Each picture is drawn whole with Cairo and finished to
// 16 bits; pieces that the game puts together (frame tiles, button caps, picture halves and
// quarters) are cut from one drawing of the whole, so they join without seams.
#include "content/art/art_pieces.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "content/art/art_avatar.h"
#include "content/art/art_canvas.h"

namespace vzart {

namespace {

using vzpack::RgbaImage;
using namespace pal;

// The layout table of the mode being drawn and its scale. Pictures are drawn in the units of
// the 240x320 design; s is how many pixels of the mode one unit is, and L(n) is entry n in
// units (a picture of L(n) units at scale s is exactly entry n pixels).
struct Ctx {
  const QVFLayoutTable& t;
  double s = ModeScale(t);
  int e(int n) const { return t.entries[n & 0xFF]; }
  double L(int n) const { return e(n) / s; }
  int width() const { return e(255); }
  int height() const { return e(254); }
  // A 16-bit picture of a set holds at most kMaxPixels pixels (its entry states the bytes in
  // 16 bits): a band `w` units wide is at most `h` units high and no higher than fits.
  static constexpr int kMaxPixels = 32767;
  double fitHeight(double w, double h) const {
    const long px = std::max(1L, std::lround(w * s));
    return std::min(h, std::floor(double(kMaxPixels / px) / s));
  }
  // The scale for a picture of w x h units: the mode's, or less when that would not fit.
  double fitScale(double w, double h) const {
    double k = s;
    while (k > 1 && std::lround(w * k) * std::lround(h * k) > kMaxPixels) k -= 1.0 / 16;
    return k;
  }
};

// Seat colours: panels, pointers.
const Rgb kSeat[3] = {kRed, kGreen, kBlue};

// ---- Slicing: a picture drawn whole and cut into a grid of tiles.

// Cuts a 3x3 frame drawing (corner size c) into the piece at grid column gx, row gy.
RgbaImage Slice3x3(const Picture& p, int c, int gx, int gy, Rgb matte) {
  const int mid = p.width() - 2 * c, midH = p.height() - 2 * c;
  const int x = gx == 0 ? 0 : gx == 1 ? c : c + mid, y = gy == 0 ? 0 : gy == 1 ? c : c + midH;
  const int w = gx == 1 ? mid : c, h = gy == 1 ? midH : c;
  return p.finishPart(x, y, w, h, matte);
}

// A frame of rounded corners around an inside colour: 3 x corner wide and high.
void FrameDrawing(Picture& p, int c, Rgb rim, Rgb inside) {
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height();
  RoundRect(cr, 0, 0, w, h, c);
  SetColour(cr, Darker(rim, 0.55));
  cairo_fill(cr);
  RoundRect(cr, 1, 1, w - 2, h - 2, c - 1);
  VerticalGradient(cr, 1, h - 1, Lighter(rim, 0.35), Darker(rim, 0.15));
  cairo_fill(cr);
  cairo_rectangle(cr, c - 1, c - 1, w - 2 * c + 2, h - 2 * c + 2);
  SetColour(cr, Darker(rim, 0.5));
  cairo_fill(cr);
  cairo_rectangle(cr, c, c, w - 2 * c, h - 2 * c);
  SetColour(cr, inside);
  cairo_fill(cr);
}

// ---- Buttons and keys.

// A pill button of width w, height h: gradient body, gold rim, top highlight.
void ButtonDrawing(Picture& p, Rgb body, Rgb rim, bool pressed) {
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height(), r = h / 3;
  if (!pressed) {  // the drop shadow, down-right
    RoundRect(cr, 1, 1, w - 1, h - 1, r);
    SetColour(cr, {0, 0, 0}, 0.5);
    cairo_fill(cr);
  }
  const double o = pressed ? 1 : 0;
  RaisedBox(cr, o, o, w - 1, h - 1, r, body, rim);
}

// Image-button caps: 450 + 3 x look + part (look 0 normal, 1 pressed, 2 focused; part 0
// left, 1 middle, 2 right). Cap width cw, middle mw, height h.
RgbaImage ButtonCap(const Ctx& c, int look, int part, int cw, int mw, int h, Rgb normalBody) {
  Picture p{double(2 * cw + 3 * mw), double(h), c.s};
  const Rgb body = look == 0 ? normalBody : look == 1 ? Darker(normalBody, 0.3) : Lighter(kLit, 0.1);
  const Rgb rim = look == 2 ? kWhite : kGold;
  ButtonDrawing(p, body, rim, look == 1);
  const int x = part == 0 ? 0 : part == 1 ? cw + mw : cw + 3 * mw;
  return p.finishPart(x, 0, part == 1 ? mw : cw, h);
}

// A letter key (17 x 17 in mode 68) or the delete key (two keys wide with the gap): a key is
// its step less one unit of gap.
RgbaImage Key(const Ctx& c, int look, bool del) {
  const double step = c.L(165), size = step - 1;
  const double w = del ? step + size : size, h = c.L(164) - 1;
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  const Rgb body = look == 0 ? Hex(0x2c4aa0) : look == 1 ? kGoldShade : Hex(0x1e9be8);
  const Rgb rim = look == 2 ? kWhite : Darker(kNavy, 0.3);
  RoundRect(cr, 1, 1, w - 1, h - 1, 3);
  SetColour(cr, {0, 0, 0}, 0.5);
  cairo_fill(cr);
  RaisedBox(cr, look == 1 ? 1 : 0, look == 1 ? 1 : 0, w - 1, h - 1, 3, body, rim);
  if (del) {  // a back arrow with a cross
    const double cx = w / 2.0 + (look == 1 ? 1 : 0), cy = h / 2.0 - 0.5 + (look == 1 ? 1 : 0);
    cairo_move_to(cr, cx - 10, cy);
    cairo_line_to(cr, cx - 4, cy - 5);
    cairo_line_to(cr, cx + 9, cy - 5);
    cairo_line_to(cr, cx + 9, cy + 5);
    cairo_line_to(cr, cx - 4, cy + 5);
    cairo_close_path(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    SetColour(cr, kWhite);
    cairo_fill(cr);
    SetColour(cr, kRed);
    cairo_set_line_width(cr, 1.6);
    cairo_move_to(cr, cx - 1, cy - 2.5);
    cairo_line_to(cr, cx + 5, cy + 2.5);
    cairo_move_to(cr, cx + 5, cy - 2.5);
    cairo_line_to(cr, cx - 1, cy + 2.5);
    cairo_stroke(cr);
  }
  return p.finish(kNavy);
}

RgbaImage CloseButton(const Ctx& c, bool pressed) {
  Picture p(14.0, 14.0, c.s);
  cairo_t* cr = p.cr();
  if (!pressed) {
    cairo_arc(cr, 7.5, 7.5, 6.5, 0, 2 * M_PI);
    SetColour(cr, {0, 0, 0}, 0.5);
    cairo_fill(cr);
  }
  const double o = pressed ? 0.5 : 0;
  cairo_arc(cr, 6.5 + o, 6.5 + o, 6.5, 0, 2 * M_PI);
  SetColour(cr, Darker(kRed, 0.6));
  cairo_fill(cr);
  cairo_arc(cr, 6.5 + o, 6.5 + o, 5.5, 0, 2 * M_PI);
  VerticalGradient(cr, 1, 12, Lighter(kRed, pressed ? 0 : 0.3), Darker(kRed, pressed ? 0.4 : 0.1));
  cairo_fill(cr);
  SetColour(cr, kWhite);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 4 + o, 4 + o);
  cairo_line_to(cr, 9 + o, 9 + o);
  cairo_move_to(cr, 9 + o, 4 + o);
  cairo_line_to(cr, 4 + o, 9 + o);
  cairo_stroke(cr);
  return p.finish();
}

// A progress bar: the empty track or the full glossy fill.
RgbaImage Bar(const Ctx& c, double w, double h, bool full) {
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  if (!full) {
    SunkenBox(cr, 0, 0, w, h, h / 2.0, Hex(0x16244e));
    // Tick marks every tenth.
    SetColour(cr, Hex(0x3a4a7a));
    for (int i = 1; i < 10; ++i) {
      cairo_rectangle(cr, std::round(w * i / 10.0), 3, 1, h - 6);
      cairo_fill(cr);
    }
  } else {
    RoundRect(cr, 0, 0, w, h, h / 2.0);
    SetColour(cr, Darker(kGoldShade, 0.5));
    cairo_fill(cr);
    RoundRect(cr, 1, 1, w - 2, h - 2, h / 2.0 - 1);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, kGoldShade.r, kGoldShade.g, kGoldShade.b);
    cairo_pattern_add_color_stop_rgb(g, 0.6, kGold.r, kGold.g, kGold.b);
    const Rgb hot = Lighter(kGold, 0.5);
    cairo_pattern_add_color_stop_rgb(g, 1, hot.r, hot.g, hot.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    RoundRect(cr, 3, 2, w - 6, std::max(1.0, h / 3.0), 2);
    SetColour(cr, kWhite, 0.45);
    cairo_fill(cr);
  }
  return p.finish();
}

// The power bar: empty track, or green to yellow to red.
RgbaImage PowerBar(const Ctx& c, double w, double h, bool full) {
  if (!full) return Bar(c, w, h, false);
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  RoundRect(cr, 0, 0, w, h, h / 2.0);
  SetColour(cr, Darker(kNavy, 0.3));
  cairo_fill(cr);
  RoundRect(cr, 1, 1, w - 2, h - 2, h / 2.0 - 1);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, kGreen.r, kGreen.g, kGreen.b);
  cairo_pattern_add_color_stop_rgb(g, 0.55, kYellow.r, kYellow.g, kYellow.b);
  cairo_pattern_add_color_stop_rgb(g, 1, kRed.r, kRed.g, kRed.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  RoundRect(cr, 3, 2, w - 6, std::max(1.0, h / 3.0), 2);
  SetColour(cr, kWhite, 0.4);
  cairo_fill(cr);
  return p.finish();
}

// ---- Panels.

void PanelDrawing(Picture& p, Rgb seat, bool lit) {
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height();
  const Rgb body = lit ? Lighter(seat, 0.35) : seat;
  RaisedBox(cr, 0, 0, w, h, 6, body, lit ? kWhite : Darker(seat, 0.6));
  // The money display.
  SunkenBox(cr, 6, 8, w - 12, 17, 4, Hex(0x0d1838));
  // A row of studs under it, the seat's colour lighter.
  for (int i = 0; i < 5; ++i) {
    cairo_arc(cr, w / 2 - 16 + i * 8, h - 10, 2, 0, 2 * M_PI);
    SetColour(cr, lit ? kWhite : Lighter(seat, 0.55));
    cairo_fill(cr);
  }
}

RgbaImage Panel(const Ctx& c, int seat, bool lit) {
  Picture p(c.L(163), c.L(162), c.s);
  PanelDrawing(p, kSeat[seat], lit);
  return p.finish();
}

RgbaImage TurnOverlay(const Ctx& c) {
  Picture p(c.L(163), c.L(162), c.s);
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height();
  RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 6);
  cairo_set_line_width(cr, 3);
  SetColour(cr, kGold);
  cairo_stroke(cr);
  RoundRect(cr, 2, 2, w - 4, h - 4, 5);
  cairo_set_line_width(cr, 1);
  SetColour(cr, Lighter(kGold, 0.6));
  cairo_stroke(cr);
  // A marker under the money display.
  cairo_move_to(cr, w / 2 - 5, h - 4);
  cairo_line_to(cr, w / 2 + 5, h - 4);
  cairo_line_to(cr, w / 2, h - 9);
  cairo_close_path(cr);
  SetColour(cr, kGold);
  cairo_fill(cr);
  return p.finish(kGoldShade);
}

RgbaImage RowEnd(const Ctx& c, bool right) {
  const double w = 6, h = c.L(162);
  Picture p(w * 2, h, c.s);
  cairo_t* cr = p.cr();
  RaisedBox(cr, 0, 0, 2 * w, h, 5, kGold, kGoldShade);
  return p.finishPart(right ? w : 0, 0, w, h);
}

RgbaImage Flash(const Ctx& c, bool bankrupt) {
  Picture p(c.L(163), c.L(162), c.s);
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height();
  RaisedBox(cr, 0, 0, w, h, 6, bankrupt ? Hex(0x1a1a1a) : kWhite, bankrupt ? kRed : kInk);
  if (bankrupt) {
    Text(cr, "BANKRUPT", Face::CondensedBold, 12, w / 2, h / 2, kWhite, 1, kRed);
  } else {
    Text(cr, "LOSE A", Face::CondensedBold, 12, w / 2, h / 2 - 7, kInk);
    Text(cr, "TURN", Face::CondensedBold, 12, w / 2, h / 2 + 7, kInk);
  }
  return p.finish();
}

RgbaImage WinnerPanel(const Ctx& c) {
  Picture p(c.L(163) + 40, c.L(162), c.s);
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height();
  RaisedBox(cr, 0, 0, w, h, 7, kPurple, kGold);
  SunkenBox(cr, 8, 8, w - 16, 17, 4, Hex(0x0d1838));
  for (int i = 0; i < 3; ++i) {
    StarPath(cr, w / 2 - 20 + 20 * i, h - 10, 5, 2);
    SetColour(cr, kGold);
    cairo_fill(cr);
  }
  return p.finish();
}

// A round token: wild card (a star on purple) or free spin (a circling arrow on green).
RgbaImage Token(const Ctx& c, bool wild) {
  Picture p(18.0, 18.0, c.s);
  cairo_t* cr = p.cr();
  cairo_arc(cr, 9.5, 9.5, 8, 0, 2 * M_PI);
  SetColour(cr, {0, 0, 0}, 0.5);
  cairo_fill(cr);
  cairo_arc(cr, 8.5, 8.5, 8.5, 0, 2 * M_PI);
  SetColour(cr, kGoldShade);
  cairo_fill(cr);
  cairo_arc(cr, 8.5, 8.5, 7, 0, 2 * M_PI);
  const Rgb body = wild ? kPurple : kGreen;
  VerticalGradient(cr, 1, 16, Lighter(body, 0.35), Darker(body, 0.2));
  cairo_fill(cr);
  if (wild) {
    StarPath(cr, 8.5, 9, 5.5, 2.3);
    SetColour(cr, kGold);
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, 1.8);
    SetColour(cr, kWhite);
    cairo_arc(cr, 8.5, 8.5, 4, -0.3, 4.6);
    cairo_stroke(cr);
    cairo_move_to(cr, 12.8, 5.0);
    cairo_line_to(cr, 13.2, 9.6);
    cairo_line_to(cr, 9.4, 7.6);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  return p.finish();
}

// ---- Letter bubbles: the tail on the left (seats 0 and 1) or the right (seat 2); frames 1 and
// 2 close it towards the tail.
RgbaImage Bubble(const Ctx& c, bool tailRight, int frame) {
  const double tail = c.L(21), w = 26, h = c.L(22) + c.L(252) + 5;
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  // The closing frames shrink the whole bubble into the tip of its tail.
  const double scale = frame == 0 ? 1.0 : frame == 1 ? 0.6 : 0.3;
  const double tx = tailRight ? w - 1 : 1, ty = h - 1;
  cairo_translate(cr, tx, ty);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -tx, -ty);
  const double bw = w - tail, bh = h - 3, bx = tailRight ? 0 : tail, by = 0;
  RoundRect(cr, bx, by, bw, bh, bh / 3);
  cairo_new_sub_path(cr);
  cairo_move_to(cr, tx, ty);
  cairo_line_to(cr, tailRight ? bx + bw - 7 : bx + 6, by + bh - 1);
  cairo_line_to(cr, tailRight ? bx + bw - 1 : bx + 1, by + bh * 0.55);
  cairo_close_path(cr);
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 2 / scale);
  cairo_stroke_preserve(cr);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  return p.finish(kInk);
}

// ---- Wheel pointers and flappers.

// A pointer plate of width w: a bar across the top of the wheel with a downward tongue at the
// middle, in the seat's colour; `glow` makes the blink highlight.
RgbaImage Pointer(const Ctx& c, double w, double h, Rgb colour, bool glow, double tongueAt = 0.5) {
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  const double cx = w * tongueAt;
  const Rgb body = glow ? Lighter(colour, 0.55) : colour;
  const Rgb rim = glow ? kWhite : Darker(colour, 0.6);
  RaisedBox(cr, 0, 0, w, h * 0.45, h * 0.2, body, rim);
  cairo_move_to(cr, cx - h * 0.45, h * 0.35);
  cairo_line_to(cr, cx + h * 0.45, h * 0.35);
  cairo_line_to(cr, cx, h - 0.5);
  cairo_close_path(cr);
  SetColour(cr, rim);
  cairo_fill(cr);
  cairo_move_to(cr, cx - h * 0.45 + 1.5, h * 0.35 + 0.5);
  cairo_line_to(cr, cx + h * 0.45 - 1.5, h * 0.35 + 0.5);
  cairo_line_to(cr, cx, h - 2.5);
  cairo_close_path(cr);
  VerticalGradient(cr, h * 0.35, h, Lighter(body, 0.3), body);
  cairo_fill(cr);
  // A gold stud on the plate.
  cairo_arc(cr, cx, h * 0.22, std::max(1.5, h * 0.12), 0, 2 * M_PI);
  SetColour(cr, kGold);
  cairo_fill(cr);
  return p.finish();
}

// Flapper frame f: 0 upright, 1 to 3 pushed aside by a peg by growing angles.
RgbaImage Flapper(const Ctx& c, double w, double h, int frame) {
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  static const double kAngles[4] = {0, 0.45, 0.25, 0.1};
  cairo_translate(cr, w / 2.0, 1);
  cairo_rotate(cr, kAngles[frame]);
  cairo_move_to(cr, -w / 2.0 + 1, 0);
  cairo_line_to(cr, w / 2.0 - 1, 0);
  cairo_line_to(cr, 1.2, h - 2);
  cairo_line_to(cr, -1.2, h - 2);
  cairo_close_path(cr);
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke_preserve(cr);
  VerticalGradient(cr, 0, h, Lighter(kRed, 0.3), Darker(kRed, 0.3));
  cairo_fill(cr);
  cairo_arc(cr, 0, 1.5, 1.5, 0, 2 * M_PI);
  SetColour(cr, kGold);
  cairo_fill(cr);
  return p.finish(kInk);
}

// The bonus pointer: a gold plate (599) and its cap drawn over the flapper (598).
RgbaImage BonusPointer(const Ctx& c, bool cap) {
  const double w = c.L(255) - 2 * c.L(113), h = 22;
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  const double cx = c.L(124) - c.L(113) + 4;
  if (!cap) {
    RaisedBox(cr, 0, 0, w, 12, 5, kGold, kGoldShade);
    for (int i = 0; i < 5; ++i) {
      StarPath(cr, 10 + i * 8, 6, 3, 1.3);
      StarPath(cr, w - 10 - i * 8, 6, 3, 1.3);
    }
    SetColour(cr, kWhite);
    cairo_fill(cr);
  } else {
    cairo_arc(cr, cx, 6, 6, 0, 2 * M_PI);
    SetColour(cr, kGoldShade);
    cairo_fill(cr);
    cairo_arc(cr, cx, 6, 4.5, 0, 2 * M_PI);
    VerticalGradient(cr, 1, 11, Lighter(kLit, 0.5), kBlue);
    cairo_fill(cr);
  }
  return p.finish();
}

// ---- The wedge strips: one wedge, upright, row 0 at the rim.

struct Wedge {
  uint16_t id;
  uint32_t value;
  Rgb colour;
};

const Wedge kWedges[] = {
    {614, 300, Hex(0x00ba8c)},
    {615, 300, Hex(0x10a9ef)},
    {616, 300, Hex(0xff8a10)},
    {617, 300, Hex(0xffff10)},
    {618, 300, Hex(0xff1021)},
    {619, 300, Hex(0xffc1c2)},
    {620, 350, Hex(0x9c8ace)},
    {621, 400, Hex(0xffff08)},
    {623, 450, Hex(0xffc1c2)},
    {624, 500, Hex(0x2fd8ff)},
    {625, 500, Hex(0x10baef)},
    {626, 550, Hex(0x9c8ace)},
    {627, 600, Hex(0xc0b0ef)},
    {629, 600, Hex(0x10baef)},
    {630, 700, Hex(0x00ba8c)},
    {631, 800, Hex(0xff1021)},
    {632, 800, Hex(0xff8a10)},
    {633, 900, Hex(0xffc1c2)},
    {634, 900, Hex(0xff1021)},
    {635, 5000, Hex(0xc4cbce)},
    {636, 65535, Hex(0x000000)},
    {637, 0, Hex(0xffffff)},
    {638, 4, kGreen},
    {639, 1, kPurple},
    {641, 2, kGold},
    {642, 3, kPink},
};

// Light colours take dark digits.
bool IsLight(Rgb c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b > 0.62; }

void WedgeBody(Picture& p, Rgb colour) {
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height();
  VerticalGradient(cr, 0, h, Lighter(colour, 0.12), Darker(colour, 0.18));
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  // The divider on the left edge and the rim at the top.
  SetColour(cr, kGold);
  cairo_rectangle(cr, 0, 0, 1, h);
  cairo_fill(cr);
  SetColour(cr, Darker(kGoldShade, 0.3));
  cairo_rectangle(cr, 0, 0, w, 3);
  cairo_fill(cr);
  SetColour(cr, kGold);
  cairo_rectangle(cr, 0, 1, w, 1);
  cairo_fill(cr);
}

// Text down the strip, one character under another, from the rim inwards.
void StackedText(cairo_t* cr, const std::string& s, double top, double size, double step, double cx, Rgb fill,
                 Rgb outline) {
  for (size_t i = 0; i < s.size(); ++i)
    Text(cr, std::string(1, s[i]), Face::Bold, size, cx, top + step * (double(i) + 0.5), fill, 1.2, outline);
}

// Text along the strip, turned to read from the rim towards the hub.
void RadialText(cairo_t* cr, const std::string& s, double cx, double cy, double size, Rgb fill, Rgb outline) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, M_PI / 2);
  Text(cr, s, Face::CondensedBold, size, 0, 0, fill, outline.r < 2 ? 1 : 0, outline);
  cairo_restore(cr);
}

RgbaImage WedgeStrip(const Ctx& c, uint16_t id) {
  // One wedge of the wheel's texture wide (in pixels), the strip's design height.
  const double w = (c.e(144) / 24) / c.s, h = 89;
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  const double cx = w / 2.0 + 0.5;
  if (id == 643) {  // the bonus wedges: a gold star over the wheel's own colours, the rest open
    StarPath(cr, cx, 20, 11, 4.6);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    SetColour(cr, kGold);
    cairo_fill(cr);
    Text(cr, "?", Face::Bold, 16, cx, 46, kWhite, 1.2, kInk);
    SetColour(cr, kGold);
    cairo_rectangle(cr, 0, 0, 1, h);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, w, 2);
    cairo_fill(cr);
    return p.finish(kInk);
  }
  const Wedge* wedge = nullptr;
  for (const Wedge& x : kWedges)
    if (x.id == id) wedge = &x;
  WedgeBody(p, wedge->colour);
  const bool light = IsLight(wedge->colour);
  const Rgb fill = light ? kInk : kWhite, rim = light ? kWhite : kInk;
  switch (wedge->value) {
    case 65535: RadialText(cr, "BANKRUPT", cx, 40, 13, kWhite, kInk); break;
    case 0: RadialText(cr, "LOSE A TURN", cx, 40, 10, kInk, kWhite); break;
    case 4:  // free spin
      RadialText(cr, "FREE SPIN", cx, 38, 11, kWhite, kInk);
      break;
    case 1:  // wild card
      StarPath(cr, cx, 14, 8, 3.4);
      SetColour(cr, kGold);
      cairo_fill(cr);
      RadialText(cr, "WILD", cx, 44, 12, kWhite, kInk);
      break;
    case 2:  // jackpot
      RadialText(cr, "JACKPOT", cx, 38, 12, kInk, kWhite);
      break;
    case 3:  // mystery
      Text(cr, "?", Face::Bold, 22, cx, 22, kWhite, 1.5, kInk);
      RadialText(cr, "1000", cx, 56, 10, kWhite, kInk);
      break;
    default: {
      const std::string digits = std::to_string(wedge->value);
      const double step = digits.size() > 3 ? 13 : 15;
      StackedText(cr, digits, 6, 14, step, cx, fill, rim);
      break;
    }
  }
  return p.finish(wedge->colour);
}

// ---- The marquee frame and the light chase.

void Bulb(cairo_t* cr, double x, double y, double r, bool on) {
  if (on) {
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r * 1.8);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.85, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.5, kGold.r, kGold.g, kGold.b, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, kGold.r, kGold.g, kGold.b, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, x, y, r * 1.8, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  } else {
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    SetColour(cr, Hex(0x6a5020));
    cairo_fill(cr);
  }
}

// The marquee's frame: the gadget clips it to its rectangle (the design width by entry 150), so
// it is exactly that high. A gold rim whose top carries the running bulbs, and a navy inside, open
// at the bottom, for the category that the gadget writes from its third row down.
RgbaImage MarqueeFrame(const Ctx& c, int frame) {
  const double w = c.L(255) - 2 * c.L(84), h = c.L(150);
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  RoundRect(cr, 0, 0, w, h, 4);
  SetColour(cr, kGoldShade);
  cairo_fill(cr);
  RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3.5);
  SetColour(cr, kGold);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The letters reach the bottom row: the inside stays open there.
  cairo_rectangle(cr, 3, 3, w - 6, h - 3);
  SetColour(cr, Hex(0x0d1838));
  cairo_fill(cr);
  // Bulbs along the top rim; every fifth runs one step per frame, the rest glow dim.
  int i = 0;
  for (double x = 5; x <= w - 5; x += 8, ++i)
    Bulb(cr, x, 1.5, 1.2, (i + frame) % 5 == 0 || (i + frame) % 5 == 1);
  return p.finish(kGoldShade);
}

RgbaImage LightChase(const Ctx& c, int step) {
  // Half the screen less the chase's inset wide; a row of bulbs 7 units high (the gap above
  // the board in the 240x320 mode: the other modes place the chase by their own entries).
  const double w = c.L(253) - c.L(84) - 2, h = 7;
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  const int n = int(w) / 8;
  for (int i = 0; i < n; ++i) {
    // The chase runs from the outer end to the middle and fills up behind it.
    const bool on = i <= step * n / 14 && (step == 14 || (step * n / 14 - i) % 3 == 0);
    Bulb(cr, 4 + i * 8, h / 2.0, 1.6, on);
  }
  return p.finish();
}

// ---- The round banner: 24 tiles around a ring, three frames each. The tile targets (entries
// 29 to 76 from entries 81 and 80) span 123 pixels each way; 27-pixel tiles centre the ring on
// the banner's text box (entry 82 wide).

RgbaImage BannerTile(const Ctx& c, int tile, int frame) {
  static const Rgb kRing[8] = {kRed, kOrange, kYellow, kGreen, kCyan, kBlue, kPurple, kPink};
  const int size = 27;
  Picture p{double(size), double(size), c.s};
  cairo_t* cr = p.cr();
  const Rgb body = kRing[tile % 8];
  RoundRect(cr, 3, 3, size - 4, size - 4, 6);
  SetColour(cr, {0, 0, 0}, 0.5);
  cairo_fill(cr);
  RaisedBox(cr, 2, 2, size - 5, size - 5, 6, frame == 1 ? Lighter(body, 0.35) : body, kGold);
  if (frame == 2) {
    StarPath(cr, size / 2.0 - 0.5, size / 2.0, 8, 3.2);
    SetColour(cr, kWhite);
    cairo_fill(cr);
  } else {
    cairo_arc(cr, size / 2.0 - 0.5, size / 2.0 - 0.5, frame == 1 ? 5 : 3.5, 0, 2 * M_PI);
    SetColour(cr, frame == 1 ? kWhite : Lighter(body, 0.5));
    cairo_fill(cr);
  }
  return p.finish();
}

// ---- Won-token and mystery pictures.

RgbaImage Announce(const Ctx& c, int which) {
  const int w = 170, h = 56;
  Picture p{double(w), double(h), c.fitScale(w, h)};
  cairo_t* cr = p.cr();
  RoundRect(cr, 2, 2, w - 2, h - 2, 12);
  SetColour(cr, {0, 0, 0}, 0.5);
  cairo_fill(cr);
  const Rgb body = which == 0 ? kGreen : which == 1 ? kPurple : kPink;
  RaisedBox(cr, 0, 0, w - 2, h - 2, 12, body, kGold);
  for (int i = 0; i < 9; ++i) {
    Bulb(cr, 10 + i * 18.8, 4, 1.4, i % 2 == 0);
    Bulb(cr, 10 + i * 18.8, h - 6, 1.4, i % 2 == 1);
  }
  const char* kLines[3][2] = {{"FREE SPIN!", "a spin to keep"},
                              {"WILD CARD!", "one more consonant"},
                              {"MYSTERY", "1000 a letter, or risk it"}};
  Text(cr, kLines[which][0], Face::Bold, 17, w / 2.0 - 1, 21, kGold, 1.5, kInk);
  Text(cr, kLines[which][1], Face::CondensedBold, 10, w / 2.0 - 1, 39, kWhite, 1, Darker(body, 0.6));
  return p.finish();
}

// ---- The logo: a wheel emblem over the name, 2 x entry 217 wide, entry 218 high.

void LogoDrawing(Picture& p) {
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height();
  const double cx = w / 2, cy = h * 0.36, r = std::min(w, h) * 0.33;
  static const Rgb kRing[8] = {kRed, kOrange, kYellow, kGreen, kCyan, kBlue, kPurple, kPink};
  cairo_arc(cr, cx + 1, cy + 1, r + 3, 0, 2 * M_PI);
  SetColour(cr, {0, 0, 0}, 0.5);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r + 3, 0, 2 * M_PI);
  SetColour(cr, kGoldShade);
  cairo_fill(cr);
  for (int i = 0; i < 16; ++i) {
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r, i * M_PI / 8, (i + 1) * M_PI / 8);
    cairo_close_path(cr);
    SetColour(cr, kRing[i % 8]);
    cairo_fill(cr);
  }
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8;
    cairo_arc(cr, cx + (r + 1.5) * std::cos(a), cy + (r + 1.5) * std::sin(a), 1.2, 0, 2 * M_PI);
    SetColour(cr, kWhite);
    cairo_fill(cr);
  }
  cairo_arc(cr, cx, cy, r * 0.28, 0, 2 * M_PI);
  SetColour(cr, kGold);
  cairo_fill(cr);
  StarPath(cr, cx, cy, r * 0.22, r * 0.09);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  Text(cr, "VANTARO", Face::Bold, h * 0.17, cx, h * 0.78, kGold, 2, kViolet);
  Text(cr, "ZELVO", Face::Bold, h * 0.15, cx, h * 0.93, kWhite, 2, kViolet);
}

// The logo strip: the panel the title's menu stands on, cut into four pieces entry 198 wide. The
// buttons cover its middle, so it carries no words: a rounded gold-edged backing with stars at
// its corners, which show around the buttons.
void LogoStripDrawing(Picture& p) {
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height(), r = std::min(w, h) * 0.12;
  RoundRect(cr, 1, 1, w - 2, h - 2, r);
  VerticalGradient(cr, 0, h, Hex(0x3a1a6a), kViolet);
  cairo_fill_preserve(cr);
  SetColour(cr, kGold);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // Small stars tucked into the corners, in the margin left and right of the menu's focus
  // frame, so no star lands on a button's tiles.
  const double s = std::min(w, h) * 0.04, at = s * 1.3;
  for (const auto& [x, y] : {std::pair{at, at}, {w - at, at}, {at, h - at}, {w - at, h - at}})
    StarPath(cr, x, y, s, s * 0.4);
  SetColour(cr, kWhite);
  cairo_fill(cr);
}

RgbaImage Sparkles(const Ctx& c, double w, double wantH, bool words) {
  const double h = c.fitHeight(w, wantH);
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  if (words) {
    RoundRect(cr, 0, 0, w, h, h / 2.0);
    VerticalGradient(cr, 0, h, Hex(0x3a1a6a), kViolet);
    cairo_fill_preserve(cr);
    SetColour(cr, kGold);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    Text(cr, "THE WORD-PUZZLE GAME SHOW", Face::CondensedBold, 11, w / 2.0, h / 2.0, kWhite, 1, kInk);
  }
  const double spots[5][3] = {{0.08, 0.5, 5}, {0.92, 0.5, 5}, {0.3, 0.3, 3}, {0.7, 0.7, 3}, {0.5, 0.2, 2}};
  for (const auto& s : spots) {
    if (words && s[2] < 5) continue;
    StarPath(cr, s[0] * w, s[1] * h, s[2], s[2] * 0.4);
    SetColour(cr, words ? kGold : kWhite);
    cairo_fill(cr);
  }
  return p.finish(kViolet);
}

// ---- The host: a cartoon presenter in a violet suit; scale and pose per frame.

struct Pose {
  double scale;  // of the full-size figure
  int legs;      // -1, 0, 1: stride
  double arms;   // 0 at the sides, 1 spread wide
  double turn;   // 0 facing, 1 in profile (walking to the board)
};

void HostFigure(cairo_t* cr, double cx, double top, double s, const Pose& pose) {
  const double skin = 0;
  (void)skin;
  const Rgb skinTone = Hex(0xe8b48a), suit = Hex(0x5b2a9a), hair = Hex(0x3a2414);
  cairo_save(cr);
  cairo_translate(cr, cx, top);
  cairo_scale(cr, s, s);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  auto fillOutline = [&](Rgb c) {
    SetColour(cr, kInk);
    cairo_stroke_preserve(cr);
    SetColour(cr, c);
    cairo_fill(cr);
  };
  // Legs.
  for (int side = -1; side <= 1; side += 2) {
    const double stride = pose.legs * side * 4;
    RoundRect(cr, side * 6 - 4.5 + stride * 0.5, 58, 9, 36, 3);
    fillOutline(Darker(suit, 0.35));
    RoundRect(cr, side * 6 - 6 + stride * 0.5 + (pose.turn > 0.5 ? 3 : 0), 91, 12, 6, 3);
    fillOutline(kInk);
  }
  // Arms: from the shoulders, out by the spread.
  for (int side = -1; side <= 1; side += 2) {
    cairo_save(cr);
    cairo_translate(cr, side * 14, 30);
    cairo_rotate(cr, -side * (0.15 + pose.arms * 1.1));
    RoundRect(cr, -4, 0, 8, 28, 4);
    fillOutline(suit);
    cairo_arc(cr, 0, 30, 4.5, 0, 2 * M_PI);
    fillOutline(skinTone);
    cairo_restore(cr);
  }
  // Body: the jacket, a white shirt front and a gold bow tie.
  RoundRect(cr, -16, 26, 32, 36, 8);
  fillOutline(suit);
  cairo_move_to(cr, -6, 27);
  cairo_line_to(cr, 6, 27);
  cairo_line_to(cr, 0, 48);
  cairo_close_path(cr);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  cairo_move_to(cr, -6, 28);
  cairo_line_to(cr, 0, 31);
  cairo_line_to(cr, -6, 34);
  cairo_close_path(cr);
  cairo_move_to(cr, 6, 28);
  cairo_line_to(cr, 0, 31);
  cairo_line_to(cr, 6, 34);
  cairo_close_path(cr);
  SetColour(cr, kGold);
  cairo_fill(cr);
  // Head: face, ears, hair, eyes and a big smile.
  const double fx = pose.turn * 3;
  cairo_arc(cr, 0, 14, 11, 0, 2 * M_PI);
  fillOutline(skinTone);
  cairo_arc(cr, 0, 9, 11, M_PI * 1.05, M_PI * 1.95);
  cairo_line_to(cr, 9, 6);
  cairo_curve_to(cr, 4, 2, -4, 2, -9, 6);
  cairo_close_path(cr);
  fillOutline(hair);
  SetColour(cr, kInk);
  cairo_arc(cr, -4 + fx, 13, 1.3, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, 4 + fx, 13, 1.3, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.3);
  cairo_arc(cr, fx, 16, 5, 0.25 * M_PI, 0.75 * M_PI);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Host frames 782 to 799: centred pictures or halves of a two-half picture.
RgbaImage HostFrame(const Ctx& c, uint16_t id) {
  // Image offsets 0..17 from 782: 0-5 walk-on (growing), 6/7, 8/9, 10/11, 12/13 two-half
  // poses, 14-17 the walk.
  const int k = id - 782;
  const int fullH = 100, fullW = 56;
  if (k <= 5) {
    const double s = 0.55 + 0.09 * k;
    const int w = int(std::ceil(fullW * s)) + 2, h = int(std::ceil(fullH * s)) + 2;
    Picture p{double(w), double(h), c.s};
    HostFigure(p.cr(), w / 2.0, 1, s, {s, (k % 2) ? 1 : -1, 0, 0});
    return p.finish(kInk);
  }
  if (k <= 13) {
    const int pair = (k - 6) / 2;  // 0..3
    static const Pose kPoses[4] = {{1, 0, 0.35, 0}, {1, 0, 0.7, 0}, {1, 0, 1, 0}, {1, 1, 0.5, 0.6}};
    const int half = 40, h = fullH + 2;
    Picture p{double(2 * half), double(h), c.s};
    HostFigure(p.cr(), half, 1, 1, kPoses[pair]);
    return p.finishPart((k % 2) ? half : 0, 0, half, h, kInk);
  }
  const int w = fullW + 2, h = fullH + 2;
  Picture p{double(w), double(h), c.s};
  HostFigure(p.cr(), w / 2.0, 1, 1, {1, (k % 2) ? 1 : -1, 0.15, 0.8});
  return p.finish(kInk);
}

// The prize card: 800/801, 802/803, 804/805 two halves growing, 806-809 the four quarters.
void CardDrawing(Picture& p) {
  cairo_t* cr = p.cr();
  const double w = p.width(), h = p.height();
  RoundRect(cr, 2, 2, w - 2, h - 2, 8);
  SetColour(cr, {0, 0, 0}, 0.5);
  cairo_fill(cr);
  RaisedBox(cr, 0, 0, w - 2, h - 2, 8, kGold, kGoldShade);
  SunkenBox(cr, 6, 6, w - 14, h - 14, 6, Hex(0x3a1a6a));
  const double size = std::max(6.0, h * 0.15);
  Text(cr, "BONUS PRIZE", Face::Bold, size, (w - 2) / 2, 6 + h * 0.17, kGold, 1, kInk);
  for (int i = 0; i < 2; ++i) {
    StarPath(cr, i ? w - 16 : 14, h - 14, size * 0.5, size * 0.2);
    SetColour(cr, kWhite);
    cairo_fill(cr);
  }
}

RgbaImage Card(const Ctx& c, uint16_t id) {
  const double quarter = c.L(91), fullW = 4 * quarter, fullH = 90;
  if (id >= 806) {
    Picture p(fullW, fullH, c.s);
    CardDrawing(p);
    return p.finishPart((id - 806) * quarter, 0, quarter, fullH);
  }
  const int step = (id - 800) / 2;  // 0, 1, 2
  const double w = fullW * (step + 2) / 4, h = fullH * (step + 4) / 6;
  const double half = w / 2;
  Picture p(2 * half, h, c.s);
  CardDrawing(p);
  return p.finishPart((id % 2) ? half : 0, 0, half, h);
}

// ---- Form pieces (content/src/ui-blobs.md).

// The focus of a title or full-screen menu button: a gold frame around the row of tiles
// (which start at layout entry 191 down and 192 across) with a marker at its left, clear
// inside so the tiles show through; as wide as the menu's minimum width (entry 193).
RgbaImage MenuFocus(const Ctx& c) {
  const double w = c.L(193), h = c.L(191) + c.L(172) + 2;
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  // A soft dark halo under the frame, then the frame, lit along its top.
  RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 4);
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 4);
  SetColour(cr, kGold);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_move_to(cr, 4, 1);
  cairo_line_to(cr, w - 4, 1);
  SetColour(cr, Hex(0xfff2b0));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The marker: a small gold arrow pointing at the first tile.
  const double mid = c.L(191) + c.L(172) / 2.0;
  cairo_move_to(cr, 0, mid - 4);
  cairo_line_to(cr, c.L(192) - 0.5, mid);
  cairo_line_to(cr, 0, mid + 4);
  cairo_close_path(cr);
  SetColour(cr, kGold);
  cairo_fill(cr);
  return p.finish(kViolet);
}

// The band along the bottom of the title and the full-screen menus, behind the soft keys: a
// stage floor of dark violet with a gold edge and a row of footlights.
RgbaImage BottomBand(const Ctx& c) {
  const double w = c.L(255), h = c.fitHeight(w, 26);
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  cairo_rectangle(cr, 0, 0, w, h);
  VerticalGradient(cr, 0, h, Hex(0x3a1a6a), Hex(0x12082a));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 0, w, 2);
  SetColour(cr, kGold);
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 2, w, 1);
  SetColour(cr, kGoldShade);
  cairo_fill(cr);
  for (int x = 6; x < w; x += 12) {
    cairo_arc(cr, x, 6.5, 1.6, 0, 6.2832);
    SetColour(cr, x % 24 == 6 ? Hex(0xfff2b0) : kGoldShade);
    cairo_fill(cr);
  }
  return p.finish(kViolet);
}

RgbaImage FramePiece(const Ctx& c, int index) {  // 0 top-left, 1 top, 2 top-right, 3 right, ...
  static const int kCell[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  Picture p(18.0, 18.0, c.s);
  FrameDrawing(p, 6, kGold, kPanel);
  return Slice3x3(p, 6, kCell[index][0], kCell[index][1], kNavy);
}

RgbaImage LoadingFramePiece(const Ctx& c, uint16_t id) {
  // 541 top-left, 543 top, 542 top-right, 536 left, 537 right, 532 bottom-left, 535 bottom,
  // 533 bottom-right.
  int gx = 0, gy = 0;
  switch (id) {
    case 541: gx = 0, gy = 0; break;
    case 543: gx = 1, gy = 0; break;
    case 542: gx = 2, gy = 0; break;
    case 536: gx = 0, gy = 1; break;
    case 537: gx = 2, gy = 1; break;
    case 532: gx = 0, gy = 2; break;
    case 535: gx = 1, gy = 2; break;
    default: gx = 2, gy = 2; break;
  }
  Picture p(18.0, 18.0, c.s);
  FrameDrawing(p, 6, kGold, Rgb{206 / 255.0, 235 / 255.0, 1.0});
  return Slice3x3(p, 6, gx, gy, kNavy);
}

RgbaImage TitleBarPiece(const Ctx& c, int part) {
  const int cap = 6, mid = 8, h = 16;
  Picture p{double(2 * cap + mid), double(h), c.s};
  cairo_t* cr = p.cr();
  RoundRect(cr, 0, 0, p.width(), h + 6, 6);
  VerticalGradient(cr, 0, h, Hex(0x6a3ab0), kViolet);
  cairo_fill(cr);
  SetColour(cr, Lighter(Hex(0x6a3ab0), 0.4));
  cairo_rectangle(cr, 3, 0, p.width() - 6, 1);
  cairo_fill(cr);
  SetColour(cr, kGold);
  cairo_rectangle(cr, 0, h - 2, p.width(), 2);
  cairo_fill(cr);
  return p.finishPart(part == 0 ? 0 : part == 1 ? cap : cap + mid, 0, part == 1 ? mid : cap, h);
}

RgbaImage SoftKey(const Ctx& c, bool pressed) {
  const int w = 80, h = 20;
  Picture p{double(w), double(h), c.s};
  cairo_t* cr = p.cr();
  RoundRect(cr, 0, 0, w, h + 8, 8);
  VerticalGradient(cr, 0, h, pressed ? kGold : Hex(0x4a2a8a), pressed ? kGoldShade : kViolet);
  cairo_fill(cr);
  RoundRect(cr, 0.5, 0.5, w - 1, h + 8, 8);
  SetColour(cr, pressed ? kWhite : kGold);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return p.finish(kViolet);
}

// The sound form's slider: a rounded groove (gold rim when focused) and its knob.
RgbaImage SliderTrack(const Ctx& c, bool focused) {
  const int w = 120, h = 8;
  Picture p{double(w), double(h), c.s};
  cairo_t* cr = p.cr();
  RoundRect(cr, 0.5, 1.5, w - 1, h - 3, 2.5);
  SetColour(cr, Hex(0x0b1a3a));
  cairo_fill_preserve(cr);
  SetColour(cr, focused ? kGold : Hex(0x6f7fb0));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return p.finish(Hex(0x1b2a5c));
}

RgbaImage SliderThumb(const Ctx& c) {
  const int w = 10, h = 16;
  Picture p{double(w), double(h), c.s};
  cairo_t* cr = p.cr();
  RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
  VerticalGradient(cr, 0, h, kWhite, Hex(0xb0b8d0));
  cairo_fill_preserve(cr);
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return p.finish(Hex(0x1b2a5c));
}

// A check box: off or on (a gold tick), normal or focused (a gold rim).
RgbaImage CheckBoxPicture(const Ctx& c, bool on, bool focused) {
  const int s = 14;
  Picture p{double(s), double(s), c.s};
  cairo_t* cr = p.cr();
  RoundRect(cr, 1.5, 1.5, s - 3, s - 3, 2);
  SetColour(cr, Hex(0x0b1a3a));
  cairo_fill_preserve(cr);
  SetColour(cr, focused ? kGold : kWhite);
  cairo_set_line_width(cr, focused ? 2 : 1);
  cairo_stroke(cr);
  if (on) {
    cairo_move_to(cr, 3.5, 7);
    cairo_line_to(cr, 6, 10);
    cairo_line_to(cr, 10.5, 3.5);
    SetColour(cr, kGold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  return p.finish(Hex(0x1b2a5c));
}

// The pictures whose size the game takes from the layout: blob ids first to last, and the
// pixel width and height the mode's entries give (-1: not fixed by an entry).
struct EntrySize {
  uint16_t first, last;
  int (*width)(const Ctx&);
  int (*height)(const Ctx&);
};
int KeyGap(const Ctx& c) { return int(std::lround(c.s)); }
const EntrySize kEntrySizes[] = {
    {475, 477, [](const Ctx& c) { return c.e(165) - KeyGap(c); },
     [](const Ctx& c) { return c.e(164) - KeyGap(c); }},
    {544, 549, [](const Ctx& c) { return c.e(163); }, [](const Ctx& c) { return c.e(162); }},
    {550, 550, [](const Ctx& c) { return c.e(163); }, [](const Ctx& c) { return c.e(162); }},
    {593, 593, [](const Ctx& c) { return c.e(85); }, [](const Ctx&) { return -1; }},
    {594, 595, [](const Ctx& c) { return c.e(146); }, [](const Ctx& c) { return c.e(147); }},
    {596, 596, [](const Ctx& c) { return c.e(173); }, [](const Ctx& c) { return c.e(172); }},
    {605, 606, [](const Ctx& c) { return c.e(163); }, [](const Ctx& c) { return c.e(162); }},
    {607, 608, [](const Ctx& c) { return c.e(217); }, [](const Ctx& c) { return c.e(218); }},
    {614, 643, [](const Ctx& c) { return c.e(144) / 24; }, [](const Ctx&) { return -1; }},
    {644, 653, [](const Ctx& c) { return c.e(255) - 2 * c.e(84); }, [](const Ctx& c) { return c.e(150); }},
    {806, 809, [](const Ctx& c) { return c.e(91); }, [](const Ctx&) { return -1; }},
    {kAvatarFirstBlob, kAvatarLastBlob, [](const Ctx& c) { return c.e(15); },
     [](const Ctx& c) { return c.e(14); }},
    {3308, 3309, [](const Ctx& c) { return c.e(0); }, [](const Ctx& c) { return c.e(1); }},
    {3313, 3316, [](const Ctx& c) { return c.e(198); }, [](const Ctx& c) { return c.e(197); }},
    {3317, 3317, [](const Ctx& c) { return c.e(193); }, [](const Ctx&) { return -1; }},
    {3318, 3318, [](const Ctx& c) { return c.e(255); }, [](const Ctx&) { return -1; }},
};

// False with a message when a drawn picture misses the size its entries give.
bool CheckEntrySize(const Ctx& c, uint16_t id, const RgbaImage& pic, std::string* err) {
  for (const EntrySize& s : kEntrySizes) {
    if (id < s.first || id > s.last) continue;
    const int w = s.width(c), h = s.height(c);
    if ((w >= 0 && pic.width != w) || (h >= 0 && pic.height != h)) {
      *err = "blob " + std::to_string(id) + " is " + std::to_string(pic.width) + "x" +
             std::to_string(pic.height) + ", its layout entries give " + std::to_string(w) + "x" +
             std::to_string(h) + " (-1: any) in the " + std::to_string(c.width()) + "x" +
             std::to_string(c.height()) + " mode";
      return false;
    }
  }
  return true;
}

bool DrawPicture(const Ctx& c, uint16_t id, RgbaImage* out, std::string* err);

}  // namespace

double ModeScale(const QVFLayoutTable& layout) {
  const int shorter = std::min(layout.entries[255], layout.entries[254]);
  return shorter > 0 ? shorter / 240.0 : 1.0;
}

bool DrawBlob(const QVFLayoutTable& layout, uint16_t id, RgbaImage* out, std::string* err) {
  const Ctx c{layout};
  return DrawPicture(c, id, out, err) && CheckEntrySize(c, id, *out, err);
}

namespace {

bool DrawPicture(const Ctx& c, uint16_t id, RgbaImage* out, std::string* err) {
  const QVFLayoutTable& layout = c.t;
  // The avatar layers and the avatar forms' pieces (content/art/art_avatar.cpp).
  if (DrawAvatarBlob(layout, id, out) || DrawAvatarFormBlob(layout, id, out)) return true;
  if (id >= 450 && id <= 458) {
    *out = ButtonCap(c, (id - 450) / 3, (id - 450) % 3, 8, 4, 22, Hex(0x2a5ad0));
  } else if (id >= 475 && id <= 477) {
    *out = Key(c, id - 475, false);
  } else if (id >= 481 && id <= 483) {
    *out = Key(c, id - 481, true);
  } else if (id == 508 || id == 509) {
    *out = CloseButton(c, id == 509);
  } else if (id == 519 || id == 520) {
    *out = Bar(c, 180, 12, id == 520);
  } else if ((id >= 532 && id <= 543) && id != 534 && (id < 538 || id > 540)) {
    *out = LoadingFramePiece(c, id);
  } else if (id >= 544 && id <= 549) {
    *out = Panel(c, (id - 544) / 2, (id - 544) % 2 == 1);
  } else if (id == 550) {
    *out = TurnOverlay(c);
  } else if (id == 551 || id == 552) {
    *out = RowEnd(c, id == 552);
  } else if (id >= 553 && id <= 564) {
    // Seat colours by picture (see the wheel gadget's table): the middle plates 556, 558, 560
    // and the blink highlights 557, 559, 561 (seats 0, 1, 2); the side plates 554, 555
    // (left), 562, 563 (right); the far plates 553 (left), 564 (right).
    struct P {
      int w, h, seat;
      bool glow;
      double tongue;
    };
    static const std::map<uint16_t, P> kPlates = {
        {553, {44, 14, 0, false, 0.85}}, {554, {62, 18, 0, false, 0.7}}, {555, {62, 18, 1, false, 0.7}},
        {556, {82, 20, 0, false, 0.5}},  {557, {82, 20, 0, true, 0.5}},  {558, {82, 20, 1, false, 0.5}},
        {559, {82, 20, 1, true, 0.5}},   {560, {82, 20, 2, false, 0.5}}, {561, {82, 20, 2, true, 0.5}},
        {562, {62, 18, 1, false, 0.3}},  {563, {62, 18, 2, false, 0.3}}, {564, {44, 14, 2, false, 0.15}},
    };
    const P& pl = kPlates.at(id);
    *out = Pointer(c, pl.w, pl.h, kSeat[pl.seat], pl.glow, pl.tongue);
  } else if (id >= 565 && id <= 571 && id != 568) {
    *out = Bubble(c, id >= 569, id >= 569 ? id - 569 : id - 565);
  } else if (id >= 573 && id <= 592) {
    // A2 573-576 and A3 589-592 stand further back: smaller.
    const bool far = id <= 576 || id >= 589;
    *out = Flapper(c, far ? 6 : 8, far ? 10 : 14, (id - 573) % 4);
  } else if (id == 593) {
    Picture p(c.L(85), c.L(252) + 6, c.s);
    SunkenBox(p.cr(), 0, 0, p.width(), p.height(), 4, Hex(0x0d1838));
    RoundRect(p.cr(), 0.5, 0.5, p.width() - 1, p.height() - 1, 4);
    SetColour(p.cr(), kGold);
    cairo_set_line_width(p.cr(), 1);
    cairo_stroke(p.cr());
    *out = p.finish();
  } else if (id == 594 || id == 595) {
    *out = PowerBar(c, c.L(146), c.L(147), id == 595);
  } else if (id == 596) {
    const double w = c.L(173), h = c.L(172);
    Picture p(w, h, c.s);
    cairo_t* cr = p.cr();
    cairo_rectangle(cr, 0, 0, w, h);
    SetColour(cr, Darker(kLit, 0.35));
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, h * 0.7);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.9, 0.98, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, kLit.r, kLit.g, kLit.b);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 1, 1, w - 2, h - 2);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    *out = p.finish();
  } else if (id == 597) {
    *out = WinnerPanel(c);
  } else if (id == 598 || id == 599) {
    *out = BonusPointer(c, id == 598);
  } else if (id == 600 || id == 601) {
    *out = Token(c, id == 600);
  } else if (id >= 602 && id <= 604) {
    *out = Announce(c, id - 602);
  } else if (id == 605 || id == 606) {
    *out = Flash(c, id == 606);
  } else if (id == 607 || id == 608) {
    Picture p(2 * c.L(217), c.L(218), c.s);
    LogoDrawing(p);
    *out = p.finishPart(id == 607 ? 0 : c.L(217), 0, c.L(217), c.L(218));
  } else if (id == 610 || id == 611) {
    *out = Bar(c, 180, 12, id == 611);
  } else if (id == 612) {
    *out = Sparkles(c, c.L(255) - 2 * c.L(216), 24, true);
  } else if (id == 613) {
    *out = Sparkles(c, c.L(255) - c.L(214) - 10, 24, false);
  } else if (id >= 614 && id <= 643 && id != 622 && id != 628 && id != 640) {
    *out = WedgeStrip(c, id);
  } else if (id >= 644 && id <= 653) {
    *out = MarqueeFrame(c, id - 644);
  } else if (id >= 654 && id <= 668) {
    *out = LightChase(c, id - 654);
  } else if (id >= 669 && id <= 740) {
    *out = BannerTile(c, (id - 669) / 3, (id - 669) % 3);
  } else if (id >= 782 && id <= 799) {
    *out = HostFrame(c, id);
  } else if (id >= 800 && id <= 809) {
    *out = Card(c, id);
  } else if (id >= 3310 && id <= 3312) {
    Picture p(12.0, 14.0, c.s);
    cairo_t* cr = p.cr();
    const double tilt = (id - 3310) * 0.25;
    cairo_translate(cr, 1, 7);
    cairo_rotate(cr, tilt - 0.25);
    cairo_move_to(cr, 0, -5);
    cairo_line_to(cr, 10, 0);
    cairo_line_to(cr, 0, 5);
    cairo_close_path(cr);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke_preserve(cr);
    SetColour(cr, kGold);
    cairo_fill(cr);
    *out = p.finish(kInk);
  } else if (id >= 3313 && id <= 3316) {
    const double piece = c.L(198), h = c.L(197);
    Picture p(4 * piece, h, c.s);
    LogoStripDrawing(p);
    *out = p.finishPart((id - 3313) * piece, 0, piece, h, kViolet);
  } else if (id == 3317) {
    *out = MenuFocus(c);
  } else if (id == 3318) {
    *out = BottomBand(c);
  } else if (id >= 3400 && id <= 3407) {
    *out = FramePiece(c, id - 3400);
  } else if (id >= 3410 && id <= 3412) {
    *out = TitleBarPiece(c, id - 3410);
  } else if (id == 3420 || id == 3421) {
    *out = SoftKey(c, id == 3421);
  } else if (id >= 3430 && id <= 3438) {
    *out = ButtonCap(c, (id - 3430) / 3, (id - 3430) % 3, 6, 8, 20, Hex(0x2a5ad0));
  } else if (id == 3440 || id == 3441) {
    *out = SliderTrack(c, id == 3441);
  } else if (id == 3442) {
    *out = SliderThumb(c);
  } else if (id >= 3443 && id <= 3446) {
    *out = CheckBoxPicture(c, (id - 3443) % 2 == 1, id >= 3445);
  } else {
    *err = "no drawing for blob " + std::to_string(id);
    return false;
  }
  return true;
}

}  // namespace

bool DrawPlane(const QVFLayoutTable& layout, uint16_t id, RgbaImage* out, std::string* err) {
  const Ctx c{layout};
  // In design units, like the pictures: the plane is exactly the mode's pixels.
  const double w = c.L(255), height = c.L(254);
  if (id != 0 && id != 1 && id != 4) {
    *err = "no drawing for plane " + std::to_string(id);
    return false;
  }
  const double h = id == 4 ? c.L(168) : height;
  Picture p(w, h, c.s);
  cairo_t* cr = p.cr();
  // The stage: navy to violet, a soft light behind the middle.
  const double y0 = id == 4 ? c.L(169) : 0;
  cairo_save(cr);
  cairo_translate(cr, 0, -y0);
  VerticalGradient(cr, 0, height, kNavy, kViolet);
  cairo_rectangle(cr, 0, y0, w, h);
  cairo_fill(cr);
  auto glow = [&](double x, double y, double r, double a) {
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.45, 0.35, 0.85, a);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.45, 0.35, 0.85, 0);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, y0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  };
  if (id == 0) {
    glow(w / 2.0, height * 0.3, w * 0.8, 0.45);
    // Spotlight beams from the top corners.
    for (int side = 0; side < 2; ++side) {
      const double sx = side ? w + 10 : -10;
      cairo_move_to(cr, sx, -10);
      cairo_line_to(cr, w / 2.0 + (side ? -70 : 70), height);
      cairo_line_to(cr, w / 2.0 + (side ? 10 : -10), height);
      cairo_close_path(cr);
      SetColour(cr, kWhite, 0.05);
      cairo_fill(cr);
    }
  } else if (id == 1) {
    const double top = c.L(175), rowStep = c.L(170), colStep = c.L(171), tw = c.L(173), th = c.L(172);
    const double x0 = c.L(174);
    glow(w / 2.0, top + 2 * rowStep, w * 0.7, 0.5);
    glow(w / 2.0, c.L(169) + c.L(168) / 2.0, w * 0.6, 0.35);
    // The board: a gold-rimmed frame with the 52 cells in teal, each with a darker rim.
    const double bx = x0 - 6, by = top - 6, bw = 13 * colStep + tw + 12, bh = 3 * rowStep + th + 12;
    RoundRect(cr, bx + 1, by + 1, bw, bh, 6);
    SetColour(cr, {0, 0, 0}, 0.5);
    cairo_fill(cr);
    RaisedBox(cr, bx, by, bw, bh, 6, Hex(0x123a5a), kGold);
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 14; ++col) {
        if ((r == 0 || r == 3) && (col == 0 || col == 13)) continue;
        const double x = x0 + col * colStep, y = top + r * rowStep;
        cairo_rectangle(cr, x - 1, y - 1, tw + 2, th + 2);
        SetColour(cr, Darker(kTeal, 0.55));
        cairo_fill(cr);
        cairo_rectangle(cr, x, y, tw, th);
        VerticalGradient(cr, y, y + th, Lighter(kTeal, 0.15), Darker(kTeal, 0.1));
        cairo_fill(cr);
      }
  } else {
    glow(w / 2.0, c.L(169) + c.L(168) * 0.55, w * 0.6, 0.55);
    // A floor line under the wheel.
    SetColour(cr, kGold, 0.25);
    cairo_rectangle(cr, 0, c.L(169) + c.L(168) - 3, w, 1);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  *out = p.finish();
  // The planes fill the screen (the wheel band its band): exactly the entries' pixels.
  const int wantW = c.e(255), wantH = id == 4 ? c.e(168) : c.e(254);
  if (out->width != wantW || out->height != wantH) {
    *err = "plane " + std::to_string(id) + " is " + std::to_string(out->width) + "x" +
           std::to_string(out->height) + ", its layout entries give " + std::to_string(wantW) + "x" +
           std::to_string(wantH);
    return false;
  }
  return true;
}

}  // namespace vzart
