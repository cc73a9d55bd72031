// CAppGameKeyboard: the letter keyboard (see app_game_keyboard.h).
#include "game/app_game_keyboard.h"

#include <algorithm>
#include <new>
#include <vector>

#include "game/app_form_game.h"
#include "game/app_gadget_keyboardbutton.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_stream.h"

namespace {
// Turns pen strokes and key codes into chosen letters and keeps track of which keys are enabled,
// highlighted and pressed. A key's index is its letter's place in the alphabet, with the delete
// key last, and the same index serves the layout, the flags and the saved record. create or
// readRecord must supply the keys; both build a complete new set before the old one is deleted, so
// a failure leaves the old keys in place. Input is refused while the keyboard is hidden. A chosen
// letter leaves through chooseLetter, and disabling the highlighted key moves the highlight on.
constexpr const char* kSource = ".\\app_game_keyboard";
}  // namespace

CAppGameKeyboard::CAppGameKeyboard(CQVFObject* parent) : CQVFObject(parent) {}

CAppGameKeyboard::~CAppGameKeyboard() { deleteKeys(); }

// ---------------------------------------------------------------------------------------------
// Layout, classes and moves.

bool CAppGameKeyboard::isVowelKey(int index) {
  return index == 0 || index == 4 || index == 8 || index == 14 || index == 20;
}

// The delete key, 26, is in neither class, so disabling vowels and consonants leaves it alone.
bool CAppGameKeyboard::isConsonantKey(int index) { return index >= 0 && index < 26 && !isVowelKey(index); }

int16_t CAppGameKeyboard::keyX(int index) {
  // The numbers passed to QVFLayout are table entries, not pixels. Key 9 is in row 1, column 2, so
  // its x is entry 167 plus twice entry 165.
  return int16_t(QVFLayout(167) + (index % kKeysPerRow) * QVFLayout(165));
}

int16_t CAppGameKeyboard::keyY(int index) {
  return int16_t(QVFLayout(166) + (index / kKeysPerRow) * QVFLayout(164));
}

uint8_t CAppGameKeyboard::stepKey(uint8_t index, uint16_t arrow) {
  // Seven keys a row leave the last row with only six, 21 to 26. The last column therefore has no
  // fourth key, and keys 6 and 20 lead to the delete key instead.
  if (index >= kKeyCount) index = 0;
  switch (arrow) {
    case kLeft: return index == 0 ? kDeleteKey : uint8_t(index - 1);
    case kRight: return index == kDeleteKey ? 0 : uint8_t(index + 1);
    case kUp:
      if (index <= 5) return uint8_t(index + 21);  // the bottom row
      if (index == 6) return kDeleteKey;
      return uint8_t(index - 7);
    case kDown:
      if (index == 20) return kDeleteKey;
      if (index >= 21) return uint8_t(index - 21);  // the top row
      return uint8_t(index + 7);
    default: return index;
  }
}

uint8_t CAppGameKeyboard::moveHighlight(uint8_t from, uint16_t arrow, const uint8_t* disabled) {
  if (from >= kKeyCount) from = 0;
  // Four vertical steps are one full trip through a column: up from 3 visits 24, 17, 10 and 3
  // again.
  const int limit = (arrow == kLeft || arrow == kRight) ? 8 : 4;
  uint8_t at = from;
  for (int moves = 0; moves < limit; ++moves) {
    at = stepKey(at, arrow);
    // Coming back to the start ends the walk even if that key is disabled. So in the first six
    // columns an up or down move with no enabled key in the column stays put, and the search below
    // serves left, right and walks that begin in the last column.
    if (!disabled[at] || at == from) return at;
  }
  // Every move ended on a disabled key: the next enabled key in key order instead.
  const bool forward = arrow == kRight || arrow == kDown;
  at = from;
  // The last of the 27 steps lands on the start itself, so each key is tried once. Backwards from
  // 0 the sum is 26 and wraps to the delete key.
  for (int steps = 0; steps < kKeyCount; ++steps) {
    at = forward ? uint8_t((at + 1) % kKeyCount) : uint8_t((at + kKeyCount - 1) % kKeyCount);
    if (!disabled[at]) return at;
  }
  return from;
}

