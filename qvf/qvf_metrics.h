// CQVFMetrics: the application's frame clock. Once per frame it records the ticks (1/100 s)
// and whole seconds since the previous frame, so animations advance by elapsed time.
#pragma once

#include <cstdint>

#include "qvf/qvf_object.h"

class CQVFMetrics : public CQVFObject {
 public:
  explicit CQVFMetrics(CQVFObject* parent);

  void update();
  // The deltas clamped to [min, max].
  uint32_t frameDelta(uint32_t min, uint32_t max) const;
  uint32_t secondsDelta(uint32_t min, uint32_t max) const;
  uint32_t ticks() const;
  uint32_t seconds() const;
  void resetTicks();
  void resetSeconds();
  void reset();

 private:
  uint32_t m_lastTick = 0;
  uint32_t m_frameDelta = 0;
  uint32_t m_seconds = 0;
  uint32_t m_secondsDelta = 0;
};
