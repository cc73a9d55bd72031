// LZ decompressor: walks the command stream, taking counts and offsets from the argument
// stream and raw bytes from the literal stream. Every read and write is bounded.
#include "core/qv_lz.h"

#include <cstring>

#include "base/qv_bytes.h"

namespace {

struct LzStreams {
  QVByteReader cmd, arg, lit;
  uint8_t* out;
  size_t cap, pos = 0;

  bool nextCmd(uint32_t& v) {
    if (!cmd.remaining()) return false;
    v = cmd.u8();
    return true;
  }
  bool nextArg(uint32_t& v) {
    if (!arg.remaining()) return false;
    v = arg.u8();
    return true;
  }
  bool literals(size_t n) {
    if (n > lit.remaining() || n > cap - pos) return false;
    if (n) std::memcpy(out + pos, lit.span(n), n);
    pos += n;
    return true;
  }
  bool repeatLiteral(size_t n) {
    if (!lit.remaining() || n > cap - pos) return false;
    std::memset(out + pos, lit.u8(), n);
    pos += n;
    return true;
  }
  // Copies n bytes from output position src; the source must already be written. A copy
  // longer than its distance repeats the bytes it is writing, so overlap goes byte by byte.
  bool copyFrom(size_t src, size_t n) {
    if (src >= pos || n > cap - pos) return false;
    if (pos - src >= n) {
      std::memcpy(out + pos, out + src, n);
      pos += n;
    } else {
      for (size_t i = 0; i < n; ++i, ++pos) out[pos] = out[src + i];
    }
    return true;
  }
  bool copyBack(size_t distance, size_t n) {
    if (distance > pos) return false;
    return copyFrom(pos - distance, n);
  }
};

}  // namespace

int32_t QVDecompress(const void* block, size_t blockSize, void* out, size_t outCap) {
  if (!block) return -1;
  QVByteReader b(block, blockSize);
  const uint32_t cmdOff = b.u8At(1);
  const uint32_t unpacked = b.u32beAt(8);
  const uint32_t cmdLen = b.u32beAt(12), argLen = b.u32beAt(16), litLen = b.u32beAt(20);
  if (!b.ok() || blockSize < 24) return -1;
  // The three streams follow one another from the command stream's offset.
  QVByteReader streams = b.from(cmdOff);
  LzStreams s{streams.take(cmdLen), streams.take(argLen), streams.take(litLen), static_cast<uint8_t*>(out),
              outCap};
  if (!streams.ok()) return -1;
  if (unpacked > outCap || unpacked > uint32_t(INT32_MAX)) return -1;
  if (!out && outCap) return -1;

  uint32_t c, n, m, p1, p2, a, bb;
  while (s.nextCmd(c)) {
    bool ok;
    switch (c) {
      case 0: ok = s.literals(1); break;
      case 1:
        if (!s.nextCmd(n)) return -1;
        if (n >= 3) {
          ok = s.literals(n);
        } else if (n != 0) {
          ok = true;  // a run of one or two writes nothing
        } else {
          if (!s.nextCmd(m)) return -1;
          ok = m >= 4 ? s.repeatLiteral(m) : true;
        }
        break;
      case 2:
        if (!s.nextCmd(n)) return -1;
        if (n >= 3) {
          ok = s.nextArg(p1) && s.nextArg(p2) && s.copyFrom(p1 * 256 + p2, n);
        } else {
          ok = s.nextCmd(a) && s.nextArg(p1) && s.nextCmd(bb) && s.nextArg(p2) &&
               s.copyFrom(p1 * 256 + p2, a * 256 + bb);
        }
        break;
      default:
        if (!s.nextArg(n)) return -1;
        ok = c <= n ? s.copyBack(n, c) : s.copyBack(511 - c, n);
        break;
    }
    if (!ok) return -1;
  }
  return int32_t(unpacked);
}
