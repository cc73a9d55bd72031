// CAppGameKeyboard: the letter keyboard (see app_game_keyboard.h).
#include "game/app_game_keyboard.h"

#include "qvf/qvf_application.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_stream.h"

namespace {
constexpr const char* kSource = ".\\app_game_keyboard";
}  // namespace

CAppGameKeyboard::CAppGameKeyboard(CQVFObject* parent) : CQVFObject(parent) {}

CAppGameKeyboard::~CAppGameKeyboard() { deleteKeys(); }

// ---------------------------------------------------------------------------------------------
// Layout, classes and moves.

bool CAppGameKeyboard::isVowelKey(int index) {
  return index == 0 || index == 4 || index == 8 || index == 14 || index == 20;
}

bool CAppGameKeyboard::isConsonantKey(int index) { return index >= 0 && index < 26 && !isVowelKey(index); }

int16_t CAppGameKeyboard::keyX(int index) {
  return int16_t(QVFLayout(167) + (index % kKeysPerRow) * QVFLayout(165));
}

int16_t CAppGameKeyboard::keyY(int index) {
  return int16_t(QVFLayout(166) + (index / kKeysPerRow) * QVFLayout(164));
}

uint8_t CAppGameKeyboard::stepKey(uint8_t index, uint16_t arrow) {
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
  const int limit = (arrow == kLeft || arrow == kRight) ? 8 : 4;
  uint8_t at = from;
  for (int moves = 0; moves < limit; ++moves) {
    at = stepKey(at, arrow);
    if (!disabled[at] || at == from) return at;
  }
  // Every move ended on a disabled key: the next enabled key in key order instead.
  const bool forward = arrow == kRight || arrow == kDown;
  at = from;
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
  invalidate();
}

// ---------------------------------------------------------------------------------------------
// The keys.

QVStatus CAppGameKeyboard::create(int16_t panelX, int16_t panelY) {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_graphics = m_app ? m_app->graphics() : nullptr;
  m_shown = 0;
  m_panelX = panelX;
  m_panelY = panelY;
  m_highlighted = 0;
  return QVSTATUS_OK;
}

void CAppGameKeyboard::deleteKeys() {}

bool CAppGameKeyboard::keyDisabled(int) const { return false; }

void CAppGameKeyboard::disabledFlags(uint8_t* out) const {
  for (int i = 0; i < kKeyCount; ++i) out[i] = keyDisabled(i) ? 1 : 0;
}

void CAppGameKeyboard::highlight(uint8_t index) { m_highlighted = index < kKeyCount ? index : 0; }

void CAppGameKeyboard::moveAfterDisable(uint8_t index) {
  if (index != m_highlighted) return;
  uint8_t flags[kKeyCount];
  disabledFlags(flags);
  highlight(moveHighlight(index, kRight, flags));
}

void CAppGameKeyboard::resetKeys(uint8_t, uint8_t, const WCHAR*) {}
void CAppGameKeyboard::disableLetter(WCHAR) {}
void CAppGameKeyboard::disableVowels() {}
void CAppGameKeyboard::disableConsonants() {}
void CAppGameKeyboard::chooseLetter(WCHAR) {}

QVStatus CAppGameKeyboard::handlePen(const CQVFPenEvent* event) {
  return event ? handlePen(event->type, event->x, event->y) : QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus CAppGameKeyboard::handleKey(const CQVFKeyEvent* event) {
  return event ? handleKey(event->key) : QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus CAppGameKeyboard::handlePen(uint32_t, int16_t, int16_t) { return QVSTATUS_NOTHANDLED; }
QVStatus CAppGameKeyboard::handleKey(uint16_t) { return QVSTATUS_NOTHANDLED; }
void CAppGameKeyboard::draw() {}

QVStatus CAppGameKeyboard::makeKeys(CAppGadgetKeyboardButton**) { return QVSTATUS_OK; }

void CAppGameKeyboard::writeRecord(uint8_t* out) const {
  out[0] = m_shown;
  out[1] = m_highlighted;
}

QVStatus CAppGameKeyboard::readRecord(QVByteReader& in) {
  QVByteReader rec = in.take(kRecordSize);
  if (!rec.ok()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  return QVSTATUS_OK;
}

QVStatus CAppGameKeyboard::serialise(QVStream* stream) {
  if (!stream) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  return QVSTATUS_OK;
}