QVRect CAppGameKeyboard::panelRect() const {
  return QVRect{m_panelX, m_panelY, QVFLayout(QVF_LAYOUT_DESIGN_WIDTH), QVFLayout(168)};
}

void CAppGameKeyboard::invalidate() {
  if (m_graphics) m_graphics->markDirty(panelRect());
}

bool CAppGameKeyboard::isDirty() const { return m_graphics && m_graphics->isDirty(panelRect()); }

void CAppGameKeyboard::setActive(uint8_t shown) {
  m_shown = shown;
  // Marked on hiding as well: draw then paints nothing, and the area has to be drawn again by what
  // lies beneath.
  invalidate();
}

// ---------------------------------------------------------------------------------------------
// The keys.

QVStatus CAppGameKeyboard::makeKeys(CAppGadgetKeyboardButton** keys) {
  // Makes all the keys or none. On failure the ones already made are deleted and the array is all
  // null, so the caller has nothing to free.
  for (int i = 0; i < kKeyCount; ++i) {
    keys[i] = new (std::nothrow) CAppGadgetKeyboardButton(this);
    if (!keys[i]) {
      for (int j = 0; j < i; ++j) delete keys[j];
      for (int j = 0; j < kKeyCount; ++j) keys[j] = nullptr;
      return QVSTATUS_NOMEMORY;
    }
    keys[i]->setup(i == kDeleteKey ? uint16_t(kDeleteLetter) : uint16_t('A' + i), keyX(i), keyY(i));
    keys[i]->setKeyboard(this, m_panelX, m_panelY);
  }
  return QVSTATUS_OK;
}

QVStatus CAppGameKeyboard::create(int16_t panelX, int16_t panelY) {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_graphics = m_app ? m_app->graphics() : nullptr;
  m_shown = 0;
  // Set before makeKeys, which hands the panel origin to every key.
  m_panelX = panelX;
  m_panelY = panelY;
  CAppGadgetKeyboardButton* keys[kKeyCount] = {};
  const QVStatus st = makeKeys(keys);
  if (st < 0) return QVF_REPORT(kSource, st);
  // The old set goes only now that the new one is complete.
  deleteKeys();
  for (int i = 0; i < kKeyCount; ++i) m_keys[i] = keys[i];
  m_highlighted = 0;
  highlight(0);
  return QVSTATUS_OK;
}

void CAppGameKeyboard::deleteKeys() {
  // Each slot is nulled after its delete, so calling this again, or before any keys exist, does
  // nothing.
  for (CAppGadgetKeyboardButton*& key : m_keys) {
    delete key;
    key = nullptr;
  }
}

bool CAppGameKeyboard::keyDisabled(int index) const {
  const CAppGadgetKeyboardButton* k = key(index);
  // A missing key counts as disabled, so the highlight search never settles on an empty slot.
  return !k || k->disabled();
}

void CAppGameKeyboard::disabledFlags(uint8_t* out) const {
  for (int i = 0; i < kKeyCount; ++i) out[i] = keyDisabled(i) ? 1 : 0;
}

void CAppGameKeyboard::highlight(uint8_t index) {
  if (index >= kKeyCount) index = 0;
  // The old key is switched off before the new one is switched on; in the other order,
  // highlighting the same key again would leave it dark.
  if (CAppGadgetKeyboardButton* old = key(m_highlighted)) {
    old->setHighlighted(false);
    old->markDirty();
  }
  m_highlighted = index;
  if (CAppGadgetKeyboardButton* k = key(index)) {
    k->setHighlighted(true);
    k->markDirty();
  }
}

void CAppGameKeyboard::moveAfterDisable(uint8_t index) {
  // Only the highlighted key's loss moves the highlight. The flags are read after the key was
  // disabled, so it cannot be picked again while another key is enabled: with A just disabled and
  // B disabled earlier, the highlight goes to C.
  if (index != m_highlighted) return;
  uint8_t flags[kKeyCount];
  disabledFlags(flags);
  highlight(moveHighlight(index, kRight, flags));
}

