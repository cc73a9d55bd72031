// The form cores: how big the client area is, where the frame, title bar and client lie, how
// frame, title bar, title and background are drawn, and the pens the frame takes itself.
// CQVFFormCoreStandard is a dialog framed by eight tiled pieces; CQVFFormCoreIForm fills the
// screen under a title bar with up to two title buttons. A piece of size 0 (absent or not
// loaded) is never repeated and never rounds a size.
#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"

namespace {
// Both far edges count as inside: with x 0 and w 10, x = 10 still hits. A rect of all zeros
// therefore contains the point (0, 0), which is why handlePen also tests present before it presses
// a button.
bool Inside(const QVRect& r, int32_t x, int32_t y) {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}
// size rounded up to whole steps; a step of 0 leaves it.
int32_t RoundUp(int32_t size, int32_t step) { return step > 0 ? (size + step - 1) / step * step : size; }
}  // namespace

// The core keeps no geometry of the form itself: setSize and layout write straight into the form's
// rects, and drawFrame reads them back. m_form is dereferenced without a null check, so a core
// needs a live form.
CQVFFormCore::CQVFFormCore(CQVFForm* form) : CQVFObject(form), m_form(form) {}
CQVFFormCore::~CQVFFormCore() = default;

// ---------------------------------------------------------------------------------------------
// Standard core.

void CQVFFormCoreStandard::setSize(uint16_t widthIndex, uint16_t heightIndex) {
  m_form->m_clientRect.w = QVFLayout(widthIndex);
  // With automatic height the form starts at height 0 and heightIndex is ignored.
  m_form->m_clientRect.h = m_form->m_autoHeight ? int16_t(0) : QVFLayout(heightIndex);
}

// Works from the client size outwards to frame and form, then places the client again inside the
// result. Without graphics no piece can be measured, and all rects keep their old values.
void CQVFFormCoreStandard::layout() {
  CQVFForm& f = *m_form;
  CQVFGraphics* g = f.m_graphics;
  if (!g) return;
  auto W = [g](uint16_t id) { return int32_t(g->blobWidth(id)); };
  auto H = [g](uint16_t id) { return int32_t(g->blobHeight(id)); };
  const int32_t cw = f.m_clientRect.w, ch = f.m_clientRect.h;
  // A client wider than the screen gets a negative x and overhangs both sides equally: 320 - 400
  // gives -40. In the framed branch this position is replaced further down.
  f.m_clientRect.x = int16_t((g->screenWidth() - cw) / 2);
  f.m_clientRect.y = int16_t((g->screenHeight() - ch) / 2);
  const uint16_t* p = f.m_framePieces;
  if (p[0] == 0xFFFF) {
    f.m_formRect = f.m_clientRect;
    if (f.m_title) {
      // The form grows upwards by the title height while the client stays put: client y 50 and h
      // 100 with a title of 12 give form y 38 and h 112.
      const int32_t h = H(f.m_titleFont);
      f.m_formRect.y = int16_t(f.m_formRect.y - h);
      f.m_formRect.h = int16_t(f.m_formRect.h + h);
    }
    f.m_frameRect = f.m_formRect;
    // Without a frame the client stays under the title the form grew by.
  } else {
    QVRect& form = f.m_formRect;
    QVRect& frame = f.m_frameRect;
    // The width is rounded to whole top tiles so that drawFrame's last tile ends exactly at the
    // right corner. A client of 200 with tiles of 16 gives 208, and corners of 10 make the form
    // 228 wide.
    const int32_t fw = RoundUp(cw, W(p[1]));
    form.w = int16_t(fw + W(p[0]) + W(p[2]));
    frame.w = int16_t(fw);
    frame.x = int16_t(form.x + (form.w - fw) / 2);
    int32_t fh = RoundUp(ch, H(p[3]));
    int32_t formH = fh + H(p[4]) + H(p[0]);
    frame.y = int16_t(form.y + H(p[0]));
    if (f.m_titleBarPieces[0] != 0xFFFF && H(f.m_titleBarPieces[0]) > H(p[0])) {
      // A title bar taller than the top left corner needs more height, again in whole side tiles:
      // bar 30, corner 12 and tile 8 turn the missing 18 into 24. Frame and form grow by the same
      // amount, so the corner rows keep their heights.
      const int32_t grow = RoundUp(H(f.m_titleBarPieces[0]) - H(p[0]), H(p[7]));
      fh += grow;
      formH += grow;
    }
    frame.h = int16_t(fh);
    form.h = int16_t(formH);
    // The slack from rounding is split evenly around the client: in a form of 228, a client of 200
    // starts 14 in, which is the corner of 10 plus 4.
    f.m_clientRect.x = int16_t(form.x + (form.w - cw) / 2);
    f.m_clientRect.y = int16_t(frame.y + (frame.h - ch) / 2);
  }
  // Only the corner is known here. measureTitle sets w, h and x but leaves y alone, so it relies
  // on a y that has already been set.
  f.m_titleRect = QVRect{f.m_formRect.x, f.m_formRect.y, 0, 0};
  // Gadgets are anchored after the rects above are written; called earlier, this would work with
  // the previous layout's client.
  f.anchorGadgets();
  f.moveBy(0, 0, true);
}

