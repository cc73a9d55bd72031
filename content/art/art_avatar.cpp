// The avatar layers. Every layer is drawn on one design grid of 74 x 102 units (scaled to the
// gadget's size) so the layers the gadget stacks line up: the body layer carries the skin (head,
// ears, neck, hands) and the clothes; the face layer the resting eyes, brows, nose and cheeks;
// hair and glasses go over them; a mouth layer and, for most expressions, an eye frame go on top.
// An eye frame paints a patch of its skin tone over the face layer's eyes and draws the eyes in
// their state, so it fits every face. Only the body knows the skin tone among the head layers,
// so faces, mouths, hair and glasses use colours of their own (dark outlines, lips, whites).
// Pictures are cut at half cover: edges that lie on skin are matted onto it where the layer
// knows it, onto the outline colour otherwise, and the body's outer edge onto the stage's navy.
#include "content/art/art_avatar.h"

#include <algorithm>
#include <cmath>

#include "content/art/art_canvas.h"
#include "content/art/art_pieces.h"

namespace vzart {

namespace {

using vzpack::RgbaImage;
using namespace pal;

// ---- Design grid and colours.

constexpr double kGridW = 74, kGridH = 102;
// The head is an ellipse about (37, 38) reaching x 20.5 to 53.5 and y 19.5 to 56.5. HeadPath
// builds the body's skin and the hole in the hair from these same numbers, so changing them moves
// both, while the literal coordinates of ears, fringes and glasses temples stay where they are.
constexpr double kHeadX = 37, kHeadY = 38, kHeadRx = 16.5, kHeadRy = 18.5;
// The eyes sit 6.6 units either side of the centre line x = 37. Face layers, eye frames, brows and
// glasses all take their centres from here, which is what makes separately drawn layers line up
// when stacked.
constexpr double kEyeL = 30.4, kEyeR = 43.6, kEyeY = 39;
// The zero line of the mouths: the heights in a MouthShape are offsets from it, positive
// downwards.
constexpr double kMouthY = 50.5;
// The eye frame's skin patch: it hides the face layer's eyes and lashes and stays inside every
// glasses' lenses.
constexpr double kPatchRx = 4.7, kPatchRy = 4.9;

const Rgb kLine = Hex(0x2a1a14);
// Indexed by f1 (0 to 2). The body's head and the eye frames' patches read the same entry, so a
// patch disappears into the skin only while both use this table.
const Rgb kSkin[3] = {Hex(0xf8d5b5), Hex(0xd69c66), Hex(0x8a5836)};
const Rgb kSkinShade[3] = {Hex(0xe6b48f), Hex(0xb77f4c), Hex(0x6a4126)};
// Indexed by f2 (0 to 9). HairDrawing treats entry 0, the near-black, with shade and highlight
// strengths of its own, so a reordering has to keep the darkest colour first.
const Rgb kHairColour[10] = {Hex(0x2a2426), Hex(0x4d2e1b), Hex(0x7c4b26), Hex(0x97381f), Hex(0xdb6d22),
                             Hex(0xe6ab6a), Hex(0xf3d676), Hex(0xf2ecd6), Hex(0xa9aab3), Hex(0x9156dc)};
// Clothes by gender (0 women, 1 men) and skin tone, so contestants differ at a glance.
const Rgb kClothes[2][3] = {{Hex(0xd9388a), Hex(0x12a39a), Hex(0x8a4fd6)},
                            {Hex(0x2f6fd6), Hex(0x2e9e5b), Hex(0xe0483a)}};
const Rgb kBrow = Hex(0x3b2418);
const Rgb kMouthInside = Hex(0x6e1c24), kTongue = Hex(0xf07a8c), kTeeth = Hex(0xfbfbf4);
const Rgb kEyeWhite = Hex(0xfbfbf6), kPupil = Hex(0x2b1d18);
// Lip colours of the four mouth styles (f5 % 4): women's lipsticks, men's lip line.
const Rgb kLips[2][4] = {{Hex(0xd2455a), Hex(0xe2637c), Hex(0xbf2a62), Hex(0xb8323f)},
                         {Hex(0x8a4a3c), Hex(0x8a4a3c), Hex(0x8a4a3c), Hex(0x9a5446)}};
// Indexed by f5 % 4 and multiplied by MouthShape::width. The widest case is style 1 with dismay
// mouth 5: 6.4 * 1.25 = 8, a mouth from x 29 to 45.
constexpr double kMouthHalfWidth[4] = {5.0, 6.4, 3.7, 5.2};

constexpr double kOutline = 1.15;  // design units: about one pixel at 74 x 102

// ---- Small drawing helpers.

void Fill(cairo_t* cr, Rgb c) {
  SetColour(cr, c);
  cairo_fill(cr);
}
// Outlined fill of the current path: the outline's outer half shows, the fill covers the rest.
void OutlinedFill(cairo_t* cr, Rgb c, double outline = kOutline) {
  // Save and restore give the caller its line width back. The current path is not part of the
  // state cairo saves, so it survives the restore and is still there for Fill.
  cairo_save(cr);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 2 * outline);
  cairo_stroke_preserve(cr);
  cairo_restore(cr);
  Fill(cr, c);
}
// Uses up the current path and leaves the new colour and line width set. Cap and join styles are
// the caller's to choose beforehand.
void Stroke(cairo_t* cr, Rgb c, double w) {
  SetColour(cr, c);
  cairo_set_line_width(cr, w);
  cairo_stroke(cr);
}
// Appends an ellipse to the current path as a closed subpath of its own, so several shapes can be
// gathered before one fill. The scale is undone before anyone strokes, because the pen would
// otherwise be stretched along with the circle.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}
void HeadPath(cairo_t* cr) { Ellipse(cr, kHeadX, kHeadY, kHeadRx, kHeadRy); }

// A path filled with the shade tone and again with the colour shifted towards the light (top
// left): one shade along the lower right edge.
template <typename PathFn>
void ShadedShape(cairo_t* cr, PathFn path, Rgb colour, Rgb shade, double shift = 2.2) {
  // The path function is run three times because filling and clipping each consume the path. It
  // must therefore only build a path and give the same one on each call.
  path();
  OutlinedFill(cr, shade);
  cairo_save(cr);
  path();
  // The clip keeps the shifted lit copy off the outline at the upper left, while at the lower
  // right the copy falls short and leaves a crescent of shade. With a shift of 2 the copy moves 2
  // units left and 1.6 up.
  cairo_clip(cr);
  cairo_translate(cr, -shift, -shift * 0.8);
  path();
  Fill(cr, colour);
  cairo_restore(cr);
}

// ---- The wind-up: the torso leans about the hips and the head tilts about the neck.

constexpr double kLean[5] = {-0.05, -0.10, 0.07, 0.12, 0.03};
// Radians by wind-up frame; a positive angle turns clockwise on the picture. The tilt comes on top
// of the lean, so in frame 3 the head turns by 0.12 + 0.09 = 0.21, about 12 degrees.
constexpr double kTilt[5] = {-0.04, -0.07, 0.06, 0.09, 0.02};

// A negative k means an upright figure and leaves the transform alone; otherwise k must be 0 to 4.
// The pivot lies below the 102 unit grid, so the whole visible torso sways: in frame 3 the neck
// point (37, 57), 65 units above the pivot, moves about 7.8 units right. The transform is not
// saved here, so a caller that goes on drawing must restore it.
void ApplyLean(cairo_t* cr, int k) {
  if (k < 0) return;
  cairo_translate(cr, 37, 122);
  cairo_rotate(cr, kLean[k]);
  cairo_translate(cr, -37, -122);
}
// The tilt is applied inside the leaned coordinates, so its pivot at the neck travels with the
// torso. The wind-up's face, hair, mouth and glasses call this with the frame the body uses; a
// different k or order would slide them off the head.
void ApplyHead(cairo_t* cr, int k) {
  if (k < 0) return;
  ApplyLean(cr, k);
  cairo_translate(cr, 37, 57);
  cairo_rotate(cr, kTilt[k]);
  cairo_translate(cr, -37, -57);
}

// ---- Eyes.

struct EyeState {
  // The lid, pupil, slant and sparkle fields act on the Open shape alone; the other shapes are
  // plain strokes that ignore them. A tear is drawn with any shape.
  enum Shape { Open, Happy, Closed, Squeeze } shape = Open;
  double open = 1;        // how much of the eye the upper lid leaves
  double px = 0, py = 0;  // where the pupil looks
  double slant = 0;       // worried: the lid lower at the outer corner by this fraction
  double pupil = 1.85;
  bool sparkle = false, tear = false;
};

// One eye at (cx, cy); side -1 for the eye on the picture's left.
void Eye(cairo_t* cr, double cx, double cy, int side, const EyeState& s, bool female) {
  // These radii have to stay inside the eye frame's patch of 4.7 by 4.9 with room for outline and
  // lashes, or the resting eye would show around the new one.
  const double rx = 3.2, ry = 3.9;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Multiplying by side makes an offset point away from the nose for both eyes, so one set of
  // numbers draws a mirrored pair.
  const double outer = cx + side * rx;
  if (s.shape == EyeState::Happy) {
    cairo_move_to(cr, cx - rx, cy + 1);
    cairo_curve_to(cr, cx - rx * 0.6, cy - 3.2, cx + rx * 0.6, cy - 3.2, cx + rx, cy + 1);
    Stroke(cr, kLine, 1.6);
    if (female) {
      cairo_move_to(cr, outer - side * 0.4, cy - 0.2);
      cairo_line_to(cr, outer + side * 1.3, cy - 1.2);
      Stroke(cr, kLine, 0.9);
    }
  } else if (s.shape == EyeState::Closed) {
    cairo_move_to(cr, cx - rx, cy + 0.4);
    cairo_curve_to(cr, cx - rx * 0.6, cy + 2.6, cx + rx * 0.6, cy + 2.6, cx + rx, cy + 0.4);
    Stroke(cr, kLine, 1.5);
    if (female)
      for (int i = 0; i < 2; ++i) {
        const double x = cx + side * (1.2 + 1.3 * i);
        cairo_move_to(cr, x, cy + 1.7 - 0.5 * i);
        cairo_line_to(cr, x + side * 0.6, cy + 3.0 - 0.5 * i);
        Stroke(cr, kLine, 0.8);
      }
  } else if (s.shape == EyeState::Squeeze) {
    // > < : the points towards the nose.
    cairo_move_to(cr, cx + side * rx, cy - 2.6);
    cairo_line_to(cr, cx - side * (rx - 0.6), cy - 0.2);
    cairo_line_to(cr, cx + side * rx, cy + 2.2);
    Stroke(cr, kLine, 1.5);
  } else {
    // The lid line: across the eye at the height the lid leaves, lower outside when worried.
    const double top = cy - ry, span = 2 * ry;
    // A lid height is the eye's top plus the closed share of its 7.8 unit span. For open 0.95 and
    // slant 0.25 at cy 39, the top is 35.1, the inner end 35.1 + 0.39 = 35.49 and the outer end
    // 1.95 lower at 37.44.
    const double lidIn = top + (1 - s.open) * span, lidOut = lidIn + s.slant * span;
    const double inner = cx - side * rx;
    // Builds the region under the lid line, a little wider and deeper than the eye so that the
    // white's outline is cut by the lid and not by the region's other sides.
    auto belowLid = [&] {
      cairo_move_to(cr, inner - side * 1, lidIn - 0.01);
      cairo_line_to(cr, outer + side * 1, lidOut - 0.01);
      cairo_line_to(cr, outer + side * 1, cy + ry + 2);
      cairo_line_to(cr, inner - side * 1, cy + ry + 2);
      cairo_close_path(cr);
    };
    // Two nested clips: the outer one cuts the white and its outline at the lid, the inner one
    // also keeps the pupil and its glints inside the white when the gaze shifts far to a side.
    cairo_save(cr);
    belowLid();
    cairo_clip(cr);
    Ellipse(cr, cx, cy, rx, ry);
    OutlinedFill(cr, kEyeWhite, 0.5);
    cairo_save(cr);
    Ellipse(cr, cx, cy, rx, ry);
    cairo_clip(cr);
    const double pr = s.pupil;
    cairo_arc(cr, cx + s.px, cy + 0.4 + s.py, pr, 0, 2 * M_PI);
    Fill(cr, kPupil);
    // The glints add the same px and py as the pupil, so they travel with the gaze.
    cairo_arc(cr, cx + s.px - 0.75, cy - 0.5 + s.py, 0.8, 0, 2 * M_PI);
    Fill(cr, kEyeWhite);
    if (s.sparkle) {
      cairo_arc(cr, cx + s.px + 0.8, cy + 1.2 + s.py, 0.45, 0, 2 * M_PI);
      Fill(cr, kEyeWhite);
    }
    cairo_restore(cr);
    cairo_restore(cr);
    if (s.open < 1 || s.slant > 0) {
      // The lid's edge, within the eye.
      cairo_save(cr);
      // Clipping to an ellipse slightly larger than the eye trims the lid line, which is drawn a
      // unit too long at both ends, to the eye's own curve.
      Ellipse(cr, cx, cy, rx + 0.6, ry + 0.6);
      cairo_clip(cr);
      cairo_move_to(cr, inner - side * 1, lidIn);
      cairo_line_to(cr, outer + side * 1, lidOut);
      Stroke(cr, kLine, 1.3);
      cairo_restore(cr);
    } else {
      // The upper lid line, a little heavier than the outline.
      cairo_save(cr);
      cairo_set_line_width(cr, 1.1);
      cairo_translate(cr, cx, cy);
      // The scale is only for building the arc and is restored before the stroke, which keeps the
      // line evenly thick. With y growing downwards, angles from 1.12 pi to 1.88 pi run over the
      // top of the eye.
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, M_PI * 1.12, M_PI * 1.88);
      cairo_restore(cr);
      Stroke(cr, kLine, female ? 1.3 : 1.0);
    }
    if (female) {
      // Two lashes at the outer corner of the lid.
      const double ly = std::max(lidOut, cy - ry * 0.75);
      // The lashes start at the outer end of the lid but no higher than three quarters of the
      // eye's radius above its centre. They sink with a drooping lid, and on a wide open eye they
      // start at cy - 2.925 rather than at the very top.
      for (int i = 0; i < 2; ++i) {
        cairo_move_to(cr, outer - side * (0.5 + 0.9 * i), ly + 0.6 * i);
        cairo_line_to(cr, outer + side * (0.7 - 0.3 * i), ly - 1.0 + 0.3 * i);
        Stroke(cr, kLine, 0.8);
      }
    }
  }
  if (s.tear) {
    // The drop hangs under the outer corner. With cy 39 its middle is at 43.5 and its tip at 45.1,
    // so it reaches past the patch's lower edge at 43.9 onto the cheek.
    const double tx = cx + side * 2.2, ty = cy + ry + 0.6;
    cairo_move_to(cr, tx, ty - 1.4);
    cairo_curve_to(cr, tx + 1.4, ty + 0.4, tx + 1.0, ty + 1.6, tx, ty + 1.6);
    cairo_curve_to(cr, tx - 1.0, ty + 1.6, tx - 1.4, ty + 0.4, tx, ty - 1.4);
    cairo_close_path(cr);
    OutlinedFill(cr, Hex(0x6cc4ff), 0.45);
  }
  cairo_restore(cr);
}

