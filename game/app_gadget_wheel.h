// The wheel gadgets of the game screen. CAppGadgetWheel (gadget 1305) owns no pixels of its
// own: it drives the application's big wheel renderer, keeps the wheel's rotation, spins it
// with an eased slowdown, animates the pointer flappers the pegs push, shows one pointer per
// contestant (the current one blinking), takes special wedges off the wheel and answers the
// value under the pointer. CAppGadgetSmallWheel (gadget 1318) drives the small colour-only
// renderer with a three-frame pointer.
//
// Rotation is in steps of 1/256 turn; a position is 0 to 255.
#pragma once

#include <cstdint>

#include "game/app_wheel_renderer.h"
#include "qvf/qvf_gadget.h"

struct QVStream;

// The type part of a wheel gadget's description (type 16, pointed to by part.custom): the
// gadget's size in pixels.
struct AppWheelGadgetDesc {
  uint16_t width;
  uint16_t height;
};

// Bytes of a wheel gadget's saved state.
constexpr uint16_t APP_WHEEL_RECORD_SIZE = 27;

class CAppGadgetWheel : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtWhl";

  // Pointer layout 1, everything else 0.
  CAppGadgetWheel();
  explicit CAppGadgetWheel(CQVFObject* parent);
  ~CAppGadgetWheel() override;

  // The 27-byte record: u8 active, u8 spinning, u32 duration, u32 distance, u32 elapsed,
  // u16 start position, u16 position, u16 wheel index, u8 current contestant, u8 pointer
  // layout, then one present flag (1 = on the wheel) per special value 1 to 5. A read checks
  // the whole record first (wheel <= 4, positions <= 255, contestant <= 2, layout 1, 3 or 4,
  // flags 0 or 1, elapsed <= duration) and changes nothing on damage; it then builds the
  // stored wheel and takes off the specials that were gone.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  uint32_t serialisedSize(uint16_t version) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  // -50 without an application; binds the big renderer; id, anchors, alignment and the size
  // (AppWheelGadgetDesc); a random start position; every special flag 0.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  void update() override;
  void layout() override;
  bool acceptsFocus() override { return true; }
  void setValue(uint32_t) override {}
  // The renderer's value under the pointer (flapper A deflected when its frame is not 0).
  uint32_t getValue() override;
  void setText(const WCHAR*) override {}
  void replaceText(const WCHAR*, const WCHAR*) override {}
  CQVFGadget* getGadget() override { return this; }
  void setAttribute(uint32_t) override {}

  // Shows wheel 0 to 4: the renderer builds its texture, the wild card and free spin stay off
  // when they were taken before.
  void setWheel(uint16_t wheel);
  void setActive(uint8_t active);
  // Strength 0 to 100: 400 to 599 ticks over 192 + strength x 192 / 100 steps.
  void spin(uint32_t strength);
  // The next update ends the spin at its final position.
  void finishSpin();
  void setPaused(uint8_t paused) { m_paused = paused ? 1 : 0; }
  // Takes a special (1 to 5) off the wheel: its flags cleared and the plain picture painted
  // over each wedge that holds it on the shown wheel.
  void removeSpecialWedge(uint32_t value);

  // The game form sets these before a spin.
  void setCurrentContestant(uint8_t seat) { m_currentContestant = seat <= 2 ? seat : 0; }
  void setPointerLayout(uint8_t layout) { m_pointerLayout = layout; }

  CAppWheel* renderer() const { return m_renderer; }
  uint8_t isActive() const { return m_active; }
  uint8_t isSpinning() const { return m_spinning; }
  uint8_t isPaused() const { return m_paused; }
  uint32_t spinDuration() const { return m_spinDuration; }
  uint32_t spinDistance() const { return m_spinDistance; }
  uint32_t spinElapsed() const { return m_spinElapsed; }
  uint16_t startPosition() const { return m_startPosition; }
  uint16_t position() const { return m_position; }
  void setPosition(uint16_t position) { m_startPosition = m_position = position & 0xFF; }
  uint16_t wheelIndex() const { return m_wheelIndex; }
  uint8_t currentContestant() const { return m_currentContestant; }
  uint8_t pointerLayout() const { return m_pointerLayout; }
  uint32_t blinkTimer() const { return m_blinkTimer; }
  // Flapper frames in the order A, C, B, A2, A3.
  uint8_t flapperFrame(int i) const { return i >= 0 && i < 5 ? m_flapperStates[i] : 0; }
  uint8_t specialFlag(uint32_t value) const {
    return value >= 1 && value <= APP_WHEEL_SPECIALS ? m_specialFlags[value - 1] : 0;
  }

 protected:
  // Advances the spin and the blink by the frame's ticks.
  void advance();
  void drawPointers(const QVRect& screen);
  void drawFlappers(const QVRect& screen);
  void applyRendererFlags();

  CAppWheel* m_renderer = nullptr;  // borrowed from the application
  uint8_t m_active = 0;
  uint8_t m_spinning = 0;
  uint32_t m_spinDuration = 0;
  uint32_t m_spinDistance = 0;
  uint32_t m_spinElapsed = 0;
  uint16_t m_startPosition = 0;
  uint16_t m_position = 0;
  uint16_t m_wheelIndex = 0;
  uint8_t m_specialFlags[APP_WHEEL_SPECIALS] = {};
  uint8_t m_currentContestant = 0;
  uint8_t m_pointerLayout = 1;
  uint32_t m_blinkTimer = 0;
  uint8_t m_flapperStates[5] = {};
  uint8_t m_paused = 0;
};

class CAppGadgetSmallWheel : public CAppGadgetWheel {
 public:
  static constexpr const char* kTypeName = "gdtWhlS";

  CAppGadgetSmallWheel();
  explicit CAppGadgetSmallWheel(CQVFObject* parent);
  ~CAppGadgetSmallWheel() override;

  void draw(const QVRect& screen, uint8_t alpha) override;
  // Binds the small renderer, builds its texture and every lookup row; pointer frame 0.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // The pointer frame turns 0, 1, 2 each frame of a spin; then the big gadget's update.
  void update() override;

  uint8_t pointerFrame() const { return m_pointerFrame; }

 private:
  uint8_t m_pointerFrame = 0;
};

// Factories of the type registry.
CQVFObject* AppCreateGadgetWheel();
CQVFObject* AppCreateGadgetSmallWheel();