void CQVFFormCoreStandard::measureTitle() {
  CQVFForm& f = *m_form;
  CQVFGraphics* g = f.m_graphics;
  if (!f.m_title || !g) return;
  auto W = [g](uint16_t id) { return int32_t(g->blobWidth(id)); };
  auto H = [g](uint16_t id) { return int32_t(g->blobHeight(id)); };
  // Without a font manager the text counts as 0 by 0, and only the pieces below can give the title
  // a size.
  int32_t tw = f.m_fonts ? f.m_fonts->textWidth(f.m_title, f.m_titleFont, CQVFFontManager::kAllChars) : 0;
  int32_t th = f.m_fonts ? f.m_fonts->fontHeight(f.m_titleFont) : 0;
  if (f.m_framePieces[0] != 0xFFFF) {
    if (th < H(f.m_framePieces[0])) th = H(f.m_framePieces[0]);
    const uint16_t* tb = f.m_titleBarPieces;
    if (tb[0] != 0xFFFF) {
      const int32_t lw = W(tb[0]);
      // Counts how many left-piece widths cover the text: text 50 with pieces of 16 needs 4, so
      // the bar is 16 + 64 plus the right piece.
      int32_t n = lw < 1 ? 1 : (tw + lw - 1) / lw;
      if (n * lw < tw) ++n;
      tw = lw + n * lw + W(tb[2]);
      if (th < H(tb[0])) th = H(tb[0]);
    }
  }
  f.m_titleRect.w = int16_t(tw);
  f.m_titleRect.h = int16_t(th);
  // Centred on the client, so the client rect must be final before this runs. A title wider than
  // the client sticks out on both sides.
  f.m_titleRect.x = int16_t(f.m_clientRect.x + (f.m_clientRect.w - tw) / 2);
}

