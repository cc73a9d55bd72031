// The marquee: its command queue run by the frame clock, the text's slide range and place, the
// frame animation, the clipped drawing and the saved state (read through a bounded reader).
#include "game/app_gadget_marquee.h"

#include <new>
#include <utility>

#include "base/qv_bytes.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget_text.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
constexpr const char* kSource = "app_gadget_marquee";
// 1024 is the middle of the range, where the text is centred in the box.
constexpr int32_t kFull = 2048;  // the whole slide range
// From the middle, one slide therefore ends at 0 or 2048, with the text just outside the box.
constexpr int16_t kStep = 1024;  // a slide moves half the range

size_t Units(const WCHAR* t) { return t ? QVFStrLenW(t) : 0; }

// An owned copy of the first n units, terminated.
std::unique_ptr<WCHAR[]> CopyUnits(const WCHAR* t, size_t n) {
  // The array form of new matters, since the owner releases it with delete[]. Null means no
  // memory; t must hold at least n units.
  std::unique_ptr<WCHAR[]> c(new (std::nothrow) WCHAR[n + 1]);
  if (!c) return c;
  for (size_t i = 0; i < n; ++i) c[i] = t[i];
  c[n] = 0;
  return c;
}

// A stored text: length in units with the terminator (0 none), then the units big-endian.
// The answer stops at the first zero and is cut to the marquee's longest text.
bool ReadText(QVByteReader& in, std::unique_ptr<WCHAR[]>* out) {
  const uint16_t length = in.u16be();
  // The span takes all the stored units, so the reader lands on the next field even when the text
  // is cut below. "AB" is stored with length 3, followed by six bytes.
  const uint8_t* p = in.span(size_t(length) * 2);
  if (!in.ok()) return false;
  out->reset();
  if (length == 0) return true;
  size_t n = 0;
  while (n < length && n < CQVFGadgetMarquee::kMaxTextUnits && QVUncheckedU16BE(p + 2 * n) != 0) ++n;
  out->reset(new (std::nothrow) WCHAR[n + 1]);
  // False while the reader is still ok means no memory; false with a failed reader means the data
  // ran short. readState() tells the two apart by this.
  if (!*out) return false;
  for (size_t i = 0; i < n; ++i) (*out)[i] = WCHAR(QVUncheckedU16BE(p + 2 * i));
  (*out)[n] = 0;
  return true;
}
}  // namespace

// The caller owns the copy and can hand it to queueCommand() as the value of a set-text command,
// which takes it over. Null comes back for a null text or when memory runs out.
WCHAR* AppMarqueeText(const WCHAR* text, uint16_t maxUnits) {
  if (!text) return nullptr;
  size_t n = Units(text);
  if (n > maxUnits) n = maxUnits;
  return CopyUnits(text, n).release();
}

CQVFGadgetMarquee::CQVFGadgetMarquee() { setName(kTypeName); }

CQVFGadgetMarquee::~CQVFGadgetMarquee() = default;

QVStatus CQVFGadgetMarquee::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  clear();
  uint16_t font = kNoFont;
  if (desc) {
    takeCommon(*desc);
    // The custom part is cast without a check, so a custom descriptor given to this gadget must
    // point to a CAppMarqueeDesc. With any other type the font ends up as kNoFont and no text is
    // drawn.
    if (desc->type == QVFGADGET_CUSTOM && desc->part.custom) {
      const auto* m = static_cast<const CAppMarqueeDesc*>(desc->part.custom);
      m_boxW = m->width;
      m_boxH = m->height;
      font = m->font;
    }
  }
  setFont(font);
  layout();
  return 0;
}

void CQVFGadgetMarquee::layout() {
  CQVFGadget::layout();
  // The anchor is the left edge, the centre (alignment 1) or the right edge (alignment 2). For an
  // anchor at 120 and a box 100 wide, x becomes 120, 70 or 20. The vertical anchor is the top in
  // each case.
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= m_boxW / 2;
  if (m_alignment == 2) x -= m_boxW;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(m_boxW), int16_t(m_boxH)};
}

// Leaves the font and the command queue alone. run() uses this for the clear command because
// emptying the queue there would destroy the command being run and drop those waiting behind it.
void CQVFGadgetMarquee::clearState() {
  m_progressX = m_progressY = 1024;
  m_startAlpha = 0;
  CQVFGadget::setText(nullptr);
  m_textWidth = m_textHeight = 0;
  m_textX = m_textY = 0;
  m_alpha = 0;
  m_elapsed = 0;
}

