// CQVFLoadScreen: the progress display of the long start-up and shut-down. Users raise the
// step count before stepping; each finished step advances and redraws it. The game's own load
// screen draws the bar and owns its images.
#pragma once

#include <cstdint>

#include "qvf/qvf_object.h"

class CQVFLoadScreen : public CQVFObject {
 public:
  explicit CQVFLoadScreen(CQVFObject* parent) : CQVFObject(parent) {}

  // Shows the progress (current step of step count).
  virtual void draw() = 0;
  // Loads and frees what the display needs.
  [[nodiscard]] virtual QVStatus load() = 0;
  [[nodiscard]] virtual QVStatus unload() = 0;

  // Current step + 1, at most the step count; then draw.
  void step();
  void addSteps(uint16_t n) { m_stepCount = uint16_t(m_stepCount + n); }
  uint16_t stepCount() const { return m_stepCount; }
  uint16_t currentStep() const { return m_currentStep; }

 protected:
  uint16_t m_stepCount = 0;
  uint16_t m_currentStep = 0;
};
