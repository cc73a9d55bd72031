// CQVFGadgetButton: a push button drawn from three pieces (left cap, a middle piece repeated
// under the caption, right cap) in a normal, pressed or focused look, with its caption centred
// in a bitmap font. A tap released on it, or Enter while it has the focus, posts control
// event 1 to its form.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

class CQVFGadgetButton : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtButton";

  CQVFGadgetButton();
  explicit CQVFGadgetButton(CQVFObject* parent);

  // Minimum width, caption, then the base state; the caption is set again (size recomputed).
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  // The base fill only for a button without focused pieces.
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // Virtual Enter presses the button.
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void layout() override;
  // The widget itself.
  CQVFGadget* getGadget() override { return this; }
  // The caption becomes the string resource of that id (none for an empty or missing one).
  void setValue(uint32_t stringId) override;
  void setText(const WCHAR* text) override;
  void replaceText(const WCHAR* token, const WCHAR* replacement) override;
  // The caption's font.
  void setAttribute(uint32_t font) override;

  // Size and position from the caption and the normal pieces.
  void computeSize();
  // Posts control event 1.
  void press();

  bool pressed() const { return m_pressed != 0; }
  uint16_t font() const { return m_font; }
  uint16_t minWidth() const { return m_minWidth; }

 protected:
  // Takes the button part of a description (the spinner and the list rows share it).
  void takeButton(const QVFButtonDesc& b);

  uint8_t m_pressed = 0;
  QVFPieces3 m_normal{0xFFFF, 0xFFFF, 0xFFFF};
  QVFPieces3 m_pressedLook{0xFFFF, 0xFFFF, 0xFFFF};
  QVFPieces3 m_focusedLook{0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t m_normalAlpha = 255;
  uint8_t m_pressedAlpha = 255;
  uint8_t m_focusedAlpha = 255;
  uint16_t m_font = 0xFFFF;
  uint16_t m_minWidth = 0xFFFF;
};

// The look's alpha combined with the drawing alpha: look + drawing - 255, within 0..255.
uint8_t QVFWidgetAlpha(uint8_t lookAlpha, uint8_t drawingAlpha);
// Inclusive pen test of a widget rectangle: x from r.x to r.x + r.w, y from r.y to r.y + r.h.
bool QVFWidgetHit(const QVRect& r, int32_t x, int32_t y);
// A push button's pen: a press inside its rectangle arms it, a release inside an armed button
// disarms it and sets *fire (the caller then fires, touching nothing of the button after it),
// any pen event outside disarms it. A change marks the gadget dirty. Answers handled (1) for
// the press and the firing release, else not handled.
[[nodiscard]] QVStatus QVFTrackButtonPen(const CQVFGadget& gadget, uint8_t* pressed, uint32_t type, int16_t x,
                                         int16_t y, bool* fire);

CQVFObject* QVFCreateGadgetButton();
