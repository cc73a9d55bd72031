// CQVFMetrics: deltas are unsigned differences, so they stay right across a wrap of the tick count.
#include "qvf/qvf_metrics.h"

#include "core/qv_system.h"

namespace {
// Measures the time between successive update calls from the system tick count. update stores the
// deltas, and frameDelta and secondsDelta read them back through this clamp, so they stay the same
// until the next update or reset; ticks and seconds read the counter afresh.
uint32_t clamp(uint32_t v, uint32_t min, uint32_t max) { return v < min ? min : v > max ? max : v; }
}  // namespace

CQVFMetrics::CQVFMetrics(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_METRICS, this);
  reset();
}

void CQVFMetrics::update() {
  const uint32_t t = QVGetTicks();
  const uint32_t t2 = QVGetTicks();
  m_frameDelta = t - m_lastTick;
  m_lastTick = t;
  // Counts second boundaries crossed, not 100 ticks elapsed: updates at ticks 199 and 201 give a
  // delta of 1.
  const uint32_t s = t2 / 100;
  m_secondsDelta = s - m_seconds;
  if (s != m_seconds) m_seconds = s;
}

uint32_t CQVFMetrics::frameDelta(uint32_t min, uint32_t max) const { return clamp(m_frameDelta, min, max); }
uint32_t CQVFMetrics::secondsDelta(uint32_t min, uint32_t max) const {
  return clamp(m_secondsDelta, min, max);
}
uint32_t CQVFMetrics::ticks() const { return QVGetTicks(); }
uint32_t CQVFMetrics::seconds() const { return QVGetTicks() / 100; }

void CQVFMetrics::resetTicks() {
  m_frameDelta = 0;
  m_lastTick = QVGetTicks();
}
void CQVFMetrics::resetSeconds() {
  m_secondsDelta = 0;
  m_seconds = QVGetTicks() / 100;
}
void CQVFMetrics::reset() {
  resetTicks();
  resetSeconds();
}
