// CAppGameKeyboard: the on-screen letter keyboard with which the user calls consonants, buys
// vowels, types a solution and picks the bonus letters. The game form owns it, shows and hides
// it, gives it the stylus and the keys first while it is shown, draws it over the game and
// decides which keys are enabled. Its 27 keys (A..Z and the delete key) are keyboard buttons,
// seven a row; a chosen key goes to CAppGameForm::onLetterChosen.
//
// The arrow-key moves are plain functions over the keys' disabled flags (moveHighlight), so
// their table is tested without a form.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CAppGadgetKeyboardButton;
class CAppGameForm;
class CQVFApplication;
class CQVFGraphics;
struct CQVFKeyEvent;
struct CQVFPenEvent;
struct QVStream;

class CAppGameKeyboard : public CQVFObject {
 public:
  static constexpr int kKeyCount = 27;
  static constexpr uint8_t kDeleteKey = 26;
  static constexpr WCHAR kDeleteLetter = 91;  // the delete key's letter
  static constexpr int kKeysPerRow = 7;
  // Bytes of the saved record: u8 shown, u8 highlighted key, then each key's 9-byte record
  // (u8 disabled, u16 x, u16 y, u16 letter, u8 highlighted, u8 pressed).
  static constexpr uint32_t kKeyRecordSize = 9;
  static constexpr uint32_t kRecordSize = 2 + kKeyCount * kKeyRecordSize;  // 245

  // Arrow keys.
  enum Arrow : uint16_t { kLeft = 37, kUp = 38, kRight = 39, kDown = 40 };

  explicit CAppGameKeyboard(CQVFObject* parent);
  ~CAppGameKeyboard() override;

  // Takes the application and its graphics service, keeps the panel origin, creates the 27
  // keys at their layout positions and highlights key 0. -9 when a key cannot be made.
  [[nodiscard]] QVStatus create(int16_t panelX, int16_t panelY);
  void setActive(uint8_t shown);
  // 1 handled, 2 not (also while hidden).
  [[nodiscard]] QVStatus handlePen(const CQVFPenEvent* event);
  [[nodiscard]] QVStatus handleKey(const CQVFKeyEvent* event);
  // The same with the event's fields: pen type 0 up, 1 down, 2 move; the key code and its flag
  // (1 a virtual key: only then are 37..40 the arrows, as characters they are punctuation).
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y);
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag);
  // Only while shown and the panel is dirty: the panel's colour, then the keys.
  void draw();
  // Every key enabled; the vowels without the vowels flag and the consonants without the
  // consonants flag disabled, and every letter of the text; the highlight on the first
  // enabled key.
  void resetKeys(uint8_t consonants, uint8_t vowels, const WCHAR* lettersCalled);
  void disableLetter(WCHAR letter);
  void disableVowels();
  void disableConsonants();
  // The record above. A read checks the whole record first (highlight 0..26, each key's
  // letter its own, flags 0 or 1) and changes nothing on a short (-10) or bad (-50) one; then
  // the keys are made anew and placed from the layout table.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  [[nodiscard]] QVStatus readRecord(QVByteReader& in);
  void writeRecord(uint8_t* out) const;

  // Where chosen letters go: the game form (the parent) unless a sink is set.
  typedef void (*LetterSink)(void* user, WCHAR letter);
  void setLetterSink(LetterSink sink, void* user) {
    m_sink = sink;
    m_sinkUser = user;
  }

  uint8_t shown() const { return m_shown; }
  int16_t panelX() const { return m_panelX; }
  int16_t panelY() const { return m_panelY; }
  uint8_t highlightedKey() const { return m_highlighted; }
  uint8_t pressedKey() const { return m_pressedKey; }
  uint8_t penPressing() const { return m_penPressing; }
  CAppGadgetKeyboardButton* key(int index) const {
    return index >= 0 && index < kKeyCount ? m_keys[index] : nullptr;
  }
  bool keyDisabled(int index) const;
  // The panel: (panel x, panel y, design width, layout entry 168).
  QVRect panelRect() const;
  void invalidate();
  bool isDirty() const;

  // Key classes: the vowels are keys 0, 4, 8, 14, 20; the consonants the other letters.
  static bool isVowelKey(int index);
  static bool isConsonantKey(int index);
  // The key's position relative to the panel from the layout table.
  static int16_t keyX(int index);
  static int16_t keyY(int index);
  // One step of an arrow on the 27 keys (no regard for disabled keys).
  static uint8_t stepKey(uint8_t index, uint16_t arrow);
  // Where an arrow takes the highlight from a key: single steps repeated over disabled keys
  // (at most 8 for left and right, 4 for up and down); when all were used, the next enabled
  // key after the start in key order (right, down) or before it (left, up), wrapping, at
  // most 27 keys. disabled holds 27 flags.
  static uint8_t moveHighlight(uint8_t from, uint16_t arrow, const uint8_t* disabled);

 private:
  void highlight(uint8_t index);
  void moveAfterDisable(uint8_t index);
  void chooseLetter(WCHAR letter);
  void deleteKeys();
  [[nodiscard]] QVStatus makeKeys(CAppGadgetKeyboardButton** keys);
  void disabledFlags(uint8_t* out) const;

  CQVFApplication* m_app = nullptr;  // taken by create
  CQVFGraphics* m_graphics = nullptr;
  CAppGadgetKeyboardButton* m_keys[kKeyCount] = {};  // owned
  uint8_t m_shown = 0;
  int16_t m_panelX = 0;
  int16_t m_panelY = 0;
  uint8_t m_penPressing = 0;
  uint8_t m_highlighted = 0;
  uint8_t m_pressedKey = 0;
  LetterSink m_sink = nullptr;
  void* m_sinkUser = nullptr;
};
