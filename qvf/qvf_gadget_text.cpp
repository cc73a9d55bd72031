// The saved form of a widget's owned text (see qvf_gadget_text.h).
#include "qvf/qvf_gadget_text.h"

#include <new>

#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
std::unique_ptr<WCHAR[]> Copy(const WCHAR* text, size_t units) {
  std::unique_ptr<WCHAR[]> c(new (std::nothrow) WCHAR[units + 1]);
  if (!c) return c;
  for (size_t i = 0; i < units; ++i) c[i] = text[i];
  c[units] = 0;
  return c;
}
}  // namespace

QVStatus QVFSerialiseGadgetText(QVStream* stream, const WCHAR* current, std::unique_ptr<WCHAR[]>* out) {
  if (!stream || !out) return QVSTATUS_FAILED;
  out->reset();
  if (QVStreamDirection(stream) == 1) {
    uint16_t length = 0;
    QVStatus r = QVStreamSerialiseU16(stream, &length, 1);
    if (r < 0) return r;
    if (length == 0) return 0;
    std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[size_t(length) + 1]);
    if (!buffer) return QVSTATUS_NOMEMORY;
    r = QVStreamSerialiseChars(stream, length, buffer.get(), 1);
    if (r < 0) return r;
    buffer[length] = 0;
    *out = std::move(buffer);
    return 0;
  }
  // A text longer than a length can say is cut to what fits (its zero then stays unwritten;
  // the reader terminates it).
  const size_t n = current ? QVFStrLenW(current) : 0;
  const size_t stored = current ? (n + 1 > 0xFFFF ? 0xFFFF : n + 1) : 0;
  uint16_t length = uint16_t(stored);
  QVStatus r = QVStreamSerialiseU16(stream, &length, 1);
  if (r < 0) return r;
  if (length) {
    std::unique_ptr<WCHAR[]> units = Copy(current, n);
    if (!units) return QVSTATUS_NOMEMORY;
    r = QVStreamSerialiseChars(stream, length, units.get(), 1);
    if (r < 0) return r;
    *out = std::move(units);
  }
  return 0;
}
