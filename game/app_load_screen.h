// CAppLoadScreen: the progress bar of the game's start-up and shut-down. It draws the load
// screen's background, the two frame halves and decorations, and a full bar clipped to the
// share of the steps done over the empty one, then presents the whole screen at once, because
// no frame runs while the program starts or stops.
#pragma once

#include "qvf/qvf_load_screen.h"

class CQVFGraphics;

class CAppLoadScreen : public CQVFLoadScreen {
 public:
  // Plane and sprite sets the load screen draws from.
  static constexpr uint16_t kBackgroundPlane = 0;
  static constexpr uint16_t kSetA = 8, kSetB = 9;
  static constexpr uint16_t kFrameLeft = 607, kFrameRight = 608, kDecorationA = 612, kDecorationB = 613;
  static constexpr uint16_t kBarEmpty = 610, kBarFull = 611;

  explicit CAppLoadScreen(CQVFObject* parent) : CQVFLoadScreen(parent) {}
  // Does not unload: the owner unloads while the graphics service still exists.
  ~CAppLoadScreen() override;

  // Takes the application's graphics service (-50, reported, without one), loads the
  // background plane and sprite sets 8 and 9 (a failure is reported and answered, and what
  // was loaded is released again) and asks for a full redraw.
  [[nodiscard]] QVStatus load() override;
  // Releases what load took; nothing when not loaded. Answers 0.
  [[nodiscard]] QVStatus unload() override;
  // Only when loaded and the graphics service has a screen mode.
  void draw() override;

  bool loaded() const { return m_graphics != nullptr; }
  // Share of the steps done, 0..100 (100 for a step count of 0), as the bar shows it.
  uint8_t percent() const;

 private:
  CQVFGraphics* m_graphics = nullptr;  // borrowed from the application while loaded
};
