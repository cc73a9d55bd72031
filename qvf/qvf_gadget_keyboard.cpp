// CQVFGadgetKeyboard: the key table and the cell grid, drawing of every key in its look with
// its glyph, cursor movement, shift and caps lock, and typing into the top form.
//
// A key is typed through the form handler from inside the gadget handler's pen or key walk,
// and the form that takes it may remove this keyboard (or its whole form's gadgets) from its
// hooks. The handler keeps removed gadgets alive until its outermost walk ends, so the
// keyboard may look at its own fields after the key has been handed on.
#include "qvf/qvf_gadget_keyboard.h"

#include <algorithm>
#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"

namespace {
constexpr const char* kSource = ".\\qvf_gadget_keyboard";

uint8_t EffectiveAlpha(int32_t look, int32_t drawing) {
  return uint8_t(std::clamp(look + drawing - 255, 0, 255));
}

// Cells an image of that size covers: whole cells, at least one.
int32_t Cover(int32_t image, int32_t cell) { return image > cell ? (image + cell - 1) / cell : 1; }
}  // namespace

CQVFObject* QVFCreateGadgetKeyboard() { return new (std::nothrow) CQVFGadgetKeyboard; }

CQVFGadgetKeyboard::CQVFGadgetKeyboard() { setName(kTypeName); }

CQVFGadgetKeyboard::~CQVFGadgetKeyboard() {
  delete[] m_grid;
  delete[] m_keys;
}

QVStatus CQVFGadgetKeyboard::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (desc) {
    takeCommon(*desc);
    const QVFKeyboardDesc& k = desc->part.keyboard;
    m_columns = k.columns;
    m_rows = k.rows;
    m_cellWidth = int16_t(k.cellWidth);
    m_cellHeight = int16_t(k.cellHeight);
    m_font = k.font;
    m_keyCount = k.keys ? k.keyCount : 0;
    if (m_keyCount) {
      m_keys = new (std::nothrow) QVFKeyboardKey[m_keyCount];
      if (!m_keys) {
        m_keyCount = 0;
        return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
      }
      std::copy(k.keys, k.keys + m_keyCount, m_keys);
    }
  }
  // A cell of no size has no key under any pen, and a grid of no cells has no cursor.
  if (m_columns == 0 || m_rows == 0 || m_cellWidth <= 0 || m_cellHeight <= 0)
    return QVF_REPORT(kSource, QVSTATUS_NODATA);
  const size_t cells = size_t(m_columns) * m_rows;
  m_grid = new (std::nothrow) const QVFKeyboardKey*[cells];
  if (!m_grid) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  std::fill(m_grid, m_grid + cells, nullptr);
  for (uint8_t i = 0; i < m_keyCount; ++i) {
    QVFKeyboardKey& key = m_keys[i];
    if (key.shifted == 0) key.shifted = key.character;
    int32_t across = 1, down = 1;
    if (key.normalImage != 0xFFFF && m_graphics) {
      across = Cover(m_graphics->blobWidth(key.normalImage), m_cellWidth);
      down = Cover(m_graphics->blobHeight(key.normalImage), m_cellHeight);
    }
    for (int32_t r = key.row; r < key.row + down && r < m_rows; ++r)
      for (int32_t c = key.column; c < key.column + across && c < m_columns; ++c)
        m_grid[size_t(c) + size_t(m_columns) * size_t(r)] = &key;
  }
  layout();
  return 0;
}

const QVFKeyboardKey* CQVFGadgetKeyboard::keyAt(int32_t column, int32_t row) const {
  if (!m_grid || column < 0 || row < 0 || column >= m_columns || row >= m_rows) return nullptr;
  return m_grid[size_t(column) + size_t(m_columns) * size_t(row)];
}

void CQVFGadgetKeyboard::layout() {
  CQVFGadget::layout();
  const int32_t w = 2 * m_padding + int32_t(m_columns) * m_cellWidth;
  const int32_t h = 2 * m_padding + int32_t(m_rows) * m_cellHeight;
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
}

WCHAR CQVFGadgetKeyboard::labelOf(const QVFKeyboardKey& key) const {
  return (m_shift != 0) != (m_capsLock != 0) ? key.shifted : key.character;
}

void CQVFGadgetKeyboard::draw(const QVRect& screen, uint8_t alpha) {
  CQVFGraphics* g = m_graphics;
  if (!g || !m_keyCount || !g->isDirty(screen)) return;
  const int32_t ox = screen.x + m_padding, oy = screen.y + m_padding;
  const QVFKeyboardKey* cursor = cursorKey();
  for (uint8_t i = 0; i < m_keyCount; ++i) {
    const QVFKeyboardKey& key = m_keys[i];
    uint16_t image = key.normalImage;
    uint8_t lookAlpha = key.normalAlpha;
    if (&key == cursor) {
      if ((m_focused || m_pressed) && key.focusedImage != 0xFFFF) {
        image = key.focusedImage;
        lookAlpha = key.focusedAlpha;
      }
      if (m_pressed && key.pressedImage != 0xFFFF) {
        image = key.pressedImage;
        lookAlpha = key.pressedAlpha;
      }
    }
    // A key without an image still has its cell, where its glyph is centred.
    const bool hasImage = image != 0xFFFF;
    const QVRect r{int16_t(ox + m_cellWidth * key.column), int16_t(oy + m_cellHeight * key.row),
                   int16_t(hasImage ? g->blobWidth(image) : m_cellWidth),
                   int16_t(hasImage ? g->blobHeight(image) : m_cellHeight)};
    if (!g->isDirty(r)) continue;
    const uint8_t a = EffectiveAlpha(lookAlpha, alpha);
    if (hasImage) g->drawBlob(image, r.x, r.y, 0, a);
    const uint16_t glyph = m_fonts ? m_fonts->glyphBlob(labelOf(key), m_font) : CQVFFontManager::kNoGlyph;
    if (glyph != CQVFFontManager::kNoGlyph)
      g->drawBlob(glyph, int16_t(r.x + (r.w - g->blobWidth(glyph)) / 2),
                  int16_t(r.y + (r.h - g->blobHeight(glyph)) / 2), 0, a);
  }
}

