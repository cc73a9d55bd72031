// CAppGadgetMyButton ("gdtButt2"): the game's image button, built from a left cap, a middle
// piece repeated under the caption and a right cap, with its own image set and alpha for the
// normal, pressed and focused looks, a caption in a bitmap font, and a dimmed look while
// disabled. Every image button of a screen mode has one width (layout entry 176). The game
// form uses it for its spin, buy-vowel and solve buttons.
//
// CAppGameButton is the part it shares with the board button (CAppGadgetBoardButton): the
// fields after the gadget base, the description, the press by pen and Enter, the caption
// setters and the saved state. Each of the two adds its own sizing and drawing.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

// The type part both game buttons read. A description of type 16 (QVFGADGET_CUSTOM) points
// its part.custom at a QVFButtonDesc, whose fields are exactly the buttons' type part in
// order: caption (copied), the nine image ids (normal, pressed, focus; left, middle, right),
// the three alphas, the font and the minimum width. A description of type 1 (a framework
// button's part.button) is read the same way.
class CAppGameButton : public CQVFGadget {
 public:
  static constexpr uint16_t kNone = 0xFFFF;

  CAppGameButton();

  // u8 enabled, u16 minimum width, u16 caption length (units with the terminator, 0 none),
  // the caption. The gadget base's fields are not part of it. A read takes its values only
  // once the whole record has read; a stored length 0 keeps the caption.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  // The base initialise (failure reported and returned), the description, enabled and
  // visible 1, the caption through setText, then layout. Status 0.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // Enter (13) as a virtual key (flag 1) fires the button: 1; anything else 2.
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  // Inside the rectangle (edges included): down presses (1), up while pressed fires (1),
  // else 2. Outside: a press ends (no fire), 2.
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void layout() override;
  bool acceptsFocus() override { return m_enabled != 0; }
  // The caption becomes the resource string of that id (cleared when there is none).
  void setValue(uint32_t stringId) override;
  void setText(const WCHAR* text) override;
  void replaceText(const WCHAR* token, const WCHAR* replacement) override;
  CQVFGadget* getGadget() override { return this; }

  // Posts the control event {id, code 1} to the form.
  void fire();
  // Size and position from the caption, the images and the padding.
  virtual void updateBounds() = 0;

  void setEnabled(bool on) {
    m_enabled = on ? 1 : 0;
    markDirty();
  }
  bool enabled() const { return m_enabled != 0; }
  bool pressed() const { return m_pressed != 0; }
  uint16_t image(int i) const { return i >= 0 && i < 9 ? m_images[i] : kNone; }
  uint8_t lookAlpha(int i) const { return i >= 0 && i < 3 ? m_alphas[i] : 0; }
  uint16_t font() const { return m_font; }
  uint16_t minWidth() const { return m_minWidth; }

 protected:
  // The caption's width and the font's height (0, 0 without a font), then step 2 of the
  // sizing: the images' width and the larger height.
  void measure(int32_t* w, int32_t* h) const;
  // The rectangle of that size at the anchor, by the own alignment.
  void place(int32_t w, int32_t h);
  // The source file named in error reports.
  virtual const char* sourceFile() const = 0;

  uint8_t m_pressed = 0;
  uint16_t m_images[9] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  uint8_t m_alphas[3] = {255, 255, 255};
  uint16_t m_font = 0;
  uint16_t m_minWidth = kNone;
  uint8_t m_enabled = 0;
};

class CAppGadgetMyButton : public CAppGameButton {
 public:
  static constexpr const char* kTypeName = "gdtButt2";

  CAppGadgetMyButton();

  // The chosen look's three pieces and caption, with the look's alpha combined with the
  // caller's (alpha 100 in place of the look's while disabled); only where dirty.
  void draw(const QVRect& screen, uint8_t alpha) override;
  // The base focus fill only when there is no focus image set.
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  // Height as the board button's; width layout entry 176 plus twice the padding.
  void updateBounds() override;

 protected:
  const char* sourceFile() const override;
};

CQVFObject* AppCreateGadgetMyButton();