void CQVFGadgetMarquee::clear() {
  m_commands.clear();
  clearState();
  markDirty();
}

void CQVFGadgetMarquee::setCaption(const WCHAR* text) {
  size_t n = Units(text);
  if (n > kMaxTextUnits) n = kMaxTextUnits;
  // The text is cut on a private copy, so the caller's string stays whole. A null text removes the
  // caption.
  std::unique_ptr<WCHAR[]> copy = text ? CopyUnits(text, n) : nullptr;
  CQVFGadget::setText(copy.get());
  layoutText();
}

void CQVFGadgetMarquee::setFont(uint16_t font) {
  m_font = font;
  layoutText();
}

// Must run after any change of text or font, since the measured size and the slide range depend on
// both. It also rewinds the command in progress: elapsed time returns to 0 and alpha to the value
// the last finished fade left.
void CQVFGadgetMarquee::layoutText() {
  m_textWidth = m_textHeight = 0;
  if (m_text && m_font != kNoFont && m_fonts) {
    const int32_t w = m_fonts->textWidth(m_text, m_font, 0xFFFF);
    m_textWidth = uint16_t(w < 0 ? 0 : w > 0xFFFF ? 0xFFFF : w);
    m_textHeight = m_fonts->fontHeight(m_font);
  }
  const int32_t tw = m_textWidth, th = m_textHeight;
  // The range holds positions of the text's centre, half a text size beyond each edge of the box.
  // A box at x 100, 200 wide, with a text 60 wide gives 70 to 330: at 70 the text's right edge
  // touches the box's left edge, and progress 1024 puts the centre at 200, the middle of the box.
  m_range[0] = int16_t(m_rect.x - tw / 2);
  m_range[1] = int16_t(m_rect.x + m_rect.w + tw / 2);
  m_range[2] = int16_t(m_rect.y - th / 2);
  m_range[3] = int16_t(m_rect.y + m_rect.h + th / 2);
  placeText(int16_t(m_progressX), int16_t(m_progressY));
  m_elapsed = 0;
  m_alpha = m_startAlpha;
  markDirty();
}

// Progress is held in 16 bits; a text slid past either end keeps sliding on as a signed
// value, so a second slide out of the same side moves on rather than jumping back.
void CQVFGadgetMarquee::placeText(int32_t px, int32_t py) {
  // 64 bits: a progress of two chained slides times a range of 16 bits passes 31 bits.
  const int32_t cx = int32_t(m_range[0] + int64_t(px) * (int32_t(m_range[1]) - m_range[0]) / kFull);
  const int32_t cy = int32_t(m_range[2] + int64_t(py) * (int32_t(m_range[3]) - m_range[2]) / kFull);
  // From the centre to the top left corner, which draw() needs.
  m_textX = cx - m_textWidth / 2;
  m_textY = cy - m_textHeight / 2;
}

QVStatus CQVFGadgetMarquee::queueCommand(uint32_t type, uintptr_t value, uint8_t alpha) {
  // Ownership of a set-text value passes here before any check, so the text is freed on the
  // refusals below too and the caller must not release it.
  std::unique_ptr<WCHAR[]> text(type == APP_MARQUEE_SET_TEXT ? reinterpret_cast<WCHAR*>(value) : nullptr);
  if (type > APP_MARQUEE_LAST) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  if (m_commands.size() >= kMaxCommands) return QVF_REPORT(kSource, QVSTATUS_NOROOM);
  CAppMarqueeCommand c;
  c.type = type;
  // Relies on the numbering of the types: the timed ones, whose value is a duration, come no later
  // than slide-down. For later types the value is a font, a text or unused.
  if (type <= APP_MARQUEE_SLIDE_DOWN) c.duration = uint32_t(value);
  if (type == APP_MARQUEE_FADE) c.alpha = alpha;
  if (type == APP_MARQUEE_SLIDE_LEFT) c.dx = -kStep;
  if (type == APP_MARQUEE_SLIDE_RIGHT) c.dx = kStep;
  if (type == APP_MARQUEE_SLIDE_UP) c.dy = -kStep;
  if (type == APP_MARQUEE_SLIDE_DOWN) c.dy = kStep;
  if (type == APP_MARQUEE_SET_FONT) c.font = uint16_t(value);
  if (text && Units(text.get()) > kMaxTextUnits) text[kMaxTextUnits] = 0;
  c.text = std::move(text);
  m_commands.push_back(std::move(c));
  return 0;
}