void CQVFGadgetKeyboard::drawFocus(const QVRect& screen, uint8_t) {
  const QVFKeyboardKey* key = cursorKey();
  if (!m_focused || !key || key->focusedImage != 0xFFFF || !m_graphics) return;
  const QVRect cell{int16_t(screen.x + m_padding + m_cellWidth * m_cursorColumn),
                    int16_t(screen.y + m_padding + m_cellHeight * m_cursorRow), m_cellWidth, m_cellHeight};
  if (m_graphics->isDirty(cell)) m_graphics->fillRect(cell, 0, m_focusAlpha, m_focusColour);
}

bool CQVFGadgetKeyboard::step(int32_t dc, int32_t dr) {
  const QVFKeyboardKey* from = cursorKey();
  for (int32_t c = m_cursorColumn + dc, r = m_cursorRow + dr; c >= 0 && r >= 0 && c < m_columns && r < m_rows;
       c += dc, r += dr) {
    const QVFKeyboardKey* k = keyAt(c, r);
    if (k && k != from) {
      m_cursorColumn = uint8_t(c);
      m_cursorRow = uint8_t(r);
      markDirty();
      return true;
    }
  }
  return false;
}

QVStatus CQVFGadgetKeyboard::handleKey(uint16_t key, uint8_t flag) {
  if (flag) {
    bool moved = false;
    switch (key) {
      case QVFKEY_LEFT: moved = step(-1, 0); break;
      case QVFKEY_RIGHT: moved = step(1, 0); break;
      case QVFKEY_UP: moved = step(0, -1); break;
      case QVFKEY_DOWN: moved = step(0, 1); break;
      case QVFKEY_ENTER:
        if (cursorKey()) typeKey(m_cursorColumn, m_cursorRow);
        return QVSTATUS_NOTHANDLED;
      default: break;
    }
    if (moved) return QVSTATUS_HANDLED;
    if (key == QVFKEY_LEFT || key == QVFKEY_RIGHT || key == QVFKEY_UP || key == QVFKEY_DOWN)
      return QVSTATUS_NOTHANDLED;
  }
  if (key == kShiftKey || key == kCapsLockKey) {
    uint8_t& toggle = key == kShiftKey ? m_shift : m_capsLock;
    toggle = toggle ? 0 : 1;
    markDirty();
  }
  return QVSTATUS_NOTHANDLED;
}

QVStatus CQVFGadgetKeyboard::handlePen(uint32_t type, int16_t x, int16_t y) {
  const bool inside = x >= m_rect.x && x <= m_rect.x + m_rect.w && y >= m_rect.y && y <= m_rect.y + m_rect.h;
  if (!inside) {
    if (m_pressed) {
      m_pressed = 0;
      markDirty();
    }
    return QVSTATUS_NOTHANDLED;
  }
  if (!m_grid) return QVSTATUS_NOTHANDLED;
  // Padding of a cell or more puts the edges' pens outside the grid: they take its edge cells.
  m_cursorColumn = uint8_t(std::clamp<int32_t>((x - m_padding - m_rect.x) / m_cellWidth, 0, m_columns - 1));
  m_cursorRow = uint8_t(std::clamp<int32_t>((y - m_padding - m_rect.y) / m_cellHeight, 0, m_rows - 1));
  if (type == QVFPEN_DOWN || type == QVFPEN_MOVE) {
    m_pressed = 1;
    markDirty();
  } else if (type == QVFPEN_UP) {
    m_pressed = 0;
    markDirty();
    typeKey(m_cursorColumn, m_cursorRow);
  }
  return QVSTATUS_NOTHANDLED;
}

void CQVFGadgetKeyboard::typeKey(uint8_t column, uint8_t row) {
  const QVFKeyboardKey* key = keyAt(column, row);
  if (!key) return;
  const WCHAR c = labelOf(*key);
  auto* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  if (c == 0 || !forms) return;
  const uint8_t shiftBefore = m_shift;
  m_typing = 1;
  (void)forms->dispatchKey(c, 0, 0);
  m_typing = 0;
  // One-shot: a shift the typed key left as it was is released (a typed Shift switched it).
  if (shiftBefore && m_shift) {
    m_shift = 0;
    markDirty();
  }
}

uint16_t CQVFGadgetKeyboard::translateKey(uint16_t key, uint8_t flag) {
  if (flag || m_typing || (!m_shift && !m_capsLock)) return key;
  return key >= u'a' && key <= u'z' ? uint16_t(key - 32) : key;
}

QVStatus CQVFGadgetKeyboard::serialise(QVStream* stream) {
  const QVStatus r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}