void Eyes(cairo_t* cr, const EyeState& left, const EyeState& right, bool female) {
  Eye(cr, kEyeL, kEyeY, -1, left, female);
  Eye(cr, kEyeR, kEyeY, 1, right, female);
}

// The eye frames by value: the cheers' and idle glances' (17), the grins' (4), dismay's (8).
EyeState CheerEye(int a, int side) {
  // Takes 0 to 16. Values 2, 3, 4 and 7 give the same closed smile, yet each keeps its own id
  // because AvatarLayerOf counts 17 frames for each skin tone. Only the wink looks at side: the
  // left eye closes while the right one keeps the resting state.
  EyeState s;
  switch (a) {
    case 0: break;
    case 1: s.open = 0.72; break;
    case 2:
    case 3:
    case 7: s.shape = EyeState::Happy; break;
    case 4: s.shape = EyeState::Happy; break;
    case 5:
    case 8: s.sparkle = true, s.pupil = 2.3; break;
    case 6: s.sparkle = true, s.pupil = 2.4, s.py = -0.3; break;
    case 9: s.px = -1.3; break;
    case 10: s.px = -1.2, s.py = -0.9; break;
    case 11: s.open = 0.45; break;
    case 12: s.shape = EyeState::Closed; break;
    case 13: s.px = 1.3; break;
    case 14: s.px = 1.2, s.py = -0.9; break;
    case 15:  // a wink
      if (side < 0) s.shape = EyeState::Happy;
      break;
    default: s.py = -1.3, s.open = 0.9; break;  // 16: an eye roll
  }
  return s;
}
EyeState TalkEye(int c) {
  // Takes 0 to 3; for 0 no line applies and the resting eye comes back.
  EyeState s;
  if (c == 1) s.open = 0.75;
  if (c == 2) s.shape = EyeState::Happy;
  if (c == 3) s.sparkle = true, s.pupil = 2.3;
  return s;
}
EyeState DismayEye(int c) {
  // Takes 0 to 7, the last through the default. Values 2 and 5 look alike, as do the shapes of 6,
  // which adds a tear.
  EyeState s;
  switch (c) {
    case 0: s.slant = 0.25, s.open = 0.95; break;
    case 1: s.slant = 0.35, s.open = 0.9, s.py = 0.3; break;
    case 2:
    case 5: s.shape = EyeState::Squeeze; break;
    case 3: s.pupil = 1.2; break;  // shocked
    case 4: s.slant = 0.35, s.open = 0.9, s.tear = true; break;
    case 6: s.shape = EyeState::Squeeze, s.tear = true; break;
    default: s.slant = 0.3, s.open = 0.85, s.py = 0.5; break;
  }
  return s;
}
// The wind-up's eyes: a focused look down at the wheel, narrowing, a squeeze at the pull, then
// watching the wheel go.
EyeState WindEye(int k) {
  // Where the eyes are open the pupil moves right and down, to the side on which WindArm swings
  // its arm.
  EyeState s;
  switch (k) {
    case 0: s.open = 0.75, s.px = 0.8, s.py = 0.9; break;
    case 1: s.open = 0.55, s.px = 0.9, s.py = 1.0; break;
    case 2: s.shape = EyeState::Squeeze; break;
    case 3: s.pupil = 2.3, s.px = 0.9, s.py = 1.2; break;
    default: s.open = 0.85, s.px = 0.6, s.py = 0.8; break;
  }
  return s;
}

// The patches must be painted before the eyes, since they erase what lies beneath. Each covers cx
// - 4.7 to cx + 4.7, so 25.7 to 35.1 on the left and 38.9 to 48.3 on the right, leaving the nose
// between them untouched.
void EyeFrame(cairo_t* cr, int f1, const EyeState& left, const EyeState& right, bool female) {
  for (double cx : {kEyeL, kEyeR}) {
    Ellipse(cr, cx, kEyeY, kPatchRx, kPatchRy);
    Fill(cr, kSkin[f1]);
  }
  Eyes(cr, left, right, female);
}

// ---- Brows, nose and cheeks.