// Runs the frame animation and the command queue once per frame; the two are independent, and the
// animation goes on with an empty queue. Without metrics each call counts as 1.
void CQVFGadgetMarquee::update() {
  CQVFMetrics* metrics = m_application ? m_application->metrics() : nullptr;
  const uint32_t dt = metrics ? metrics->frameDelta(1, 50) : 1;
  if (frameAnimating) {
    m_frameTimer += dt;
    if (m_frameTimer >= kFrameStep) {
      m_frameImage = m_frameImage >= kLastFrame ? kFirstFrame : uint16_t(m_frameImage + 1);
      // Any excess over kFrameStep is dropped, so at most one picture is advanced per update.
      m_frameTimer = 0;
      markDirty();
    }
    if (m_application) m_application->resetIdleFrames();
  }
  if (m_commands.empty()) return;
  if (m_application) m_application->resetIdleFrames();
  m_elapsed += dt;
  // Every instant command after the head runs in the frame in which the command before it
  // ended; a timed command starts counting in the next frame.
  do {
    CAppMarqueeCommand& head = m_commands.front();
    const bool finished = m_elapsed >= head.duration;
    // Time is capped at the duration, so a command ends exactly on its target. A fade of 100 with
    // steps of 40 runs at 40, 80 and then 100; the extra 20 is not carried into the next command.
    run(head, finished ? head.duration : m_elapsed, finished);
    if (!finished) break;
    m_elapsed = 0;
    // The head reference is dead after this, and run() must not change the queue before it.
    m_commands.erase(m_commands.begin());
  } while (!m_commands.empty() && m_commands.front().duration == 0);
}

void CQVFGadgetMarquee::run(CAppMarqueeCommand& c, uint32_t t, bool finished) {
  switch (c.type) {
    case APP_MARQUEE_FADE: {
      // Sets the target at once, which also keeps the division below away from a zero duration.
      // The signed arithmetic lets a fade go down: from 255 to 0 over 200, time 50 gives 255 - 63
      // = 192.
      if (c.duration == 0)
        m_alpha = c.alpha;
      else
        m_alpha =
            uint8_t(m_startAlpha + (int64_t(c.alpha) - m_startAlpha) * int64_t(t) / int64_t(c.duration));
      markDirty();
      // The start value moves only at the end, so each frame interpolates from the same point
      // instead of compounding.
      if (finished) m_startAlpha = m_alpha;
      break;
    }
    case APP_MARQUEE_SLIDE_LEFT:
    case APP_MARQUEE_SLIDE_UP:
    case APP_MARQUEE_SLIDE_RIGHT:
    case APP_MARQUEE_SLIDE_DOWN: {
      const int64_t d = c.duration;
      // Computed afresh from the stored progress each frame: a left slide of 100 from 1024 is at
      // 1024 - 256 = 768 when t is 25.
      const int32_t px = int16_t(m_progressX) + int32_t(d > 0 ? int64_t(c.dx) * t / d : c.dx);
      const int32_t py = int16_t(m_progressY) + int32_t(d > 0 ? int64_t(c.dy) * t / d : c.dy);
      placeText(px, py);
      markDirty();
      if (finished) {
        // Committed only at the end, in 16 bits: a second left slide from 0 stores 64512, which
        // the int16_t casts read back as -1024.
        m_progressX = uint16_t(m_progressX + c.dx);
        m_progressY = uint16_t(m_progressY + c.dy);
      }
      break;
    }
    case APP_MARQUEE_SET_FONT: setFont(c.font); break;
    case APP_MARQUEE_SET_TEXT: setCaption(c.text.get()); break;
    case APP_MARQUEE_CLEAR:
      clearState();
      markDirty();
      break;
    default: break;  // wait
  }
}

void CQVFGadgetMarquee::draw(const QVRect& screen, uint8_t) {
  if (!m_graphics || !m_graphics->isDirty(screen)) return;
  m_graphics->flush();
  // The clip is what hides the text as it slides past the box; it is reset at the end so that
  // later drawing is not cut to this box.
  m_graphics->setClip(screen);
  if (frameShown) {
    const int32_t fw = m_graphics->blobWidth(m_frameImage);
    m_graphics->drawBlob(m_frameImage, int16_t(screen.x + (screen.w - fw) / 2), screen.y, 0, 255);
  }
  if (m_text && m_font != kNoFont && m_fonts) {
    // Text positions are the gadget's own coordinates, like its rectangle.
    const int32_t x = m_textX + (screen.x - m_rect.x), y = m_textY + 2 + (screen.y - m_rect.y);
    m_fonts->drawText(m_text, int16_t(x), int16_t(y), m_textWidth, 0, m_font, m_alpha);
  }
  m_graphics->flush();
  m_graphics->resetClip();
}

