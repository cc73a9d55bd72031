// CQVFUI: the framework's input service. It owns the form handler, turns the window's key,
// character and input-method messages into key and text events for the top form, handles the
// keys that act on the whole program (Escape, F4, the volume keys) and the soft keys, and
// forwards pens, activation, the form tick and the form drawing to the form handler.
//
// CQVFMinimise: an on-screen button that closes the program; the game gives it its place and
// its look (draw).
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_app.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CQVFFormHandler;
class CQVFGraphics;

// Reads the input method's current composition into out (at most capacity - 1 units and a
// terminator); answers the units read. The default reads the main window's input context;
// tests put their own in place.
typedef int (*QVFCompositionReader)(WCHAR* out, int capacity);
void QVFSetCompositionReader(QVFCompositionReader reader);

class CQVFUI : public CQVFObject {
 public:
  static constexpr int kCompositionSize = 100;

  explicit CQVFUI(CQVFObject* parent = nullptr);
  ~CQVFUI() override;

  // Creates the form handler.
  [[nodiscard]] QVStatus initialise();
  // Marks every form closing and deletes the form handler (which removes them).
  void shutdown();
  void updateForms();
  void drawForms();
  [[nodiscard]] QVStatus penEvent(uint32_t type, int16_t x, int16_t y);
  // flag 1: a virtual key (Enter, arrows, soft keys); 0 a character.
  [[nodiscard]] QVStatus keyEvent(uint16_t key, uint16_t parameter, uint8_t flag);
  void setActive(bool on);
  // 1 consumed, 2 not.
  [[nodiscard]] QVStatus handleWindowMessage(const QVWindowMessage* msg);

  CQVFFormHandler* forms() const { return m_forms; }
  uint32_t platformCode() const { return m_platform; }
  // Tests fake another device identity through it.
  void setPlatformCode(uint32_t code) { m_platform = code; }
  uint8_t enterDown() const { return m_enterDown; }
  uint8_t softKeyDown() const { return m_softKeyDown; }
  uint8_t composing() const { return m_composing; }
  const WCHAR* composition() const { return m_composition; }

 private:
  [[nodiscard]] QVStatus keyDown(uint32_t vk);
  [[nodiscard]] QVStatus keyUp(uint32_t vk);
  [[nodiscard]] QVStatus character(uint32_t ch);
  void changeVolume(int32_t delta);
  bool isPocketPC() const { return (m_platform & 0xF00) == 0x300; }
  bool isSmartphone() const { return (m_platform & 0xF00) == 0x400; }

  uint8_t m_enterDown = 0;
  uint8_t m_softKeyDown = 0;
  uint8_t m_flag3 = 0;
  uint32_t m_platform = 0;
  WCHAR m_composition[kCompositionSize] = {};
  uint8_t m_composing = 0;
  CQVFFormHandler* m_forms = nullptr;  // owned
};

class CQVFMinimise : public CQVFObject {
 public:
  explicit CQVFMinimise(CQVFObject* parent = nullptr);
  ~CQVFMinimise() override;

  // The button's look; the game draws it, the framework's draws nothing.
  virtual void draw();
  // 1 consumed, 2 not (the pen goes on to the forms).
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y);

  void setRect(int16_t x, int16_t y, int16_t w, int16_t h) { m_rect = QVRect{x, y, w, h}; }
  const QVRect& rect() const { return m_rect; }
  uint8_t pressed() const { return m_pressed; }

 protected:
  CQVFGraphics* m_graphics = nullptr;
  uint8_t m_pressed = 0;
  QVRect m_rect{0, 0, 0, 0};
};
