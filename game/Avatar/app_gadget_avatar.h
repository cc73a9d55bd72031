// CAppGadgetAvatar ("gavatar"): draws one avatar (CAppAvatar) as a stack of sprite layers
// chosen from its look, its pose and its animation frame (AppAvatarLayers), each from the
// gadget's top-left corner. The form that owns the gadget points it at the avatar (not owned)
// and has loaded the sprite sets the layers come from; a layer whose set is not loaded draws
// nothing. While the drawing switch is off the gadget draws nothing at all. It takes no input
// and shows no focus.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

class CAppAvatar;

// The avatar gadget's type part (a description of type 16 points part.custom at it): the
// gadget's size in pixels.
struct AppAvatarGadgetDesc {
  uint16_t width, height;
};

class CAppGadgetAvatar : public CQVFGadget {
 public:
  // The stored word's value after initialisation.
  static constexpr uint32_t kStoredWord = 65537;

  CAppGadgetAvatar();
  explicit CAppGadgetAvatar(CQVFObject* parent);
  ~CAppGadgetAvatar() override;

  // The stored word (u32): 2 on success, else the stream's status.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  // The layers at the rectangle's top-left, clipped to it, only while dirty and switched on.
  void draw(const QVRect& screen, uint8_t alpha) override;
  void drawFocus(const QVRect&, uint8_t) override {}
  // The common fields and the size (AppAvatarGadgetDesc); stored word 65537; laid out, dirty.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  [[nodiscard]] QVStatus handleKey(uint16_t, uint8_t) override { return QVSTATUS_NOTHANDLED; }
  [[nodiscard]] QVStatus handlePen(uint32_t, int16_t, int16_t) override { return QVSTATUS_NOTHANDLED; }
  void update() override {}
  // The anchors; x by the own alignment (1 centred on the anchor, 2 ending at it); dirty.
  void layout() override;
  void setValue(uint32_t) override {}
  void setText(const WCHAR*) override {}
  void replaceText(const WCHAR*, const WCHAR*) override {}
  void setAttribute(uint32_t) override {}
  CQVFGadget* getGadget() override { return this; }

  void setAvatar(CAppAvatar* avatar) { m_avatar = avatar; }
  CAppAvatar* avatar() const { return m_avatar; }
  void setDrawing(bool on) { m_drawing = on ? 1 : 0; }
  bool drawing() const { return m_drawing != 0; }
  uint32_t storedWord() const { return m_storedWord; }
  uint16_t width() const { return m_width; }
  uint16_t height() const { return m_height; }

 protected:
  // Queues one layer (the graphics service's drawBlob, alpha 255).
  virtual void queueLayer(uint16_t blobId, int16_t x, int16_t y);

 private:
  uint8_t m_drawing = 1;
  CAppAvatar* m_avatar = nullptr;
  uint32_t m_storedWord = 0;
  uint16_t m_width = 0;
  uint16_t m_height = 0;
};

// Creates an avatar gadget with no parent (the type registry's factory).
CQVFObject* AppCreateGadgetAvatar();