// ---------------------------------------------------------------------------------------------
// Saved state.

QVStatus CQVFGadgetMarquee::serialise(QVStream* stream) {
  const QVStatus r = QVStreamDirection(stream) == 1 ? readState(stream) : writeState(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Text size, place and range are not stored but worked out again here. Elapsed time and current
  // alpha are not stored either, so the front command starts over, after a write as well as after
  // a read.
  layoutText();
  return 0;
}

// Field order and widths must match readState(), which parses the bytes itself. Each command
// writes all its fields whatever its type.
QVStatus CQVFGadgetMarquee::writeState(QVStream* stream) {
  std::unique_ptr<WCHAR[]> unused;
  QVStatus r = QVStreamSerialiseU16(stream, &m_progressX, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &m_progressY, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_startAlpha, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &m_font, 1);
  if (r >= 0) r = QVFSerialiseGadgetText(stream, m_text, &unused);
  uint16_t count = uint16_t(m_commands.size());
  if (r >= 0) r = QVStreamSerialiseU16(stream, &count, 1);
  for (CAppMarqueeCommand& c : m_commands) {
    // Signed steps travel as u16: -1024 is written as 64512, and i16be() reads it back as -1024.
    uint16_t dx = uint16_t(c.dx), dy = uint16_t(c.dy);
    if (r >= 0) r = QVStreamSerialiseU32(stream, &c.type, 1);
    if (r >= 0) r = QVStreamSerialiseU32(stream, &c.duration, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &c.alpha, 1);
    if (r >= 0) r = QVStreamSerialiseU16(stream, &dx, 1);
    if (r >= 0) r = QVStreamSerialiseU16(stream, &dy, 1);
    if (r >= 0) r = QVStreamSerialiseU16(stream, &c.font, 1);
    if (r >= 0) r = QVFSerialiseGadgetText(stream, c.text.get(), &unused);
    if (r < 0) break;
  }
  return r < 0 ? r : 0;
}

QVStatus CQVFGadgetMarquee::readState(QVStream* stream) {
  if (!stream) return QVSTATUS_FAILED;
  if (stream->version < 1) return QVSTATUS_BADVERSION;
  if (!stream->data || stream->position > stream->size) return QVSTATUS_NODATA;
  // Reads the buffer directly; the stream's own position moves only at the end, so a failed read
  // leaves it where it was.
  QVByteReader in(stream->data + stream->position, size_t(stream->size) - stream->position);
  // Everything is parsed into locals first: a damaged state changes nothing.
  const uint16_t progressX = in.u16be(), progressY = in.u16be();
  const uint8_t startAlpha = in.u8();
  const uint16_t font = in.u16be();
  std::unique_ptr<WCHAR[]> text;
  if (!ReadText(in, &text)) return in.ok() ? QVSTATUS_NOMEMORY : QVSTATUS_NODATA;
  const uint16_t count = in.u16be();
  if (!in.ok()) return QVSTATUS_NODATA;
  // Checked before the reserve, so a damaged count cannot ask for a large allocation. It is the
  // same limit queueCommand() keeps, so a full queue can be read back.
  if (count > kMaxCommands) return QVSTATUS_BADSTATE;
  std::vector<CAppMarqueeCommand> commands;
  commands.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    CAppMarqueeCommand c;
    c.type = in.u32be();
    c.duration = in.u32be();
    c.alpha = in.u8();
    c.dx = in.i16be();
    c.dy = in.i16be();
    c.font = in.u16be();
    if (!ReadText(in, &c.text)) return in.ok() ? QVSTATUS_NOMEMORY : QVSTATUS_NODATA;
    // The type picks the command's effect: anything past the last one is damage.
    if (c.type > APP_MARQUEE_LAST) return QVSTATUS_BADSTATE;
    commands.push_back(std::move(c));
  }
  // Nothing below can answer an error, so the state is taken over as a whole.
  m_progressX = progressX;
  m_progressY = progressY;
  m_startAlpha = startAlpha;
  m_font = font;
  // The base setter is enough here, as serialise() lays the text out once the read has succeeded.
  CQVFGadget::setText(text.get());
  m_commands = std::move(commands);
  stream->position = uint16_t(stream->position + in.pos());
  return 0;
}

CQVFObject* AppCreateGadgetMarquee() { return new (std::nothrow) CQVFGadgetMarquee; }