void Brows(cairo_t* cr, int f4, bool female, double frown) {
  static constexpr double kWidth[5] = {1.5, 2.2, 1.4, 2.6, 1.0};
  // Women get the same five brow shapes, thinner and 0.4 higher: the bushy brow is 2.6 wide on a
  // man and 2.6 * 0.72 = 1.87 on a woman.
  const double w = kWidth[f4] * (female ? 0.72 : 1.0), lift = female ? 0.4 : 0;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int side = -1; side <= 1; side += 2) {
    const double cx = side < 0 ? kEyeL : kEyeR;
    // Here in is the end next to the nose and out the end next to the temple, for either side.
    const double in = cx - side * 3.6, out = cx + side * 3.6, y = 31.6 - lift;
    // Only the inner end takes the frown, so a positive value pulls the brows down towards the
    // nose. The wind-up passes 1.3 for this and the resting face 0.
    const double inY = y + 0.5 + frown, outY = y + 0.3;
    switch (f4) {
      case 0:  // soft arch
        cairo_move_to(cr, in, inY);
        cairo_curve_to(cr, in + side * 2, y - 1.8, out - side * 2, y - 1.8, out, outY + 0.2);
        break;
      case 1:  // straight and thick
        cairo_move_to(cr, in, inY - 0.3);
        cairo_line_to(cr, out, outY - 0.5);
        break;
      case 2:  // angled, peaked outside
        cairo_move_to(cr, in, inY + 0.2);
        cairo_line_to(cr, cx + side * 1.6, y - 1.6);
        cairo_line_to(cr, out + side * 0.4, outY + 0.6);
        break;
      case 3:  // bushy
        cairo_move_to(cr, in, inY - 0.2);
        cairo_curve_to(cr, in + side * 2, y - 1.2, out - side * 2, y - 1.2, out, outY);
        break;
      default:  // thin and high
        cairo_move_to(cr, in, inY - 0.8);
        cairo_curve_to(cr, in + side * 2, y - 3.0, out - side * 2, y - 3.0, out + side * 0.3, outY - 0.2);
        break;
    }
    Stroke(cr, kBrow, w);
  }
  cairo_restore(cr);
}

// Picked by the same f4 as the brows, so brows and noses come as five fixed pairs and cannot be
// combined freely.
void Nose(cairo_t* cr, int f4) {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (f4) {
    case 0:  // button
      cairo_arc(cr, 37, 44.2, 1.7, 0.1 * M_PI, 0.9 * M_PI);
      Stroke(cr, kLine, 1.0);
      break;
    case 1:  // round
      cairo_arc(cr, 37, 43.8, 2.5, -0.05 * M_PI, 1.05 * M_PI);
      Stroke(cr, kLine, 1.0);
      cairo_arc(cr, 35.9, 45.0, 0.5, 0, 2 * M_PI);
      cairo_arc(cr, 38.1, 45.0, 0.5, 0, 2 * M_PI);
      Fill(cr, kLine);
      break;
    case 2:  // pointed
      cairo_move_to(cr, 37.4, 40.2);
      cairo_line_to(cr, 39.2, 45.2);
      cairo_line_to(cr, 36.4, 45.6);
      Stroke(cr, kLine, 1.0);
      break;
    case 3:  // long
      cairo_move_to(cr, 36.2, 39.4);
      cairo_curve_to(cr, 37.2, 41.5, 39.4, 44.2, 38.2, 45.6);
      cairo_curve_to(cr, 37.4, 46.2, 36.2, 46.0, 35.6, 45.3);
      Stroke(cr, kLine, 1.0);
      break;
    default:  // tiny
      cairo_arc(cr, 36.0, 44.8, 0.6, 0, 2 * M_PI);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 38.0, 44.8, 0.6, 0, 2 * M_PI);
      Fill(cr, kLine);
      break;
  }
  cairo_restore(cr);
}

// f5 % 4 (with its mouth style): men a cleft chin (2) or a moustache the colour of the brows
// (3), women a beauty mark (3).
void FaceMarks(cairo_t* cr, int f5, bool female) {
  // f5 carries two choices: the remainder by 4 is the mouth style with its mark, and the quotient
  // is the cheeks. For example f5 = 7 is style 3 with cheeks 1, on a man a moustache with rosy
  // cheeks.
  const int style = f5 % 4;
  if (female && style == 3) {
    cairo_arc(cr, 44.2, 47.6, 0.6, 0, 2 * M_PI);
    Fill(cr, kLine);
  } else if (!female && style == 2) {
    cairo_arc(cr, 37, 54.4, 1.3, 0.25 * M_PI, 0.75 * M_PI);
    Stroke(cr, kLine, 0.8);
  } else if (!female && style == 3) {
    cairo_move_to(cr, 30.6, 49.3);
    cairo_curve_to(cr, 31.8, 46.2, 35.5, 46.0, 37, 47.1);
    cairo_curve_to(cr, 38.5, 46.0, 42.2, 46.2, 43.4, 49.3);
    cairo_curve_to(cr, 41, 48.3, 39, 48.5, 37, 48.6);
    cairo_curve_to(cr, 35, 48.5, 33, 48.3, 30.6, 49.3);
    cairo_close_path(cr);
    OutlinedFill(cr, kBrow, 0.5);
  }
}

// f5 / 4: 0 plain, 1 rosy cheeks, 2 freckles.
void Cheeks(cairo_t* cr, int f5) {
  // With f5 from 0 to 11 this gives 0 to 2; for 0 nothing is painted.
  const int kind = f5 / 4;
  if (kind == 1) {
    for (double cx : {25.2, 48.8}) {
      Ellipse(cr, cx, 46.6, 3.2, 1.9);
      Fill(cr, Hex(0xf0848c));
    }
  } else if (kind == 2) {
    for (int side = -1; side <= 1; side += 2)
      for (const auto& d :
           {std::pair{0.0, 0.0}, std::pair{2.0, -0.8}, std::pair{1.6, 1.4}, std::pair{-1.8, 0.9}}) {
        cairo_arc(cr, 37 + side * (11.5 + d.first), 46 + d.second, 0.55, 0, 2 * M_PI);
        Fill(cr, Hex(0x9a5232));
      }
  }
}

// ---- Mouths.

struct MouthShape {
  double width = 1;                       // of the style's half width
  double cornerL = -1.5, cornerR = -1.5;  // corner heights (negative: up, a smile)
  double top = 1, bottom = 1;             // the lips' middle heights; equal: a closed mouth
  // The flags matter only for an open mouth. A round mouth is an ellipse that ignores the corner
  // heights and counts as open whatever its height; gritted takes precedence over teeth, and a
  // tongue is painted over either.
  bool teeth = false, tongue = false, round = false, gritted = false;
};

// Draws one mouth in the style's width and lip colour. A closed mouth is a line, with lips for
// some styles; an open one is built up from the lip band, the dark inside, then teeth and tongue
// clipped to the opening. The face layer below has no mouth, so nothing has to be hidden first.
void Mouth(cairo_t* cr, int f5, bool female, const MouthShape& m) {
  const int style = f5 % 4;
  const double w = kMouthHalfWidth[style] * m.width, y = kMouthY;
  const Rgb lip = kLips[female ? 0 : 1][style];
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Runs from the left corner to the right one and starts a new subpath. The curves that close a
  // lip or an opening must therefore come back from right to left and end at the left corner.
  auto topEdge = [&] {
    cairo_move_to(cr, 37 - w, y + m.cornerL);
    cairo_curve_to(cr, 37 - w * 0.4, y + m.top, 37 + w * 0.4, y + m.top, 37 + w, y + m.cornerR);
  };
  auto openPath = [&] {
    if (m.round) {
      Ellipse(cr, 37, y + (m.top + m.bottom) / 2, w, (m.bottom - m.top) / 2);
      return;
    }
    topEdge();
    cairo_curve_to(cr, 37 + w * 0.4, y + m.bottom, 37 - w * 0.4, y + m.bottom, 37 - w, y + m.cornerL);
    cairo_close_path(cr);
  };
  // A gap under 0.6 units would leave no room for an inside, so the mouth is drawn as a line. The
  // resting mouth with top and bottom both at 1.1 is closed; cheer mouth 1, from 0.3 to 3.2, is
  // open by 2.9.
  const bool closed = !m.round && m.bottom - m.top < 0.6;
  if (closed) {
    if (female || style == 3) {
      // Lips: a filled lens about the line, the lower lip fuller.
      topEdge();
      cairo_curve_to(cr, 37 + w * 0.4, y + m.top + 2.6, 37 - w * 0.4, y + m.top + 2.6, 37 - w, y + m.cornerL);
      cairo_close_path(cr);
      cairo_save(cr);
      // The upper lip is added to the same path 0.9 higher, so a single outlined fill paints both
      // lips. The shift is undone before that fill, and the points already placed keep their
      // position.
      cairo_translate(cr, 0, -0.9);
      topEdge();
      cairo_curve_to(cr, 37 + w * 0.4, y + m.top - 0.6, 37 - w * 0.4, y + m.top - 0.6, 37 - w, y + m.cornerL);
      cairo_close_path(cr);
      cairo_restore(cr);
      OutlinedFill(cr, female ? lip : Lighter(lip, 0.25), 0.45);
    }
    topEdge();
    Stroke(cr, kLine, female ? 0.9 : 1.25);
  } else {
    openPath();
    if (female) {
      cairo_save(cr);
      SetColour(cr, lip);
      // Stroked before the inside is filled, so only the outer half of the width, 1.1 units,
      // remains as the lip.
      cairo_set_line_width(cr, 2.2);
      cairo_stroke_preserve(cr);
      cairo_restore(cr);
    } else {
      cairo_save(cr);
      SetColour(cr, kLine);
      cairo_set_line_width(cr, 2.0);
      cairo_stroke_preserve(cr);
      cairo_restore(cr);
    }
    Fill(cr, kMouthInside);
    cairo_save(cr);
    // The fill used up the path, so it is built again as a clip. The teeth and tongue below are
    // rough shapes larger than the opening and rely on this clip for their edges.
    openPath();
    cairo_clip(cr);
    // Starts a unit above the highest point of the upper edge, which in a smile is a corner. Cheer
    // mouth 1 has corners at -1.7, so topY is 50.5 - 1.7 - 1 = 47.8.
    const double h = m.bottom - m.top, topY = y + std::min({m.top, m.cornerL, m.cornerR}) - 1;
    if (m.gritted) {
      cairo_rectangle(cr, 37 - w - 1, topY, 2 * w + 2, h + 6);
      Fill(cr, kTeeth);
      cairo_move_to(cr, 37 - w, y + (m.top + m.bottom) / 2 + 0.4);
      cairo_line_to(cr, 37 + w, y + (m.top + m.bottom) / 2 + 0.4);
      // Steps of 0.5 are exact in binary, so the loop draws exactly three gaps between teeth:
      // left, middle and right.
      for (double x = -0.5; x <= 0.5; x += 0.5) {
        cairo_move_to(cr, 37 + x * w, y + m.top);
        cairo_line_to(cr, 37 + x * w, y + m.bottom + 1);
      }
      Stroke(cr, Hex(0xb8b0a8), 0.6);
    } else if (m.teeth) {
      // The teeth end below the upper lip's height by 38% of the opening, at most 2 units. For
      // cheer mouth 1 that is 2.9 * 0.38 = 1.1, so the band ends at about y 51.9.
      cairo_rectangle(cr, 37 - w - 1, topY, 2 * w + 2, (y + m.top) - topY + std::min(2.0, h * 0.38));
      Fill(cr, kTeeth);
    }
    if (m.tongue) {
      // Centred near the lower lip, so the clip leaves just the upper part of the ellipse visible,
      // rising from the bottom of the mouth.
      Ellipse(cr, 37 + w * 0.1, y + m.bottom + 0.2, w * 0.55, std::max(1.2, h * 0.42));
      Fill(cr, kTongue);
    }
    cairo_restore(cr);
    openPath();
    if (female) {
      SetColour(cr, Darker(lip, 0.3));
      cairo_set_line_width(cr, 0.5);
      cairo_stroke(cr);
    } else {
      // Drops the path just rebuilt, which men do not outline; otherwise it would join the next
      // shape drawn.
      cairo_new_path(cr);
    }
  }
  cairo_restore(cr);
}