void CAppGameKeyboard::disableLetter(WCHAR letter) {
  if (letter >= 'a' && letter <= 'z') letter = WCHAR(letter - 'a' + 'A');
  int index = -1;
  // The delete letter, 91, is the code right after 'Z', so it needs its own test. Any other
  // character keeps index -1, for which key answers null, and nothing happens.
  if (letter >= 'A' && letter <= 'Z')
    index = letter - 'A';
  else if (letter == kDeleteLetter)
    index = kDeleteKey;
  CAppGadgetKeyboardButton* k = key(index);
  if (!k) return;
  k->setDisabled(true);
  k->markDirty();
  moveAfterDisable(uint8_t(index));
}

void CAppGameKeyboard::disableVowels() {
  for (int i = 0; i < 26; ++i)
    if (isVowelKey(i)) disableLetter(WCHAR('A' + i));
}

void CAppGameKeyboard::disableConsonants() {
  for (int i = 0; i < 26; ++i)
    if (isConsonantKey(i)) disableLetter(WCHAR('A' + i));
}

void CAppGameKeyboard::resetKeys(uint8_t consonants, uint8_t vowels, const WCHAR* lettersCalled) {
  // All keys are enabled first because the steps below only disable. They may push the highlight
  // along as they go, and the last loop then puts it on the lowest enabled key.
  for (CAppGadgetKeyboardButton* k : m_keys)
    if (k) {
      k->setDisabled(false);
      k->markDirty();
    }
  if (!vowels) disableVowels();
  if (!consonants) disableConsonants();
  for (const WCHAR* c = lettersCalled; c && *c; ++c) disableLetter(*c);
  // The delete key is enabled here, so an enabled key is always found.
  for (uint8_t i = 0; i < kKeyCount; ++i)
    if (!keyDisabled(i)) {
      highlight(i);
      break;
    }
}

void CAppGameKeyboard::chooseLetter(WCHAR letter) {
  // A sink takes the letter instead of the form, not in addition to it. With neither a sink nor a
  // game form as parent the letter is dropped.
  if (m_sink)
    m_sink(m_sinkUser, letter);
  else if (auto* form = dynamic_cast<CAppGameForm*>(parent()))
    form->onLetterChosen(letter);
}

QVStatus CAppGameKeyboard::handlePen(const CQVFPenEvent* event) {
  return event ? handlePen(event->type, event->x, event->y) : QVStatus(QVSTATUS_NOTHANDLED);
}

QVStatus CAppGameKeyboard::handleKey(const CQVFKeyEvent* event) {
  return event ? handleKey(event->key, event->flag) : QVStatus(QVSTATUS_NOTHANDLED);
}

QVStatus CAppGameKeyboard::handlePen(uint32_t type, int16_t x, int16_t y) {
  if (!m_shown) return QVSTATUS_NOTHANDLED;
  if (type == 1) {
    // Set even when the pen lands on no key. m_pressedKey then keeps its old value, so move and
    // lift also test that the key is really pressed.
    m_penPressing = 1;
    for (uint8_t i = 0; i < kKeyCount; ++i) {
      CAppGadgetKeyboardButton* k = m_keys[i];
      if (!k || k->disabled() || !k->hitTest(x, y)) continue;
      m_pressedKey = i;
      k->setPressed(true);
      k->markDirty();
      return QVSTATUS_HANDLED;
    }
    return QVSTATUS_NOTHANDLED;
  }
  if (!m_penPressing) return QVSTATUS_NOTHANDLED;
  CAppGadgetKeyboardButton* k = key(m_pressedKey);
  if (type == 2) {
    // Sliding off the key cancels the press for good; sliding back does not press it again, and
    // the lift then chooses nothing.
    if (k && k->pressed() && !k->hitTest(x, y)) {
      k->setPressed(false);
      k->markDirty();
      return QVSTATUS_HANDLED;
    }
    return QVSTATUS_NOTHANDLED;
  }
  if (type == 0) {
    m_penPressing = 0;
    // The letter is chosen on the lift, and only over the key that was pressed. The key is
    // released first, so the receiver of the letter finds no key held down.
    if (k && k->pressed() && k->hitTest(x, y)) {
      k->setPressed(false);
      k->markDirty();
      chooseLetter(WCHAR(k->letter()));
      return QVSTATUS_HANDLED;
    }
    // Reached when the pen lifts off the key without a move event before it: the press is cleared
    // and no letter is chosen.
    if (k && k->pressed()) {
      k->setPressed(false);
      k->markDirty();
    }
  }
  return QVSTATUS_NOTHANDLED;
}

