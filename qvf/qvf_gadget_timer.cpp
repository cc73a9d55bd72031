// CQVFGadgetTimer: counting by the frame delta, the event at the target, the shown text built
// from the template, and the counter's saved state.
#include "qvf/qvf_gadget_timer.h"

#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_gadget_text.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
// Counts a tick value towards a target by the time between frames and shows it, in whole seconds,
// inside a template text. setValue sets start and target and arms the timer; update then moves the
// value and posts the timer event once the target is reached and the form is active. Template and
// token are kept apart from the text the base gadget shows, because buildShownText makes that text
// from them again at each change. One second is 100 ticks.
constexpr const char* kSource = ".\\qvf_gadget_timer";
constexpr WCHAR kDefaultToken[] = u"#TIMER#";

std::unique_ptr<WCHAR[]> Owned(const WCHAR* text) { return std::unique_ptr<WCHAR[]>(QVFCopyText(text)); }
}  // namespace

CQVFGadgetTimer::CQVFGadgetTimer() : m_template(Owned(kDefaultToken)), m_token(Owned(kDefaultToken)) {
  setName(kTypeName);
}
CQVFGadgetTimer::CQVFGadgetTimer(CQVFObject* parent)
    : CQVFGadgetLabel(parent), m_template(Owned(kDefaultToken)), m_token(Owned(kDefaultToken)) {
  setName(kTypeName);
}

QVStatus CQVFGadgetTimer::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_metrics = m_application ? m_application->metrics() : nullptr;
  if (!m_metrics) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  uint32_t start = 0;
  if (desc) {
    const QVFTimerDesc& t = desc->part.timer;
    takePlacement(*desc);
    m_requestedWidth = t.width;
    m_requestedHeight = t.height;
    m_font = t.font;
    m_direction = t.direction;
    if (t.templ) setText(t.templ);
    if (t.token) setToken(t.token);
    start = t.startValue;
  }
  // The direction must already be set, as setValue uses it to decide whether the value is the
  // start or the target. The descriptor gives seconds: 5 becomes 500 ticks.
  setValue(start * 100u);
  if (m_template && m_token) buildShownText();
  layout();
  return 0;
}

void CQVFGadgetTimer::buildShownText() {
  WCHAR number[16];
  // The format reads a 32-bit long, as on the device.
  (void)QVFFormatW(number, 16, u"%ld", int(m_current / 100));
  // The base text lost its token at the last replacement, so it is set from the template again
  // before the new number goes in. A current value of 1250 gives 12, as the division drops the
  // part second.
  CQVFGadget::setText(m_template.get());
  CQVFGadget::replaceText(m_token.get(), number);
}

void CQVFGadgetTimer::setValue(uint32_t ticks) {
  if (m_direction & 1) {
    m_current = 0;
    m_target = int32_t(ticks);
  } else {
    m_current = int32_t(ticks);
    m_target = 0;
  }
  // Equal start and target leave the timer stopped, so a count down from 0 posts no event.
  m_running = m_current != m_target ? 1 : 0;
  layout();
}

void CQVFGadgetTimer::update() {
  if (!m_running) return;
  if (m_current == m_target) {
    // The event waits for a frame on which the form is active.
    if (m_enclosing && m_enclosing->isFormActive()) {
      // Cleared before posting, so a timer restarted by setValue during the event stays running.
      m_running = 0;
      CQVFControlEvent event;
      event.id = m_id;
      event.code = QVFCONTROL_TIMER;
      (void)postEvent(&event);
    }
    return;
  }
  const int64_t d = m_metrics ? int64_t(m_metrics->frameDelta(0, 0xFFFFFFFFu)) : 0;
  // The sum is made in 64 bits so that a large delta cannot wrap before the clamp. Counting up to
  // 500 from 490 with a delta of 30 gives 520, which is cut to 500.
  int64_t v = m_current;
  if (m_direction & 1) {
    v += d;
    if (v > m_target) v = m_target;
  } else {
    v -= d;
    if (v < m_target) v = m_target;
  }
  m_current = int32_t(v);
  if (m_template && m_token) {
    markDirty();
    buildShownText();
    if (m_enclosing)
      m_enclosing->layout();
    else
      layout();
  }
}

void CQVFGadgetTimer::setText(const WCHAR* templ) { m_template = Owned(templ); }
void CQVFGadgetTimer::setToken(const WCHAR* token) { m_token = Owned(token); }

void CQVFGadgetTimer::replaceText(const WCHAR* token, const WCHAR* replacement) {
  if (!m_template) return;
  // Room for the whole template, the whole replacement and the terminator, enough for one
  // replacement of a token of any length.
  const size_t capacity =
      size_t(QVFStrLenW(m_template.get())) + (replacement ? QVFStrLenW(replacement) : 0) + 1;
  std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[capacity]);
  if (buffer) {
    QVFStrCopyW(buffer.get(), m_template.get());
    (void)QVFStrReplaceW(buffer.get(), capacity, token, replacement ? replacement : u"");
  }
  m_template = std::move(buffer);
}

QVStatus CQVFGadgetTimer::serialise(QVStream* stream) {
  const bool reading = QVStreamDirection(stream) == 1;
  uint32_t current = uint32_t(m_current), target = uint32_t(m_target);
  QVStatus r = QVStreamSerialiseU32(stream, &current, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_current = int32_t(current);
  r = QVStreamSerialiseU32(stream, &target, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_target = int32_t(target);
  r = QVStreamSerialiseU8(stream, &m_running, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  std::unique_ptr<WCHAR[]> text;
  r = QVFSerialiseGadgetText(stream, m_template.get(), &text);
  if (r < 0) return QVF_REPORT(kSource, r);
  setText(text.get());
  r = QVFSerialiseGadgetText(stream, m_token.get(), &text);
  if (r < 0) return QVF_REPORT(kSource, r);
  setToken(text.get());
  // The shown text is not saved: a restored timer shows its restored value at once (a
  // finished one would otherwise keep its start value).
  if (reading && m_template && m_token) {
    markDirty();
    buildShownText();
  }
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

CQVFObject* QVFCreateGadgetTimer() { return new (std::nothrow) CQVFGadgetTimer; }
