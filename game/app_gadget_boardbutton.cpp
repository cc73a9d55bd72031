// The board button: sizing from its caption or focus image, and the caption drawn as board
// tiles (a white cell per character, the board's letter images, other characters in the
// board's font).
#include "game/app_gadget_boardbutton.h"

#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"

namespace {
constexpr const char* kSource = "app_gadget_boardbutton";
// Layout entries of the tiles: the cell's height and width, the step between cells, the
// letter's offset in the cell, the first cell's offset in the button.
constexpr int kCellHeight = 172, kCellWidth = 173, kCellStep = 189, kLetterY = 190, kFirstY = 191,
              kFirstX = 192;
constexpr uint16_t kBoardFont = 150;
constexpr uint16_t kLetterImageOffset = 85;  // 'A' + 85 = 150, the board's letter A
}  // namespace

CAppGadgetBoardButton::CAppGadgetBoardButton() { setName(kTypeName); }

const char* CAppGadgetBoardButton::sourceFile() const { return kSource; }

int32_t CAppGadgetBoardButton::tilesWidth() const {
  int32_t cells = 0;
  for (const WCHAR* c = m_text; c && *c; ++c) ++cells;
  if (cells == 0) return 0;
  return 2 * QVFLayout(kFirstX) + (cells - 1) * QVFLayout(kCellStep) + QVFLayout(kCellWidth);
}

void CAppGadgetBoardButton::updateBounds() {
  int32_t w = 0, h = 0;
  measure(&w, &h);
  if (m_minWidth != kNone && m_minWidth > w) w = m_minWidth;
  w += 2 * m_padding;
  h += 2 * m_padding;
  place(w, h);
}

void CAppGadgetBoardButton::draw(const QVRect& screen, uint8_t) {
  if (!m_graphics || !m_graphics->isDirty(screen)) return;
  if (m_text && m_text[0]) {
    const int16_t cellW = QVFLayout(kCellWidth), cellH = QVFLayout(kCellHeight);
    const uint16_t white = CQVFGraphics::makeColour(255, 255, 255);
    int32_t x = screen.x + QVFLayout(kFirstX);
    const int32_t y = screen.y + QVFLayout(kFirstY);
    const int16_t letterY = int16_t(y + QVFLayout(kLetterY));
    for (const WCHAR* c = m_text; *c; ++c) {
      if (*c != u' ') {
        m_graphics->fillRect(int16_t(x), int16_t(y), cellW, cellH, 0, 255, white);
        if (*c >= u'A' && *c <= u'Z') {
          const uint16_t image = uint16_t(*c + kLetterImageOffset);
          const int32_t iw = m_graphics->blobWidth(image);
          m_graphics->drawBlob(image, int16_t(x + (cellW - iw) / 2), letterY, 0, 255);
        } else if (m_fonts) {
          const WCHAR one[2] = {*c, 0};
          m_fonts->drawText(one, int16_t(x), letterY, cellW, 1, kBoardFont, 255);
        }
      }
      x += QVFLayout(kCellStep);
    }
  }
  if (m_focused && m_images[0] != kNone) m_graphics->drawBlob(m_images[0], screen.x, screen.y, 0, 255);
}

void CAppGadgetBoardButton::drawFocus(const QVRect&, uint8_t) {}

CQVFObject* AppCreateGadgetBoardButton() { return new (std::nothrow) CAppGadgetBoardButton; }
