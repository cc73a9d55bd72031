// HTTP replies: the bytes are everything a server sends back (status line, headers, body).
// The platform's reply parser reads them as one buffer and as every prefix a receive could
// have delivered so far; what it answers must lie inside the bytes, and a complete head must
// stay complete, with the same status and length, once more bytes arrive.
#include <cstdint>

#include "platform/qv_inet.h"

namespace {

void Check(const QVInetReplyHead& head, size_t size) {
  if (head.error != QV_ERROR_SUCCESS) return;
  if (head.bodyOffset > size || head.bodySize > size - head.bodyOffset) __builtin_trap();
  if (head.haveLength && head.bodySize > head.contentLength) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (256u << 10)) return 0;
  const QVInetReplyHead whole = QVInetParseReply(data, size);
  Check(whole, size);
  // A few prefixes, as a reply arrives in pieces: once the head is complete, later bytes
  // change only how much of the body is there.
  const size_t steps[] = {size / 4, size / 2, size - (size > 0)};
  for (size_t n : steps) {
    const QVInetReplyHead part = QVInetParseReply(data, n);
    Check(part, n);
    if (part.error != QV_ERROR_IO_PENDING && part.error != whole.error) __builtin_trap();
    if (part.error == QV_ERROR_SUCCESS &&
        (part.statusCode != whole.statusCode || part.contentLength != whole.contentLength ||
         part.bodyOffset != whole.bodyOffset))
      __builtin_trap();
  }
  return 0;
}