// Here cl and cr are the left and right corner heights; cr is not the cairo context it names
// elsewhere. Negative corners with a larger top give a smile, corners below the top a frown.
MouthShape MouthOf(double width, double cl, double cr, double top, double bottom, bool teeth = false,
                   bool tongue = false) {
  MouthShape m;
  m.width = width, m.cornerL = cl, m.cornerR = cr, m.top = top, m.bottom = bottom, m.teeth = teeth,
  m.tongue = tongue;
  return m;
}
MouthShape RoundSpec(double width, double top, double bottom, bool tongue = false) {
  MouthShape m = MouthOf(width, 0, 0, top, bottom, false, tongue);
  m.round = true;
  return m;
}

// Takes 0 for the smile and 1 for a narrower, slightly uneven mouth.
MouthShape RestMouth(int v) {
  return v == 0 ? MouthOf(1, -1.5, -1.5, 1.1, 1.1) : MouthOf(0.8, -0.5, -0.7, 0.6, 0.6);
}
// Takes 0 to 10. This count, like the 4 talk, 8 dismay and 5 wind-up mouths, is the divisor
// AvatarLayerOf uses to split ids, so adding a case means moving the id ranges after it.
MouthShape CheerMouth(int c) {
  switch (c) {
    case 0: return MouthOf(1, -1.7, -1.7, 1.3, 1.3);
    case 1: return MouthOf(1, -1.7, -1.7, 0.3, 3.2, true);
    case 2: return MouthOf(1.05, -1.9, -1.9, -0.1, 4.6, true, true);
    case 3: return MouthOf(1.1, -2.1, -2.1, -0.6, 6.2, true, true);
    case 4: return MouthOf(1.15, -2.5, -2.5, -1.0, 6.8, true, true);
    case 5: return MouthOf(1.05, -1.9, -1.9, -0.4, 5.4, true, true);
    case 6: return RoundSpec(0.55, -1.6, 4.6, true);
    case 7: return RoundSpec(0.68, -2.2, 5.6, true);
    case 8: return MouthOf(1.15, -2.3, -2.3, -0.4, 3.4, true);
    case 9: return RoundSpec(0.3, 0.2, 2.4);             // a whistle
    default: return MouthOf(0.9, -0.1, -2.5, 0.6, 0.6);  // a sly grin
  }
}
MouthShape TalkMouth(int c) {
  switch (c) {
    case 0: return MouthOf(0.85, -0.8, -0.8, 0.2, 2.5);
    case 1: return MouthOf(0.95, -1.0, -1.0, -0.4, 4.3, false, true);
    case 2: return MouthOf(1.1, -1.9, -1.9, -0.2, 3.0, true);
    default: return RoundSpec(0.42, -1.0, 3.6);
  }
}
MouthShape DismayMouth(int c) {
  switch (c) {
    case 0: return MouthOf(0.9, 0.4, 0.4, 0.2, 0.2);
    case 1: return MouthOf(0.95, 1.7, 1.7, -0.5, -0.5);
    case 2: return MouthOf(1.1, 1.5, 1.5, -1.0, 2.7, true);
    case 3: return RoundSpec(0.6, -2.4, 5.0, true);
    case 4: return MouthOf(0.8, 1.7, 1.7, -0.6, 1.5);
    case 5: return MouthOf(1.25, 1.3, 1.3, -1.2, 2.9, true);
    case 6: return MouthOf(1.0, 2.1, 2.1, -1.5, 4.5, false, true);
    default: return MouthOf(0.95, 1.9, 1.9, -0.6, -0.6);
  }
}
// Takes the wind-up frame 0 to 4. Gritted teeth have no parameter in MouthOf, so frame 1 sets that
// flag afterwards.
MouthShape WindMouth(int k) {
  switch (k) {
    case 0: return MouthOf(0.75, 0.2, 0.2, 0, 0);
    case 1: {
      MouthShape m = MouthOf(1.05, -0.6, -0.6, -0.9, 2.3);
      m.gritted = true;
      return m;
    }
    case 2: return MouthOf(0.8, -0.4, -0.4, -1.2, 3.8, false, true);
    case 3: return RoundSpec(0.45, -1.5, 3.6, true);
    default: return MouthOf(1, -1.7, -1.7, 1.3, 1.3);
  }
}

// ---- Glasses: clear lenses (the eye frames show through), frames outside the eye patch.

void GlassesDrawing(cairo_t* cr, int f6, bool female) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Only builds the rim's path, which is stroked and never filled, so the eyes beneath stay
  // visible. The round rim has radius 6.1 and, with its dark edge, a stroke 2.0 wide, so its inner
  // side is at 5.1, just outside the 4.7 by 4.9 patch.
  auto lens = [&](double cx) {
    const double cy = kEyeY;
    switch (f6) {
      case 0: cairo_new_sub_path(cr), cairo_arc(cr, cx, cy, 6.1, 0, 2 * M_PI); break;
      case 1: RoundRect(cr, cx - 6.4, cy - 5.9, 12.8, 11.4, 2.6); break;
      case 2:
        if (female) {  // cat-eye: swept up at the outer corners
          const int side = cx < 37 ? -1 : 1;
          cairo_move_to(cr, cx - side * 5.6, cy - 4.6);
          cairo_curve_to(cr, cx - side * 1, cy - 6.6, cx + side * 5, cy - 7.6, cx + side * 7.4, cy - 7.2);
          cairo_curve_to(cr, cx + side * 7.2, cy + 2, cx + side * 4, cy + 6.4, cx, cy + 6.2);
          cairo_curve_to(cr, cx - side * 4.8, cy + 6.2, cx - side * 6.6, cy + 1, cx - side * 5.6, cy - 4.6);
          cairo_close_path(cr);
        } else {
          RoundRect(cr, cx - 6.5, cy - 5.8, 13, 11.4, 4.2);
        }
        break;
      default: Ellipse(cr, cx, cy, 6.7, 5.9); break;
    }
  };
  const Rgb kFrame[4] = {Hex(0xc9a227), kInk, female ? Hex(0xd8263e) : Hex(0x5a3a22), Hex(0x2f80ed)};
  const double kWidth[4] = {1.0, 2.0, 1.7, 1.8};
  const Rgb frame = kFrame[f6];
  // Temples towards the ears and the bridge.
  cairo_move_to(cr, kEyeL - 6.2, kEyeY - 1.5);
  // The temples stop at x 20.8 and 53.2, just inside the head's sides at 20.5 and 53.5, so they
  // seem to pass behind the ears without sticking out.
  cairo_line_to(cr, 20.8, kEyeY - 2.4);
  cairo_move_to(cr, kEyeR + 6.2, kEyeY - 1.5);
  cairo_line_to(cr, 53.2, kEyeY - 2.4);
  cairo_move_to(cr, kEyeL + 5.6, kEyeY - 1.6);
  cairo_curve_to(cr, 35.5, kEyeY - 3.2, 38.5, kEyeY - 3.2, kEyeR - 5.6, kEyeY - 1.6);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, kWidth[f6] + 1.0);
  // The wider dark stroke goes first and the frame colour on the same path second, which leaves
  // 0.5 units of dark edge on each side.
  cairo_stroke_preserve(cr);
  Stroke(cr, frame, kWidth[f6]);
  for (double cx : {kEyeL, kEyeR}) {
    lens(cx);
    SetColour(cr, f6 == 1 ? kInk : kLine);
    cairo_set_line_width(cr, kWidth[f6] + (f6 == 1 ? 0 : 1.0));
    cairo_stroke_preserve(cr);
    // Frame 1 is ink already and a dark edge would not show on it, so it gets a thinner grey line
    // inside the ink: 2.0 - 0.9 = 1.1 wide.
    Stroke(cr, f6 == 1 ? Hex(0x3a3a44) : frame, f6 == 1 ? kWidth[f6] - 0.9 : kWidth[f6]);
    if (f6 == 2 && !female) {  // browline: a heavy top bar
      cairo_move_to(cr, cx - 6.3, kEyeY - 4.4);
      cairo_curve_to(cr, cx - 3, kEyeY - 6.4, cx + 3, kEyeY - 6.4, cx + 6.3, kEyeY - 4.4);
      Stroke(cr, kLine, 2.4);
    }
    // A glint in the lens corner, outside the eye patch.
    cairo_move_to(cr, cx - 4.4, kEyeY - 2.2);
    cairo_line_to(cr, cx - 2.6, kEyeY - 4.0);
    Stroke(cr, kWhite, 0.9);
  }
  cairo_restore(cr);
}