// Paints back to front: background fill, the form's background hook, frame pieces, title bar, then
// title text. Changing the order would let a later layer cover an earlier one.
void CQVFFormCoreStandard::drawFrame() {
  CQVFForm& f = *m_form;
  CQVFGraphics* g = f.m_graphics;
  if (!g) return;
  auto W = [g](uint16_t id) { return int32_t(g->blobWidth(id)); };
  auto H = [g](uint16_t id) { return int32_t(g->blobHeight(id)); };
  // Only the fill depends on alpha and dirtiness; the hook after it runs on every call that has
  // graphics.
  if (f.m_backgroundAlpha > 0 && g->isDirty(f.m_frameRect))
    QVFFillDirtyPart(g, f.m_frameRect, f.m_backgroundAlpha, f.m_backgroundColour);
  (void)f.onDrawBackground();

  // The pieces run clockwise from the top left corner: 0, 2, 4 and 6 are the corners, 1, 3, 5 and
  // 7 the top, right, bottom and left edges.
  const uint16_t* p = f.m_framePieces;
  const QVRect& r = f.m_formRect;
  if (p[0] != 0xFFFF && f.m_frameAlpha > 0) {
    // The left corner's width serves as the thickness of all four bands. One dirty band is enough
    // to redraw the whole frame.
    const int32_t t = W(p[0]);
    const bool dirty =
        g->isDirty(r.x, r.y, r.w, int16_t(t)) || g->isDirty(r.x, int16_t(r.y + r.h - t), r.w, int16_t(t)) ||
        g->isDirty(r.x, r.y, int16_t(t), r.h) || g->isDirty(int16_t(r.x + r.w - t), r.y, int16_t(t), r.h);
    if (dirty) {
      const uint8_t a = f.m_frameAlpha;
      const int32_t left = r.x, top = r.y, right = r.x + r.w, bottom = r.y + r.h;
      const int32_t rightEdge = right - W(p[2]), bottomEdge = bottom - H(p[4]);
      g->drawBlob(p[0], int16_t(left), int16_t(top), 0, a);
      g->drawBlob(p[6], int16_t(left), int16_t(bottom - H(p[6])), 0, a);
      g->drawBlob(p[2], int16_t(rightEdge), int16_t(top), 0, a);
      g->drawBlob(p[4], int16_t(right - W(p[4])), int16_t(bottomEdge), 0, a);
      // Top and bottom tiles share the top tile's step, so p[5] has to be as wide as p[1] to leave
      // no gaps. A step of 0 would never end the loop.
      if (const int32_t step = W(p[1]); step > 0)
        for (int32_t x = left + W(p[0]); x < rightEdge; x += step) {
          g->drawBlob(p[1], int16_t(x), int16_t(top), 0, a);
          g->drawBlob(p[5], int16_t(x), int16_t(bottom - H(p[5])), 0, a);
        }
      if (const int32_t step = H(p[3]); step > 0)
        for (int32_t y = top + H(p[0]); y < bottomEdge; y += step) {
          g->drawBlob(p[7], int16_t(left), int16_t(y), 0, a);
          g->drawBlob(p[3], int16_t(right - W(p[3])), int16_t(y), 0, a);
        }
    }
  }

  const QVRect& tr = f.m_titleRect;
  // This test covers the text as well: a title bar alpha of 0 hides the title whatever
  // m_titleAlpha says.
  if (f.m_title && f.m_titleBarAlpha >= 1 && g->isDirty(tr)) {
    const uint16_t* tb = f.m_titleBarPieces;
    if (tb[0] != 0xFFFF) {
      const int32_t rightPiece = tr.x + tr.w - W(tb[2]);
      g->drawBlob(tb[0], tr.x, tr.y, 0, f.m_titleBarAlpha);
      if (const int32_t step = W(tb[1]); step > 0)
        for (int32_t x = tr.x + W(tb[0]); x < rightPiece; x += step)
          g->drawBlob(tb[1], int16_t(x), tr.y, 0, f.m_titleBarAlpha);
      // Drawn last, so it covers a middle tile that runs past rightPiece.
      g->drawBlob(tb[2], int16_t(rightPiece), tr.y, 0, f.m_titleBarAlpha);
    }
    if (f.m_titleAlpha > 0 && f.m_fonts) {
      const int32_t lh = f.m_fonts->fontHeight(f.m_titleFont);
      f.m_fonts->drawText(f.m_title, tr.x, int16_t(tr.y + (tr.h - lh) / 2), tr.w, 1, f.m_titleFont,
                          f.m_titleAlpha);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Full-screen core.

CQVFFormCoreIForm::~CQVFFormCoreIForm() {
  // The labels are allocated with new[] in layoutTitleButton and belong to this core.
  for (TitleButton& b : m_buttons) delete[] b.label;
}

void CQVFFormCoreIForm::setSize(uint16_t, uint16_t) {
  CQVFGraphics* g = m_form->m_graphics;
  m_form->m_clientRect.w = g ? int16_t(g->screenWidth()) : int16_t(0);
  m_form->m_clientRect.h = g ? int16_t(g->screenHeight()) : int16_t(0);
}

int32_t CQVFFormCoreIForm::readExtra(QVByteReader block) {
  // A short block is refused before anything changes, so the previous buttons and labels survive.
  if (block.size() < kBlockSize) return QVSTATUS_NODATA;
  for (TitleButton& b : m_buttons) {
    // The label has to be freed before the reset below, which overwrites the only pointer to it.
    delete[] b.label;
    b = TitleButton{};
  }
  m_titlePiece = block.u16beAt(0);
  m_titleAlpha = block.u8At(2);
  m_backgroundPiece = block.u16beAt(3);
  for (int i = 0; i < 2; ++i) {
    // Each button takes 20 bytes after the 5 shared ones: the first starts at 5, the second at 25,
    // and the last piece id ends at byte 44.
    const size_t o = 5 + 20 * size_t(i);
    TitleButton& b = m_buttons[i];
    b.present = block.u8At(o) == 1 ? 1 : 0;
    b.command = block.u16beAt(o + 1);
    b.labelId = block.u16beAt(o + 3);
    b.font = block.u16beAt(o + 5);
    b.alpha = block.u8At(o + 7);
    // Pieces 0 to 2 are left, middle and right in the normal state, 3 to 5 the same for the
    // pressed state.
    for (int k = 0; k < 6; ++k) b.pieces[k] = block.u16beAt(o + 8 + 2 * size_t(k));
  }
  return block.ok() ? int32_t(kBlockSize) : int32_t(QVSTATUS_NODATA);
}

void CQVFFormCoreIForm::layout() {
  CQVFForm& f = *m_form;
  CQVFGraphics* g = f.m_graphics;
  if (!g) return;
  f.m_titleRect = QVRect{0, 0, 0, 0};
  f.m_clientRect = QVRect{0, 0, int16_t(g->screenWidth()), int16_t(g->screenHeight())};
  f.m_formRect = f.m_clientRect;
  f.m_frameRect = f.m_clientRect;
  if (f.m_title) {
    int32_t h = g->blobHeight(f.m_titleFont);
    if (m_titlePiece != 0xFFFF && g->blobHeight(m_titlePiece) > h) h = g->blobHeight(m_titlePiece);
    // Client and frame give up the title strip while the form keeps the whole screen: 240 high
    // with a title of 20 leaves y 20 and h 220.
    for (QVRect* r : {&f.m_clientRect, &f.m_frameRect}) {
      r->y = int16_t(r->y + h);
      r->h = int16_t(r->h - h);
    }
    f.m_titleRect.w = f.m_clientRect.w;
    f.m_titleRect.h = int16_t(h);
  }
  f.anchorGadgets();
  // Buttons are placed against m_titleRect, so its width and height must be set before these
  // calls.
  layoutTitleButton(m_buttons[0], false);
  layoutTitleButton(m_buttons[1], true);
  f.moveBy(0, 0, true);
}

void CQVFFormCoreIForm::layoutTitleButton(TitleButton& b, bool right) {
  CQVFForm& f = *m_form;
  CQVFGraphics* g = f.m_graphics;
  // Rect and label are cleared before the early return, so an absent button keeps nothing from an
  // earlier layout and a repeated layout does not leak the label.
  b.rect = QVRect{0, 0, 0, 0};
  delete[] b.label;
  b.label = nullptr;
  if (!b.present || !g) return;
  int32_t w = 0, h = 0, labelW = 0;
  if (b.font != 0xFFFF && b.labelId != 0xFFFF && f.m_resources) {
    const uint16_t n = f.m_resources->getStringLength(b.labelId);
    if (n) {
      b.label = new (std::nothrow) WCHAR[size_t(n) + 1];
      // If the allocation failed, the label stays null and the button is measured like one without
      // text.
      if (b.label) f.m_resources->getString(b.labelId, b.label, uint16_t(n + 1));
    }
    if (f.m_fonts) {
      h = f.m_fonts->fontHeight(b.font);
      if (b.label) w = labelW = f.m_fonts->textWidth(b.label, b.font, CQVFFontManager::kAllChars);
    }
  }
  const uint16_t left = b.pieces[0], middle = b.pieces[1], rightPiece = b.pieces[2];
  if (left != 0xFFFF) {
    const int32_t lw = g->blobWidth(left);
    if (!b.label) {
      w = lw;
    } else if (middle != 0xFFFF) {
      const int32_t mw = g->blobWidth(middle);
      // The middle is rounded up to whole tiles: a label of 50 with tiles of 8 takes 56, and end
      // pieces of 6 make the button 68 wide.
      const int32_t covered = mw > 0 ? (labelW + mw - 1) / mw * mw : labelW;
      w = lw + covered + g->blobWidth(rightPiece);
    } else {
      w = lw;
    }
    if (h < g->blobHeight(left)) h = g->blobHeight(left);
  }
  const QVRect& t = f.m_titleRect;
  b.rect.w = int16_t(w);
  b.rect.h = int16_t(h);
  b.rect.x = right ? int16_t(t.w - w - f.m_gadgetPadding) : int16_t(t.x + f.m_gadgetPadding);
  b.rect.y = int16_t(t.y + (t.h - h) / 2);
}

void CQVFFormCoreIForm::drawFrame() {
  CQVFForm& f = *m_form;
  CQVFGraphics* g = f.m_graphics;
  if (!g) return;
  const QVRect& t = f.m_titleRect;
  // The strip is redrawn as a whole, buttons included. A changed button therefore shows only once
  // the title rect is marked dirty, as handlePen does.
  if (g->isDirty(t)) {
    if (m_titlePiece != 0xFFFF && m_titleAlpha >= 1)
      if (const int32_t step = g->blobWidth(m_titlePiece); step > 0)
        for (int32_t x = t.x; x < t.x + t.w; x += step)
          g->drawBlob(m_titlePiece, int16_t(x), t.y, 0, m_titleAlpha);
    if (f.m_title && f.m_titleAlpha >= 1 && f.m_fonts) {
      const int32_t lh = f.m_fonts->fontHeight(f.m_titleFont);
      f.m_fonts->drawText(f.m_title, t.x, int16_t(t.y + (t.h - lh) / 2), t.w, 1, f.m_titleFont,
                          f.m_titleAlpha);
    }
    drawTitleButton(m_buttons[0]);
    drawTitleButton(m_buttons[1]);
  }
  const QVRect& fr = f.m_frameRect;
  if (f.m_backgroundAlpha >= 1 && g->isDirty(fr)) {
    if (m_backgroundPiece == 0xFFFF) {
      QVFFillDirtyPart(g, fr, f.m_backgroundAlpha, f.m_backgroundColour);
    } else {
      const int32_t pw = g->blobWidth(m_backgroundPiece), ph = g->blobHeight(m_backgroundPiece);
      // Both sizes must be positive, or the tile loops would never advance.
      if (pw > 0 && ph > 0)
        for (int32_t y = fr.y; y < fr.y + fr.h; y += ph) {
          if (!g->isDirty(fr.x, int16_t(y), fr.w, int16_t(ph))) continue;
          // Only the tiles that meet a dirty cell: one changed gadget redraws a few tiles, not a row.
          for (int32_t x = fr.x; x < fr.x + fr.w; x += pw)
            if (g->isDirty(int16_t(x), int16_t(y), int16_t(pw), int16_t(ph)))
              g->drawBlob(m_backgroundPiece, int16_t(x), int16_t(y), 0, f.m_backgroundAlpha);
        }
    }
    (void)f.onDrawBackground();
  }
}

void CQVFFormCoreIForm::drawTitleButton(const TitleButton& b) {
  CQVFForm& f = *m_form;
  CQVFGraphics* g = f.m_graphics;
  if (!b.present || b.alpha < 1 || !g->isDirty(b.rect)) return;
  // Without a pressed left piece the normal set stays in use. The rect was measured from the
  // normal pieces, so the pressed ones are drawn into that same space.
  const uint16_t* pieces = b.pressed && b.pieces[3] != 0xFFFF ? b.pieces + 3 : b.pieces;
  const bool hasLabel = b.label && b.label[0];
  const int32_t lw = g->blobWidth(pieces[0]), rw = g->blobWidth(pieces[2]);
  if (pieces[0] != 0xFFFF) {
    g->drawBlob(pieces[0], b.rect.x, b.rect.y, 0, b.alpha);
    if (hasLabel && pieces[2] != 0xFFFF) {
      const int32_t rightX = b.rect.x + b.rect.w - rw;
      if (const int32_t step = g->blobWidth(pieces[1]); step > 0 && pieces[1] != 0xFFFF)
        for (int32_t x = b.rect.x + lw; x < rightX; x += step)
          g->drawBlob(pieces[1], int16_t(x), b.rect.y, 0, b.alpha);
      g->drawBlob(pieces[2], int16_t(rightX), b.rect.y, 0, b.alpha);
    }
  }
  if (hasLabel && pieces[2] != 0xFFFF && f.m_fonts) {
    int32_t x = b.rect.x, w = b.rect.w;
    // Trims the text box so that its centre matches that of the middle part. With left 10, right 6
    // and width 68 the box runs from 4 to 68, centre 36, like the middle from 10 to 62.
    if (rw < lw) {
      x += lw - rw;
      w -= lw - rw;
    } else if (rw > lw) {
      w -= rw - lw;
    }
    const int32_t lh = f.m_fonts->fontHeight(b.font);
    f.m_fonts->drawText(b.label, int16_t(x), int16_t(b.rect.y + (b.rect.h - lh) / 2), w, 1, b.font, b.alpha);
  }
}

QVStatus CQVFFormCoreIForm::handlePen(uint32_t type, int16_t x, int16_t y) {
  CQVFForm& f = *m_form;
  const bool anyPressed = m_buttons[0].pressed || m_buttons[1].pressed;
  // While a button is pressed, pens outside the title are taken too; otherwise sliding off or
  // releasing elsewhere would leave it pressed.
  if (!anyPressed && !Inside(f.m_titleRect, x, y)) return QVSTATUS_NOTHANDLED;
  auto redrawTitle = [&f] {
    if (f.m_graphics) f.m_graphics->markDirty(f.m_titleRect);
  };
  if (type == QVFPEN_UP) {
    for (TitleButton& b : m_buttons) {
      if (!b.pressed) continue;
      // Released and marked for redraw before onControl, so the form's handler already sees the
      // button up.
      b.pressed = 0;
      redrawTitle();
      // A release outside the button is still handled but sends no command.
      if (Inside(b.rect, x, y)) {
        CQVFControlEvent event;
        event.id = b.command;
        event.code = QVFCONTROL_BUTTON;
        (void)f.onControl(event);
      }
      return QVSTATUS_HANDLED;
    }
    return QVSTATUS_NOTHANDLED;
  }
  if (type == QVFPEN_DOWN) {
    for (TitleButton& b : m_buttons)
      if (b.present && Inside(b.rect, x, y)) {
        b.pressed = 1;
        redrawTitle();
        return QVSTATUS_HANDLED;
      }
    return QVSTATUS_NOTHANDLED;
  }
  if (type == QVFPEN_MOVE) {
    for (TitleButton& b : m_buttons) {
      if (!b.pressed) continue;
      if (!Inside(b.rect, x, y)) {
        // Sliding off cancels the press for good: moving back does not press again, and the later
        // release finds no pressed button and sends nothing.
        b.pressed = 0;
        redrawTitle();
      }
      return QVSTATUS_HANDLED;
    }
  }
  return QVSTATUS_NOTHANDLED;
}