QVStatus CAppGameKeyboard::handleKey(uint16_t code, uint8_t flag) {
  if (!m_shown) return QVSTATUS_NOTHANDLED;
  if (code >= 'a' && code <= 'z') code = uint16_t(code - 'a' + 'A');
  if (code >= 'A' && code <= 'Z') {
    // A letter whose key is disabled is swallowed.
    if (!keyDisabled(code - 'A')) chooseLetter(WCHAR(code));
    return QVSTATUS_HANDLED;
  }
  switch (code) {
    case 13:
      if (const CAppGadgetKeyboardButton* k = key(m_highlighted)) chooseLetter(WCHAR(k->letter()));
      return QVSTATUS_HANDLED;
    case 8: chooseLetter(kDeleteLetter); return QVSTATUS_HANDLED;
    case kLeft:
    case kUp:
    case kRight:
    case kDown: {
      // Without the flag these codes are characters, not arrows, and are left for others to
      // handle.
      if (flag != 1) return QVSTATUS_NOTHANDLED;
      uint8_t flags[kKeyCount];
      disabledFlags(flags);
      highlight(moveHighlight(m_highlighted, code, flags));
      return QVSTATUS_HANDLED;
    }
    default: return QVSTATUS_NOTHANDLED;
  }
}

void CAppGameKeyboard::draw() {
  if (!m_shown || !m_graphics || !isDirty()) return;
  const QVRect panel = panelRect();
  const uint16_t colour = CQVFGraphics::makeColour(50, 0, 220);
  // The panel's colour goes only where this frame draws: a key outside those rectangles keeps
  // its picture, and every key that meets one is dirty itself and draws again.
  const std::vector<QVRect>& rects = m_graphics->updateRegion().drawRects();
  if (m_graphics->isFullRedraw() || rects.empty()) {
    m_graphics->fillRect(panel, 0, 255, colour);
  } else {
    for (const QVRect& d : rects) {
      // Clips the drawn rectangle to the panel. With a panel from 0 to 160, a rectangle at 150 of
      // width 30 gives 150 to 160, a fill 10 wide; rectangles that merely touch the panel are
      // skipped.
      const int32_t x0 = std::max<int32_t>(d.x, panel.x), y0 = std::max<int32_t>(d.y, panel.y);
      const int32_t x1 = std::min<int32_t>(d.x + d.w, panel.x + panel.w);
      const int32_t y1 = std::min<int32_t>(d.y + d.h, panel.y + panel.h);
      if (x0 < x1 && y0 < y1)
        m_graphics->fillRect(int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0), 0, 255, colour);
    }
  }
  for (CAppGadgetKeyboardButton* k : m_keys)
    if (k) k->draw();
}

// ---------------------------------------------------------------------------------------------
// Saving.