// ---- Hair: a silhouette with the face cut out below the fringe.

struct HairStyle {
  // Adds the hair's whole outline to the path and paints nothing, since HairDrawing uses it for
  // filling and for clipping alike.
  void (*silhouette)(cairo_t*);
  // Must begin with a move and end on the right without closing, because HairDrawing continues it
  // around the bottom of the picture. Both ends lie outside the head's sides at 20.5 and 53.5, so
  // the line crosses the whole face.
  void (*fringe)(cairo_t*);  // an open path from the left of the head to its right
  bool neckGap;              // long hair: the part below the chin falls behind the neck
  // Details drawn over the hair in its own colour or a fixed one, clipped to the silhouette; may
  // be null.
  void (*extra)(cairo_t*, Rgb colour);
};

void Circles(cairo_t* cr, double cx, double cy, double rx, double ry, double r, double from, double to,
             int n) {
  // Places n + 1 circles along an arc of the ellipse, both ends included; the men's curls put 13
  // of them 0.12 pi apart over the top of the head. The circles and the ellipse run in the same
  // direction, so their overlaps fill solid and cover the outlines inside the mass.
  for (int i = 0; i <= n; ++i) {
    const double a = from + (to - from) * i / n;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + rx * std::cos(a), cy + ry * std::sin(a), r, 0, 2 * M_PI);
  }
  Ellipse(cr, cx, cy, rx, ry);
}

// Men.
void MShortSil(cairo_t* cr) { Ellipse(cr, 37, 33.6, 18.0, 16.4); }
void MShortFringe(cairo_t* cr) {
  cairo_move_to(cr, 17.5, 41.5);
  cairo_curve_to(cr, 19.5, 30, 28, 24.5, 37, 26);
  cairo_curve_to(cr, 46, 24.5, 53.5, 29, 56.5, 41.5);
}
void MPartSil(cairo_t* cr) {
  Ellipse(cr, 37, 33.4, 18.3, 16.4);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 32, 20.5, 9.5, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 42.5, 20, 8.2, 0, 2 * M_PI);
}
void MPartFringe(cairo_t* cr) {
  cairo_move_to(cr, 17.5, 41.5);
  cairo_curve_to(cr, 18.5, 26, 31, 31, 36, 27.5);
  cairo_curve_to(cr, 42, 23.5, 52, 25.5, 56.5, 41.5);
}
void MPartExtra(cairo_t* cr, Rgb c) {
  cairo_move_to(cr, 27.5, 16.5);
  cairo_curve_to(cr, 24, 20, 22.5, 24, 22.5, 28);
  Stroke(cr, Darker(c, 0.35), 0.9);
}
void MSpikySil(cairo_t* cr) {
  const double cx = 37, cy = 35;
  cairo_move_to(cr, 19.2, 42);
  const int n = 9;
  // Nineteen points go over the crown from left to right; the even ones lie at radius 17.2 and the
  // odd ones at 22.5, which gives nine spikes.
  for (int i = 0; i <= 2 * n; ++i) {
    const double a = M_PI + M_PI * i / (2 * n);
    const double r = (i % 2) ? 22.5 : 17.2;
    cairo_line_to(cr, cx + r * std::cos(a) * 1.02, cy + r * std::sin(a));
  }
  cairo_line_to(cr, 54.8, 42);
  cairo_close_path(cr);
}
void MSpikyFringe(cairo_t* cr) {
  static constexpr double kPts[][2] = {{17.5, 41}, {21, 31},   {25, 33},   {28.5, 27.5},
                                       {32.5, 31}, {37, 26.5}, {41.5, 31}, {45.5, 27.5},
                                       {49, 32.5}, {53, 31},   {56.5, 41}};
  cairo_move_to(cr, kPts[0][0], kPts[0][1]);
  for (const auto& p : kPts) cairo_line_to(cr, p[0], p[1]);
}
void MCurlySil(cairo_t* cr) { Circles(cr, 37, 30.5, 19.5, 15.5, 6.0, M_PI * 0.78, M_PI * 2.22, 12); }
void CurlyFringe(cairo_t* cr, double y, double x0, double x1) {
  cairo_move_to(cr, x0 - 0.5, 44);
  cairo_line_to(cr, x0, y + 2);
  const int n = 6;
  // Six scallops share the width, 38 / 6 = 6.3 units each for men. Their lower ends alternate
  // between y + 0.4 and y + 1.6, so the curls do not hang in a straight row.
  for (int i = 0; i < n; ++i) {
    const double a = x0 + (x1 - x0) * i / n, b = x0 + (x1 - x0) * (i + 1) / n;
    cairo_curve_to(cr, a + 0.5, y + 4.2, b - 0.5, y + 4.2, b, y + 0.6 * ((i % 2) ? 1 : -1) + 1);
  }
  cairo_line_to(cr, x1 + 0.5, 44);
}
void MCurlyFringe(cairo_t* cr) { CurlyFringe(cr, 24.5, 18, 56); }
void CurlsExtra(cairo_t* cr, Rgb c) {
  static constexpr double kAt[][2] = {{27, 19}, {37, 16.5}, {47, 19},  {22, 27},
                                      {52, 27}, {32, 23},   {42, 22.5}};
  for (const auto& p : kAt) {
    cairo_arc(cr, p[0], p[1], 2.0, M_PI * 0.9, M_PI * 2.2);
    Stroke(cr, Darker(c, 0.3), 0.8);
  }
}
void MLongSil(cairo_t* cr) {
  cairo_move_to(cr, 15.5, 67);
  cairo_curve_to(cr, 12, 44, 14, 15.5, 37, 15.5);
  cairo_curve_to(cr, 60, 15.5, 62, 44, 58.5, 67);
  cairo_curve_to(cr, 54, 69, 50, 66, 48, 63);
  cairo_line_to(cr, 26, 63);
  cairo_curve_to(cr, 24, 66, 20, 69, 15.5, 67);
  cairo_close_path(cr);
}
void MLongFringe(cairo_t* cr) {
  cairo_move_to(cr, 17, 50);
  cairo_curve_to(cr, 19, 33, 32, 31, 37, 22.5);
  cairo_curve_to(cr, 42, 31, 55, 33, 57, 50);
}
void PartLine(cairo_t* cr, Rgb c) {
  cairo_move_to(cr, 37, 16.5);
  cairo_line_to(cr, 37, 22);
  Stroke(cr, Darker(c, 0.35), 0.9);
}

// Women.
void FBobSil(cairo_t* cr) {
  cairo_move_to(cr, 16.5, 57);
  cairo_curve_to(cr, 12.5, 36, 16, 16, 37, 16);
  cairo_curve_to(cr, 58, 16, 61.5, 36, 57.5, 57);
  cairo_curve_to(cr, 53, 59.5, 48, 58, 46, 55);
  cairo_line_to(cr, 28, 55);
  cairo_curve_to(cr, 26, 58, 21, 59.5, 16.5, 57);
  cairo_close_path(cr);
}
void FBobFringe(cairo_t* cr) {
  cairo_move_to(cr, 17, 46);
  cairo_line_to(cr, 20, 31.5);
  cairo_curve_to(cr, 28, 29.5, 46, 29.5, 54, 31.5);
  cairo_line_to(cr, 57, 46);
}
void FLongSil(cairo_t* cr) {
  cairo_move_to(cr, 16.5, 77);
  cairo_curve_to(cr, 12.5, 48, 14, 15, 37, 15);
  cairo_curve_to(cr, 60, 15, 61.5, 48, 57.5, 77);
  cairo_curve_to(cr, 55, 79, 51, 78, 49, 75);
  cairo_line_to(cr, 25, 75);
  cairo_curve_to(cr, 23, 78, 19, 79, 16.5, 77);
  cairo_close_path(cr);
}
void FLongFringe(cairo_t* cr) {
  cairo_move_to(cr, 17, 52);
  cairo_curve_to(cr, 17, 30, 25, 25, 43, 24.5);
  cairo_curve_to(cr, 50, 28, 55, 34, 57, 52);
}
void FLongExtra(cairo_t* cr, Rgb c) {
  for (double x : {18.5, 55.5}) {
    cairo_move_to(cr, x, 54);
    cairo_curve_to(cr, x + (x < 37 ? -1 : 1), 62, x, 68, x + (x < 37 ? 1 : -1), 74);
    Stroke(cr, Darker(c, 0.28), 0.8);
  }
}
void FTailSil(cairo_t* cr) {
  Ellipse(cr, 37, 33.6, 18.2, 16.6);
  // The tail overlaps the cap where it starts and hangs to the right of the head, so cutting out
  // the face leaves it whole.
  cairo_move_to(cr, 49, 21);
  cairo_curve_to(cr, 60, 20, 68, 32, 66, 50);
  cairo_curve_to(cr, 65, 58, 61, 64, 57, 66);
  cairo_curve_to(cr, 60, 56, 60, 42, 54, 30);
  cairo_close_path(cr);
}
void FTailFringe(cairo_t* cr) {
  cairo_move_to(cr, 17.5, 42);
  cairo_curve_to(cr, 19.5, 27, 30, 22.5, 42, 25.5);
  cairo_curve_to(cr, 48, 27, 53.5, 31, 56.5, 42);
}
void FTailExtra(cairo_t* cr, Rgb) {
  // The band keeps its yellow for every hair colour, which is why the colour parameter has no
  // name.
  Ellipse(cr, 53.6, 23.8, 2.2, 3.0);
  OutlinedFill(cr, Hex(0xf5c542), 0.5);
}
void FCurlySil(cairo_t* cr) { Circles(cr, 37, 38, 21.5, 22.5, 6.2, M_PI * 0.62, M_PI * 2.38, 14); }
void FCurlyFringe(cairo_t* cr) { CurlyFringe(cr, 25.5, 18.5, 55.5); }
void FCurlyExtra(cairo_t* cr, Rgb c) {
  CurlsExtra(cr, c);
  for (const auto& p :
       {std::pair{18.0, 50.0}, std::pair{56.0, 50.0}, std::pair{16.5, 40.0}, std::pair{57.5, 40.0}}) {
    cairo_arc(cr, p.first, p.second, 2.0, M_PI * 0.9, M_PI * 2.2);
    Stroke(cr, Darker(c, 0.3), 0.8);
  }
}
void FBunSil(cairo_t* cr) {
  Ellipse(cr, 37, 34, 17.8, 16.4);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 37, 13.5, 7.6, 0, 2 * M_PI);
}
void FBunFringe(cairo_t* cr) {
  cairo_move_to(cr, 18.5, 42);
  cairo_curve_to(cr, 19.5, 29, 28, 23, 37, 23.5);
  cairo_curve_to(cr, 46, 23, 54.5, 29, 55.5, 42);
}
void FBunExtra(cairo_t* cr, Rgb c) {
  cairo_move_to(cr, 32, 13);
  cairo_curve_to(cr, 34, 9, 40, 9, 42, 13);
  Stroke(cr, Darker(c, 0.3), 0.8);
  // The bun's circle reaches down to y 21.1 and the cap begins at 17.6; the band at 20.3 lies
  // across that join.
  Ellipse(cr, 37, 20.3, 5.2, 1.7);
  OutlinedFill(cr, Hex(0xe84393), 0.5);
}

