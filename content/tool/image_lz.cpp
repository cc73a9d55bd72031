// LZ packer: greedy matching over a hash chain, choosing for each match the cheapest command
// that can express its distance and length.
#include "content/tool/image_lz.h"

#include <algorithm>

#include "base/qv_bytes.h"
#include "base/qv_image_formats.h"

namespace vzpack {
namespace {

constexpr size_t kMaxNear = 255;     // command c, argument d >= c: c bytes from d back
constexpr size_t kMaxFar = 508;      // command c, argument d < c: d bytes from 511 - c back
constexpr size_t kAbsLimit = 65536;  // absolute copies address the first 64 KiB
constexpr size_t kMaxLong = 65535;
constexpr int kChainSteps = 48;

struct Streams {
  std::vector<uint8_t> cmd, arg, lit;

  void flushLiterals(const uint8_t* p, size_t n) {
    while (n >= 3) {
      const size_t k = std::min<size_t>(n, 255);
      if (n - k == 1 || n - k == 2) {  // leave at least 3 for the next run command
        const size_t k2 = n - 3 < 255 ? n - 3 : 252;
        cmd.insert(cmd.end(), {1, uint8_t(k2)});
        lit.insert(lit.end(), p, p + k2);
        p += k2;
        n -= k2;
        continue;
      }
      cmd.insert(cmd.end(), {1, uint8_t(k)});
      lit.insert(lit.end(), p, p + k);
      p += k;
      n -= k;
    }
    for (; n; --n, ++p) {
      cmd.push_back(0);
      lit.push_back(*p);
    }
  }
};

// Longest length a command can copy from distance d back at output position pos, and the
// stream cost of that command in bytes.
size_t MaxLenFor(size_t pos, size_t d, int* cost) {
  if (d >= 3 && d <= kMaxNear) {
    *cost = 2;
    return d;
  }
  if (d > kMaxNear && d <= kMaxFar) {
    *cost = 2;
    return 510 - d;
  }
  if (pos - d < kAbsLimit) {
    *cost = 4;
    return kMaxLong;
  }
  *cost = 0;
  return 0;
}

}  // namespace

std::vector<uint8_t> LzCompress(const uint8_t* data, size_t n) {
  Streams s;
  constexpr int kHashBits = 15;
  std::vector<int32_t> head(size_t(1) << kHashBits, -1), prev(n, -1);
  auto hash = [&](size_t i) {
    return (uint32_t(data[i]) * 0x9E3779B1u ^ uint32_t(data[i + 1]) * 0x85EBCA77u ^ uint32_t(data[i + 2])) >>
           (32 - kHashBits);
  };
  auto insert = [&](size_t i) {
    if (i + 2 >= n) return;
    const uint32_t h = hash(i) & ((1u << kHashBits) - 1);
    prev[i] = head[h];
    head[h] = int32_t(i);
  };
  size_t litStart = 0, i = 0;
  while (i < n) {
    size_t bestLen = 0, bestDist = 0;
    int bestCost = 0;
    // A byte run: command 1, 0, m repeats one literal up to 255 times.
    size_t run = 1;
    while (i + run < n && run < 255 && data[i + run] == data[i]) ++run;
    // Distances 1 and 2 only have the absolute form; check them directly.
    for (size_t d = 1; d <= 2 && d <= i; ++d) {
      int cost;
      const size_t maxLen = std::min(MaxLenFor(i, d, &cost), n - i);
      size_t len = 0;
      while (len < maxLen && data[i + len] == data[i - d + len]) ++len;
      if (cost && len > bestLen) {
        bestLen = len;
        bestDist = d;
        bestCost = cost;
      }
    }
    if (i + 2 < n) {
      int32_t cand = head[hash(i) & ((1u << kHashBits) - 1)];
      for (int step = 0; cand >= 0 && step < kChainSteps; ++step, cand = prev[size_t(cand)]) {
        const size_t d = i - size_t(cand);
        int cost;
        const size_t maxLen = std::min(MaxLenFor(i, d, &cost), n - i);
        if (!cost || maxLen <= bestLen) continue;
        size_t len = 0;
        while (len < maxLen && data[i + len] == data[size_t(cand) + len]) ++len;
        if (len > bestLen || (len == bestLen && cost < bestCost)) {
          bestLen = len;
          bestDist = d;
          bestCost = cost;
        }
      }
    }
    const bool useMatch = bestLen >= 3 && int(bestLen) > bestCost && !(run >= 4 && run >= bestLen);
    const bool useRun = !useMatch && run >= 4;
    if (!useMatch && !useRun) {
      insert(i);
      ++i;
      continue;
    }
    s.flushLiterals(data + litStart, i - litStart);
    size_t len;
    if (useRun) {
      len = run;
      s.cmd.insert(s.cmd.end(), {1, 0, uint8_t(run)});
      s.lit.push_back(data[i]);
    } else {
      len = bestLen;
      const size_t d = bestDist;
      if (d >= 3 && d <= kMaxNear) {
        s.cmd.push_back(uint8_t(len));
        s.arg.push_back(uint8_t(d));
      } else if (d > kMaxNear && d <= kMaxFar) {
        s.cmd.push_back(uint8_t(511 - d));
        s.arg.push_back(uint8_t(len));
      } else {
        const size_t src = i - d;
        if (len <= 255) {
          s.cmd.insert(s.cmd.end(), {2, uint8_t(len)});
          s.arg.insert(s.arg.end(), {uint8_t(src >> 8), uint8_t(src)});
        } else {
          s.cmd.insert(s.cmd.end(), {2, 0, uint8_t(len >> 8)});
          s.arg.push_back(uint8_t(src >> 8));
          s.cmd.push_back(uint8_t(len));
          s.arg.push_back(uint8_t(src));
        }
      }
    }
    for (size_t k = 0; k < len; ++k) insert(i + k);
    i += len;
    litStart = i;
  }
  s.flushLiterals(data + litStart, n - litStart);

  QVByteWriter w;
  w.u8(0);
  w.u8(uint8_t(QV_LZ_HEADER_SIZE));
  w.zeros(6);
  w.u32be(uint32_t(n));
  w.u32be(uint32_t(s.cmd.size()));
  w.u32be(uint32_t(s.arg.size()));
  w.u32be(uint32_t(s.lit.size()));
  w.u32be(0);
  w.bytes(s.cmd.data(), s.cmd.size());
  w.bytes(s.arg.data(), s.arg.size());
  w.bytes(s.lit.data(), s.lit.size());
  return std::move(w.buffer());
}

}  // namespace vzpack
