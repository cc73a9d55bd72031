// CQVFGadgetURL: a hyperlink. When it carries a web address its text is drawn in the system
// font in a colour for its normal, focused and pressed looks, it takes the focus, and a tap
// released on it or Enter hands the address to the platform's launcher. Without an address it
// is a plain caption (a bitmap font, wrapped like a label, or the system font) that takes no
// focus. It posts no control event.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

class CQVFGadgetURL : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtURL";

  CQVFGadgetURL();
  ~CQVFGadgetURL() override;

  // Caption, address and alternative text (each a u16 length with the terminator, 0 when
  // absent, then the units), then the base state. Nothing read back is taken before the whole
  // state has read.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  // The base focus fill only when there is no focused colour.
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // Virtual Enter launches (1); else 2.
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  // A press released inside launches; every pen event inside answers 1.
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void layout() override;
  bool acceptsFocus() override { return m_hasAddress != 0; }
  void setValue(uint32_t) override {}
  void setText(const WCHAR*) override {}
  void replaceText(const WCHAR*, const WCHAR*) override {}
  CQVFGadget* getGadget() override { return this; }

  // Each marks dirty, replaces its copy (null clears) and lays the gadget out again.
  void setCaption(const WCHAR* text);
  void setURL(const WCHAR* text);
  void setAltText(const WCHAR* text);
  // Hands the address to the launcher, which takes only http:// and https:// addresses
  // without blanks or control characters and never goes through a shell.
  void launch();

  const WCHAR* caption() const { return m_caption; }
  const WCHAR* address() const { return m_address; }
  const WCHAR* altText() const { return m_altText; }
  const WCHAR* shownText() const { return m_shown; }
  bool hasAddress() const { return m_hasAddress != 0; }
  bool pressed() const { return m_pressed != 0; }

 private:
  void computeSize();
  void replace(WCHAR** field, const WCHAR* text);
  bool systemFontCase() const { return m_hasAddress || m_font == 0xFFFF; }

  uint8_t m_pressed = 0;
  uint16_t m_normalColour = 0xFFFF;
  uint16_t m_focusedColour = 0xFFFF;
  uint16_t m_pressedColour = 0xFFFF;
  WCHAR* m_caption = nullptr;  // owned
  WCHAR* m_address = nullptr;  // owned
  WCHAR* m_altText = nullptr;  // owned
  uint16_t m_requestedWidth = 0xFFFF;
  uint16_t m_font = 0xFFFF;
  uint8_t m_hasAddress = 0;
  const WCHAR* m_shown = nullptr;  // one of the three texts, or null
  uint16_t m_textHeight = 0;
};

CQVFObject* QVFCreateGadgetURL();