// The rows are in the order of f3, 0 to 4, as decoded from the id; swapping two rows changes which
// style an id shows.
const HairStyle kMen[5] = {{MShortSil, MShortFringe, false, nullptr},
                           {MPartSil, MPartFringe, false, MPartExtra},
                           {MSpikySil, MSpikyFringe, false, nullptr},
                           {MCurlySil, MCurlyFringe, false, CurlsExtra},
                           {MLongSil, MLongFringe, true, PartLine}};
const HairStyle kWomen[5] = {{FBobSil, FBobFringe, true, PartLine},
                             {FLongSil, FLongFringe, true, FLongExtra},
                             {FTailSil, FTailFringe, false, FTailExtra},
                             {FCurlySil, FCurlyFringe, true, FCurlyExtra},
                             {FBunSil, FBunFringe, false, FBunExtra}};

void HairDrawing(cairo_t* cr, int f3, int f2, bool male) {
  const HairStyle& s = (male ? kMen : kWomen)[f3];
  // A near-black hardly changes when darkened by 22%, so colour 0 is darkened by 40% to keep its
  // shaded edge visible.
  const Rgb c = kHairColour[f2], shade = Darker(c, f2 == 0 ? 0.4 : 0.22);
  // Extends the fringe line down and around the lower part of the grid into a closed region. It is
  // everything under the fringe, used first to clear the face and later to limit the outline.
  auto below = [&] {
    s.fringe(cr);
    cairo_line_to(cr, 72, 60);
    cairo_line_to(cr, 72, 110);
    cairo_line_to(cr, 2, 110);
    cairo_line_to(cr, 2, 60);
    cairo_close_path(cr);
  };
  // The hair is composed on a layer of its own, because the clearing below wipes whatever is on
  // the surface it draws to. Without the group it would also erase anything already painted on the
  // picture.
  cairo_push_group(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  ShadedShape(
      cr, [&] { s.silhouette(cr); }, c, shade, 2.6);
  // A highlight on the crown, towards the light.
  cairo_save(cr);
  s.silhouette(cr);
  cairo_clip(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_arc(cr, 33, 31, 12.5, M_PI * 1.2, M_PI * 1.5);
  Stroke(cr, Lighter(c, f2 == 0 ? 0.25 : 0.38), 1.6);
  if (s.extra) s.extra(cr, c);
  cairo_restore(cr);
  // The face: the head below the fringe (and the neck, under long hair) shows through.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_save(cr);
  // What gets cleared is the overlap of the head and the region below the fringe, so hair beside
  // the head and above the fringe stays.
  HeadPath(cr);
  cairo_clip(cr);
  below();
  cairo_fill(cr);
  cairo_restore(cr);
  // Long hair would cover the throat, so a strip from x 28.5 to 45.5, widening downwards, is
  // cleared too. This runs after the head clip is restored but still under the clearing operator.
  if (s.neckGap) {
    cairo_move_to(cr, 28.5, 50);
    cairo_line_to(cr, 45.5, 50);
    cairo_line_to(cr, 46.5, 110);
    cairo_line_to(cr, 27.5, 110);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // Outlines where the hair meets the face: the fringe, and the head's edge below it.
  cairo_save(cr);
  // Everything from here to the restore stays inside the silhouette, so no outline appears on bare
  // skin where a short style has no hair.
  s.silhouette(cr);
  cairo_clip(cr);
  cairo_save(cr);
  HeadPath(cr);
  cairo_clip(cr);
  s.fringe(cr);
  Stroke(cr, kLine, kOutline);
  cairo_restore(cr);
  // The fringe's outline needed the head as its clip; that is gone again, and the head's edge is
  // now drawn only below the fringe, since above it the hair runs across the edge unbroken.
  below();
  cairo_clip(cr);
  HeadPath(cr);
  Stroke(cr, kLine, kOutline);
  if (s.neckGap) {
    // The strands' inner edges start at y 57, just under the chin at 56.5, and follow the sides of
    // the gap cleared above.
    cairo_move_to(cr, 28.5, 57);
    cairo_line_to(cr, 27.5, 110);
    cairo_move_to(cr, 45.5, 57);
    cairo_line_to(cr, 46.5, 110);
    Stroke(cr, kLine, kOutline);
  }
  cairo_restore(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

// ---- Body: clothes, neck, head skin, ears, arms by pose.

struct Arm {
  double sx, sy, ex, ey, hx, hy;  // shoulder, elbow, hand
  bool open;                      // an open hand (else a fist)
};

// Draws an arm as thick lines with round ends, then the hand. The dark line is 8.6 wide and the
// coloured ones 6.3, which leaves (8.6 - 6.3) / 2 = 1.15 units on each side, the same as kOutline.
void ArmDrawing(cairo_t* cr, const Arm& a, Rgb sleeve, Rgb skin, bool bareForearm) {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  auto path = [&] {
    cairo_move_to(cr, a.sx, a.sy);
    cairo_line_to(cr, a.ex, a.ey);
    cairo_line_to(cr, a.hx, a.hy);
  };
  path();
  Stroke(cr, kLine, 8.6);
  cairo_move_to(cr, a.ex, a.ey);
  cairo_line_to(cr, a.hx, a.hy);
  Stroke(cr, bareForearm ? skin : sleeve, 6.3);
  // The upper arm comes after the forearm, so at the elbow the sleeve's round end lies over the
  // bare skin.
  cairo_move_to(cr, a.sx, a.sy);
  cairo_line_to(cr, a.ex, a.ey);
  Stroke(cr, sleeve, 6.3);
  if (bareForearm) {  // the sleeve's hem
    // The hem crosses the sleeve at right angles, 80% of the way from shoulder to elbow. The
    // division by len needs shoulder and elbow to be different points, as they are in the tables
    // below.
    const double dx = a.ex - a.sx, dy = a.ey - a.sy, len = std::hypot(dx, dy);
    const double mx = a.sx + dx * 0.8, my = a.sy + dy * 0.8, nx = -dy / len, ny = dx / len;
    cairo_move_to(cr, mx + nx * 3.3, my + ny * 3.3);
    cairo_line_to(cr, mx - nx * 3.3, my - ny * 3.3);
    Stroke(cr, Darker(sleeve, 0.3), 1.0);
  }
  // The hand.
  const double ang = std::atan2(a.hy - a.ey, a.hx - a.ex);
  // The hand is drawn with x pointing along the forearm, so one drawing serves every pose. In the
  // cheer the elbow (65, 62) and hand (65, 45) give an angle of -pi/2, and the fist points
  // straight up.
  cairo_save(cr);
  cairo_translate(cr, a.hx, a.hy);
  cairo_rotate(cr, ang);
  if (a.open) {
    RoundRect(cr, -2.5, -3.6, 8.2, 7.2, 3.0);
    OutlinedFill(cr, skin, 0.7);
    for (double y : {-1.2, 1.2}) {
      cairo_move_to(cr, 3.4, y);
      cairo_line_to(cr, 5.2, y);
    }
    Stroke(cr, Darker(skin, 0.3), 0.6);
    Ellipse(cr, 0.8, -3.8, 2.2, 1.3);  // the thumb
    OutlinedFill(cr, skin, 0.6);
  } else {
    Ellipse(cr, 1.2, 0, 4.1, 3.8);
    OutlinedFill(cr, skin, 0.7);
    cairo_move_to(cr, 3.2, -1.6);
    cairo_line_to(cr, 3.2, 1.6);
    Stroke(cr, Darker(skin, 0.3), 0.6);
  }
  cairo_restore(cr);
  cairo_restore(cr);
}

void TorsoPath(cairo_t* cr) {
  // The lower edge is at 104, past the grid's 102, so the body runs off the picture without an
  // outline along its bottom.
  cairo_move_to(cr, 12.5, 104);
  cairo_curve_to(cr, 11.5, 84, 13, 71, 24, 66.5);
  cairo_curve_to(cr, 29, 64.5, 33, 63.5, 37, 63.5);
  cairo_curve_to(cr, 41, 63.5, 45, 64.5, 50, 66.5);
  cairo_curve_to(cr, 61, 71, 62.5, 84, 61.5, 104);
  cairo_close_path(cr);
}

// The torso, the neck and the head's skin; `k` is the wind-up frame (-1 otherwise).
void TorsoAndHead(cairo_t* cr, int f1, bool male, int k) {
  // f1 picks the skin and, with the gender, the clothes. The neck is painted first, then the torso
  // over its lower end and the head over its upper end; another order would show the neck's
  // outline across the collar or chin.
  const Rgb cloth = kClothes[male ? 1 : 0][f1], skin = kSkin[f1], skinShade = kSkinShade[f1];
  cairo_save(cr);
  ApplyLean(cr, k);
  // Neck.
  RoundRect(cr, 31.5, 48, 11, 19, 3);
  OutlinedFill(cr, skin);
  cairo_rectangle(cr, 31.5, 52, 11, 4.5);
  Fill(cr, skinShade);
  ShadedShape(
      cr, [&] { TorsoPath(cr); }, cloth, Darker(cloth, 0.25), 3.0);
  if (male) {
    // An open collar: a V of skin and two white collar points.
    cairo_move_to(cr, 31.5, 64);
    cairo_line_to(cr, 37, 72);
    cairo_line_to(cr, 42.5, 64);
    cairo_close_path(cr);
    OutlinedFill(cr, skin, 0.6);
    for (int side = -1; side <= 1; side += 2) {
      cairo_move_to(cr, 37 + side * 6.5, 63);
      cairo_line_to(cr, 37 + side * 0.8, 72.5);
      cairo_line_to(cr, 37 + side * 9.5, 69.5);
      cairo_close_path(cr);
      OutlinedFill(cr, kWhite, 0.6);
    }
  } else {
    // A scoop neckline.
    cairo_move_to(cr, 29.5, 64.5);
    cairo_curve_to(cr, 31, 71.5, 43, 71.5, 44.5, 64.5);
    cairo_close_path(cr);
    OutlinedFill(cr, skin, 0.6);
    cairo_move_to(cr, 29.5, 64.5);
    cairo_curve_to(cr, 31, 71.5, 43, 71.5, 44.5, 64.5);
    Stroke(cr, Lighter(cloth, 0.45), 1.1);
  }
  // The contestant's badge: a gold star on a white tag.
  RoundRect(cr, 42.5, 78, 10, 6.5, 1.5);
  OutlinedFill(cr, kWhite, 0.5);
  StarPath(cr, 47.5, 81.3, 2.6, 1.1, 0);
  Fill(cr, kGold);
  cairo_restore(cr);

  // The head has a transform of its own, since it tilts in addition to the lean that the torso
  // has.
  cairo_save(cr);
  ApplyHead(cr, k);
  // Ears, then the head, shaded away from the light.
  for (int side = -1; side <= 1; side += 2) {
    // The ears are centred almost on the head's edge and drawn before it, so the head covers their
    // inner halves.
    Ellipse(cr, 37 + side * 16.4, 41, 3.3, 4.3);
    OutlinedFill(cr, skin);
    cairo_arc(cr, 37 + side * 16.6, 41, 1.7, M_PI * 0.6, M_PI * 1.4);
    if (side > 0) {
      // The arc added above opens towards the right, which suits the left ear; for the right ear
      // it is thrown away and a mirrored one built.
      cairo_new_path(cr);
      cairo_arc(cr, 37 + side * 16.4, 41, 1.7, -M_PI * 0.4, M_PI * 0.4);
    }
    Stroke(cr, skinShade, 0.9);
  }
  ShadedShape(
      cr, [&] { HeadPath(cr); }, skin, skinShade, 2.0);
  cairo_restore(cr);
}

// Arms by pose: 0 rest, 1 a wave, 2 the cheer (fists up), 3 a clap, 4 dismay (hands up).
void PoseArms(cairo_t* cr, int f1, bool male, int pose) {
  // The sleeves are 8% darker than the torso, so an arm still stands out where it crosses the
  // chest, as in the clap.
  const Rgb cloth = Darker(kClothes[male ? 1 : 0][f1], 0.08), skin = kSkin[f1];
  const bool bare = !male;
  static const Arm kArms[5][2] = {
      {{19, 71, 15, 86, 16, 99, false}, {55, 71, 59, 86, 58, 99, false}},
      {{19, 71, 15, 86, 16, 99, false}, {55, 71, 65, 66, 64, 50, true}},
      {{19, 71, 9, 62, 9, 45, false}, {55, 71, 65, 62, 65, 45, false}},
      {{19, 71, 15, 89, 33, 82, true}, {55, 71, 59, 89, 41, 82, true}},
      {{19, 71, 8, 80, 14.5, 53, true}, {55, 71, 66, 80, 59.5, 53, true}},
  };
  // The pose must be 0 to 4, which the remainder by 5 in AvatarLayerOf ensures. LayerDrawing calls
  // this after the head is painted, so raised hands lie over the face.
  for (const Arm& a : kArms[pose]) ArmDrawing(cr, a, cloth, skin, bare);
}

// The wind-up: the other arm rests on the hip; the spinning arm (a layer of its own) reaches
// up, grabs high, pulls down, follows through and comes back.
void WindOtherArm(cairo_t* cr, int f1, bool male, int k) {
  cairo_save(cr);
  // The same lean as the torso's keeps the shoulder attached in each frame.
  ApplyLean(cr, k);
  ArmDrawing(cr, {19, 71, 10, 84, 20, 94, false}, Darker(kClothes[male ? 1 : 0][f1], 0.08), kSkin[f1], !male);
  cairo_restore(cr);
}
void WindArm(cairo_t* cr, int f1, bool male, int k) {
  // One entry per frame; the hand goes from y 46 up to 36, down through 60 to 96, and ends low at
  // 98. The hand is open in frame 0 and a fist from the grab onwards.
  static const Arm kSwing[5] = {
      {55, 71, 66, 62, 62, 46, true},  {55, 71, 66, 55, 60, 36, false}, {55, 71, 67, 75, 66, 60, false},
      {55, 71, 63, 88, 52, 96, false}, {55, 71, 62, 86, 62, 98, false},
  };
  cairo_save(cr);
  ApplyLean(cr, k);
  ArmDrawing(cr, kSwing[k], Darker(kClothes[male ? 1 : 0][f1], 0.08), kSkin[f1], !male);
  cairo_restore(cr);
}

// ---- Ids.

// Offsets inside a gender's ranges.
constexpr int kStill = 0;  // faces 0-59, bodies 60-74, hair 75-124, glasses 125-128, rest
                           // mouths 129-152, cheer mouths 153-284, cheer eyes 285-335, talk
                           // mouths 336-383, talk eyes 384-395
constexpr int kStillMale = 810, kStillFemale = 1206;
// In this block the women come first, while the still and dismay blocks start with the men. The
// blocks join without gaps: 1602 + 660 = 2262 and 2262 + 660 = 2922, where the dismay ids begin.
constexpr int kWindMale = 2262, kWindFemale = 1602;      // faces 0-299, bodies 300-314, glasses
                                                         // 315-334, mouths 335-394, arms 395-409,
                                                         // hair 410-659
constexpr int kDismayMale = 2922, kDismayFemale = 3042;  // mouths 0-95, eyes 96-119

// Only the bodies, arms and eye frames have f1 decoded from their id. The other kinds do not know
// the skin beneath them, which is why they fall to the outline colour.
Rgb MatteOf(const AvatarLayer& l) {
  switch (l.kind) {
    case AvatarLayer::Body:
    case AvatarLayer::WindBody:
    case AvatarLayer::WindArm: return pal::kNavy;
    case AvatarLayer::CheerEyes:
    case AvatarLayer::TalkEyes:
    case AvatarLayer::DismayEyes: return kSkin[l.f1];
    default: return kLine;
  }
}

// Each kind reads only the fields that AvatarLayerOf sets for it. For the wind-up kinds value is
// the frame; the other kinds are drawn upright and never call ApplyHead.
void LayerDrawing(cairo_t* cr, const AvatarLayer& l) {
  const bool female = !l.male;
  const int k = l.value;
  switch (l.kind) {
    case AvatarLayer::Body:
      TorsoAndHead(cr, l.f1, l.male, -1);
      PoseArms(cr, l.f1, l.male, l.value);
      break;
    case AvatarLayer::Face:
      Cheeks(cr, l.f5);
      Brows(cr, l.f4, female, 0);
      Nose(cr, l.f4);
      FaceMarks(cr, l.f5, female);
      Eyes(cr, EyeState{}, EyeState{}, female);
      break;
    case AvatarLayer::Hair: HairDrawing(cr, l.f3, l.f2, l.male); break;
    case AvatarLayer::Glasses: GlassesDrawing(cr, l.f6, female); break;
    case AvatarLayer::RestMouth: Mouth(cr, l.f5, female, RestMouth(l.value)); break;
    case AvatarLayer::CheerMouth: Mouth(cr, l.f5, female, CheerMouth(l.value)); break;
    case AvatarLayer::TalkMouth: Mouth(cr, l.f5, female, TalkMouth(l.value)); break;
    case AvatarLayer::DismayMouth: Mouth(cr, l.f5, female, DismayMouth(l.value)); break;
    case AvatarLayer::CheerEyes:
      EyeFrame(cr, l.f1, CheerEye(l.value, -1), CheerEye(l.value, 1), female);
      break;
    case AvatarLayer::TalkEyes: EyeFrame(cr, l.f1, TalkEye(l.value), TalkEye(l.value), female); break;
    case AvatarLayer::DismayEyes: EyeFrame(cr, l.f1, DismayEye(l.value), DismayEye(l.value), female); break;
    case AvatarLayer::WindBody:
      TorsoAndHead(cr, l.f1, l.male, k);
      WindOtherArm(cr, l.f1, l.male, k);
      break;
    case AvatarLayer::WindArm: WindArm(cr, l.f1, l.male, k); break;
    case AvatarLayer::WindFace:
      // The transform stays in force to the end of the layer, so all parts of the face move
      // together. The same holds for the hair, mouth and glasses cases below.
      ApplyHead(cr, k);
      Cheeks(cr, l.f5);
      // The brows frown in frames 0 to 2, up to the pull, and relax in 3 and 4.
      Brows(cr, l.f4, female, k <= 2 ? 1.3 : 0);
      Nose(cr, l.f4);
      FaceMarks(cr, l.f5, female);
      Eyes(cr, WindEye(k), WindEye(k), female);
      break;
    case AvatarLayer::WindHair:
      ApplyHead(cr, k);
      HairDrawing(cr, l.f3, l.f2, l.male);
      break;
    case AvatarLayer::WindMouth:
      ApplyHead(cr, k);
      Mouth(cr, l.f5, female, WindMouth(k));
      break;
    case AvatarLayer::WindGlasses:
      ApplyHead(cr, k);
      GlassesDrawing(cr, l.f6, female);
      break;
  }
}

}  // namespace

// Turns a blob id into the layer's kind and features by taking its offset in a gender's block
// apart, like digits of mixed size. Returns false for an id outside the avatar ranges and then
// leaves *out as it was.
bool AvatarLayerOf(uint16_t id, AvatarLayer* out) {
  AvatarLayer l;
  if (id >= kStillMale && id < kWindFemale) {
    l.male = id < kStillFemale;
    const int r = id - (l.male ? kStillMale : kStillFemale) + kStill;
    if (r < 60) {
      // For example id 847 is a man's with r = 37, so f5 = 7 and f4 = 2: the brows and nose are
      // the fast digit.
      l.kind = AvatarLayer::Face, l.f5 = r / 5, l.f4 = r % 5;
    } else if (r < 75) {
      l.kind = AvatarLayer::Body, l.f1 = (r - 60) / 5, l.value = (r - 60) % 5;
    } else if (r < 125) {
      l.kind = AvatarLayer::Hair, l.f3 = (r - 75) / 10, l.f2 = (r - 75) % 10;
    } else if (r < 129) {
      l.kind = AvatarLayer::Glasses, l.f6 = r - 125;
    } else if (r < 153) {
      l.kind = AvatarLayer::RestMouth, l.f5 = (r - 129) / 2, l.value = (r - 129) % 2;
    } else if (r < 285) {
      l.kind = AvatarLayer::CheerMouth, l.f5 = (r - 153) / 11, l.value = (r - 153) % 11;
    } else if (r < 336) {
      l.kind = AvatarLayer::CheerEyes, l.f1 = (r - 285) / 17, l.value = (r - 285) % 17;
    } else if (r < 384) {
      l.kind = AvatarLayer::TalkMouth, l.f5 = (r - 336) / 4, l.value = (r - 336) % 4;
    } else {
      l.kind = AvatarLayer::TalkEyes, l.f1 = (r - 384) / 4, l.value = (r - 384) % 4;
    }
  } else if (id >= kWindFemale && id < kDismayMale) {
    l.male = id >= kWindMale;
    const int r = id - (l.male ? kWindMale : kWindFemale);
    if (r < 300) {
      // The frame is the fastest digit, then f4, then f5: r = 137 gives f5 = 5, f4 = 27 % 5 = 2
      // and frame 2.
      l.kind = AvatarLayer::WindFace, l.f5 = r / 25, l.f4 = (r / 5) % 5, l.value = r % 5;
    } else if (r < 315) {
      // The frame can be taken from r itself, without subtracting the start, because each range in
      // this block begins at a multiple of 5. A range moved off such a multiple would shift its
      // frames.
      l.kind = AvatarLayer::WindBody, l.f1 = (r - 300) / 5, l.value = r % 5;
    } else if (r < 335) {
      l.kind = AvatarLayer::WindGlasses, l.f6 = (r - 315) / 5, l.value = r % 5;
    } else if (r < 395) {
      l.kind = AvatarLayer::WindMouth, l.f5 = (r - 335) / 5, l.value = r % 5;
    } else if (r < 410) {
      l.kind = AvatarLayer::WindArm, l.f1 = (r - 395) / 5, l.value = r % 5;
    } else {
      const int v = (r - 410) / 5;
      // v counts style and colour together, ten colours to a style: r = 533 gives v = 24, so style
      // 2, colour 4 and frame 3.
      l.kind = AvatarLayer::WindHair, l.f2 = v % 10, l.f3 = v / 10, l.value = r % 5;
    }
  } else if (id >= kDismayMale && id <= kAvatarLastBlob) {
    l.male = id < kDismayFemale;
    const int r = id - (l.male ? kDismayMale : kDismayFemale);
    if (r < 96)
      l.kind = AvatarLayer::DismayMouth, l.f5 = r / 8, l.value = r % 8;
    else
      l.kind = AvatarLayer::DismayEyes, l.f1 = (r - 96) / 8, l.value = (r - 96) % 8;
  } else {
    return false;
  }
  *out = l;
  return true;
}

bool DrawAvatarBlob(const QVFLayoutTable& layout, uint16_t id, RgbaImage* out) {
  AvatarLayer l;
  if (!AvatarLayerOf(id, &l)) return false;
  // Every layer gets the same size from the layout, whatever it shows, so the gadget can stack
  // them without offsets.
  const int w = layout.entries[15], h = layout.entries[14];
  Picture p(w, h);
  cairo_t* cr = p.cr();
  // A contestant stands behind the score panel: the avatar is drawn over the panel, so nothing
  // of it lies below the top of the panel's money box (panel y 161 plus its money row 159, the
  // avatar standing at y 3), which stays readable.
  const int standsTo = layout.entries[161] + layout.entries[159] - layout.entries[3];
  // The cut is made only when the line falls inside the picture. It is set in pixels before the
  // scaling below, so all layers end at the same row.
  if (standsTo > 0 && standsTo < h) {
    cairo_rectangle(cr, 0, 0, w, standsTo);
    cairo_clip(cr);
  }
  // The smaller ratio keeps the proportions, and the spare space is split evenly. A picture of 148
  // x 153 gives min(2, 1.5) = 1.5, so the grid is 111 wide and starts 18.5 pixels in.
  const double s = std::min(w / kGridW, h / kGridH);
  cairo_translate(cr, (w - kGridW * s) / 2, (h - kGridH * s) / 2);
  cairo_scale(cr, s, s);
  LayerDrawing(cr, l);
  *out = p.finish(MatteOf(l));
  return true;
}

// Draws the alcove halves and the small arrow buttons. Returns false without touching *out for
// other ids.
bool DrawAvatarFormBlob(const QVFLayoutTable& layout, uint16_t id, RgbaImage* out) {
  if (id == 3308 || id == 3309) {
    // A spotlit alcove behind the avatar being edited, drawn whole and cut in two halves.
    // Drawn in design units, exactly entry 0 by twice entry 1 pixels.
    const double scale = ModeScale(layout);
    // The layout holds pixels while the drawing below uses design units that Picture scales up
    // again, hence the division.
    const double w = layout.entries[0] / scale, half = layout.entries[1] / scale;
    Picture p(w, 2 * half, scale);
    cairo_t* cr = p.cr();
    const double r = w / 6.0;
    RoundRect(cr, 1, 1, w - 2, 2 * half - 2, r);
    // Past the outer circle the gradient keeps its last colour, so the alcove's far corners are
    // plain navy.
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2.0, half * 0.7, 2, w / 2.0, half * 0.8, half * 1.3);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.42, 0.32, 0.78);
    cairo_pattern_add_color_stop_rgb(g, 0.55, 0.22, 0.12, 0.44);
    cairo_pattern_add_color_stop_rgb(g, 1, pal::kNavy.r, pal::kNavy.g, pal::kNavy.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // Drops this function's own reference; the context holds another for as long as the pattern is
    // its source. The preserved path is then stroked as the gold border.
    cairo_pattern_destroy(g);
    SetColour(cr, pal::kGold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The floor the contestant stands on.
    cairo_save(cr);
    RoundRect(cr, 2, 2, w - 4, 2 * half - 4, r);
    cairo_clip(cr);
    // The floor's centre is 8 units above the bottom with a half height of 8, so it just touches
    // the lower edge; the clip trims it at the rounded corners.
    Ellipse(cr, w / 2.0, 2 * half - 8, w * 0.42, 8);
    SetColour(cr, Hex(0x4c3a8c));
    cairo_fill(cr);
    cairo_restore(cr);
    RoundRect(cr, 2.5, 2.5, w - 5, 2 * half - 5, r - 1);
    SetColour(cr, pal::kGoldShade);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    *out = p.finishPart(0, id == 3308 ? 0 : half, w, half, pal::kPanel);
    return true;
  }
  if (id == 500 || id == 501 || id == 503 || id == 504) {
    // 500 and 501 point up, 503 and 504 down; the second of each pair is the pressed state, with a
    // darker box and the arrow moved by half a unit.
    const bool up = id < 502, pressed = id == 501 || id == 504;
    const int size = 12;
    Picture p{double(size), double(size), ModeScale(layout)};
    cairo_t* cr = p.cr();
    RaisedBox(cr, 0.5, 0.5, size - 1, size - 1, 2, pressed ? Hex(0x8a8f9c) : Hex(0xd8dce6), Hex(0x3a3f4c));
    const double cx = size / 2.0 + (pressed ? 0.5 : 0), cy = size / 2.0 + (pressed ? 0.5 : 0);
    cairo_move_to(cr, cx - 3.2, cy + (up ? 1.6 : -1.6));
    cairo_line_to(cr, cx + 3.2, cy + (up ? 1.6 : -1.6));
    cairo_line_to(cr, cx, cy + (up ? -2 : 2));
    cairo_close_path(cr);
    SetColour(cr, kInk);
    cairo_fill(cr);
    *out = p.finish(pal::kWhite);
    return true;
  }
  return false;
}

}  // namespace vzart