void CAppGameKeyboard::writeRecord(uint8_t* out) const {
  out[0] = m_shown;
  out[1] = m_highlighted;
  for (int i = 0; i < kKeyCount; ++i) {
    // Key i starts at byte 2 + 9i, so the delete key starts at 236 and ends the record at 245.
    uint8_t* k = out + 2 + i * kKeyRecordSize;
    const CAppGadgetKeyboardButton* key = m_keys[i];
    k[0] = key && key->disabled() ? 1 : 0;
    // A missing key is written with its layout position and own letter, which readRecord accepts.
    QVPutU16BE(k + 1, uint16_t(key ? key->x() : keyX(i)));
    QVPutU16BE(k + 3, uint16_t(key ? key->y() : keyY(i)));
    QVPutU16BE(k + 5, key ? key->letter() : uint16_t(i == kDeleteKey ? kDeleteLetter : 'A' + i));
    k[7] = key && key->highlighted() ? 1 : 0;
    k[8] = key && key->pressed() ? 1 : 0;
  }
}

QVStatus CAppGameKeyboard::readRecord(QVByteReader& in) {
  QVByteReader rec = in.take(kRecordSize);
  const uint8_t shown = rec.u8();
  const uint8_t highlighted = rec.u8();
  uint8_t disabled[kKeyCount], lit[kKeyCount], pressed[kKeyCount];
  bool good = true;
  for (int i = 0; i < kKeyCount; ++i) {
    disabled[i] = rec.u8();
    (void)rec.u16be();  // the position comes from the layout table
    (void)rec.u16be();
    const uint16_t letter = rec.u16be();
    lit[i] = rec.u8();
    pressed[i] = rec.u8();
    const uint16_t own = i == kDeleteKey ? uint16_t(kDeleteLetter) : uint16_t('A' + i);
    if (letter != own || disabled[i] > 1 || lit[i] > 1 || pressed[i] > 1) good = false;
  }
  // Tested before the contents, because a short record would also fail the letter test and be
  // reported as a bad state.
  if (!rec.ok()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  if (!good || highlighted >= kKeyCount || shown > 1) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);

  CAppGadgetKeyboardButton* keys[kKeyCount] = {};
  const QVStatus st = makeKeys(keys);
  if (st < 0) return QVF_REPORT(kSource, st);
  deleteKeys();
  for (int i = 0; i < kKeyCount; ++i) {
    m_keys[i] = keys[i];
    m_keys[i]->setDisabled(disabled[i] != 0);
    m_keys[i]->setHighlighted(lit[i] != 0);
    m_keys[i]->setPressed(pressed[i] != 0);
  }
  m_shown = shown;
  m_highlighted = highlighted;
  // No stroke survives a restore: moves and lifts are ignored until the next pen down.
  m_penPressing = 0;
  invalidate();
  return QVSTATUS_OK;
}

QVStatus CAppGameKeyboard::serialise(QVStream* stream) {
  if (!stream) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  if (stream->version < 1) return QVF_REPORT(kSource, QVSTATUS_BADVERSION);
  if (QVStreamDirection(stream) == 1) {
    // Reading: the whole record is checked through a bounded view before anything changes.
    if (!stream->data || stream->position > stream->size) return QVF_REPORT(kSource, QVSTATUS_FAILED);
    QVByteReader in(stream->data + stream->position, size_t(stream->size - stream->position));
    const QVStatus st = readRecord(in);
    if (st < 0) return st;
    // The position advances only after a good read, so a refused record leaves the stream where it
    // was.
    stream->position = uint16_t(stream->position + kRecordSize);
    return QVSTATUS_OK;
  }
  uint8_t shown = m_shown, highlighted = m_highlighted;
  QVStatus st = QVStreamSerialiseU8(stream, &shown, 1);
  if (st >= 0) st = QVStreamSerialiseU8(stream, &highlighted, 1);
  if (st < 0) return QVF_REPORT(kSource, st);
  for (int i = 0; i < kKeyCount; ++i) {
    if (m_keys[i]) {
      // Each key writes its own part, which must match the nine-byte layout that readRecord takes
      // apart.
      st = m_keys[i]->serialise(stream);
    } else {
      uint8_t blank[kKeyRecordSize] = {};
      st = QVStreamSerialiseBytes(stream, kKeyRecordSize, blank, 1);
    }
    if (st < 0) return QVF_REPORT(kSource, st);
  }
  return QVSTATUS_OK;
}
