// Blob sets: parsing 'aBST' data into one storage buffer per set with every blob checked
// first, the blob map and set list, copies and recolouring, and the clipped row writers that
// draw blobs through their run-length masks.
#include "core/qv_blob.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "base/qv_bytes.h"
#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_core_context.h"
#include "core/qv_lz.h"
#include "core/qv_rows565.h"

// Turns packed sprite sets into drawable blobs and draws them by id. Parsing checks a whole set
// first, then fills one buffer and publishes each blob pointer in the map, while the set list owns
// the sets. A draw call looks its id up in the map, clips the placement to a span in blob
// coordinates and hands that span to a 16-bit or 32-bit writer. The tables and the clip state live
// in g_core, so QVStartGraphicsBlob has to run before sets are loaded or drawn. Map entries point
// into a set's records and have to be emptied before those are freed.
constinit QVBlob**& g_blobMap = g_core.blobMap;
constinit uint16_t& g_blobMapCount = g_core.blobMapCount;
constinit QVBlobSet**& g_blobSetList = g_core.blobSetList;
constinit uint16_t& g_blobSetListCount = g_core.blobSetListCount;
constinit uint8_t& g_blobClipMode = g_core.blobClipMode;
constinit QVRect& g_blobClipRect = g_core.blobClipRect;

namespace {

// Sets and their storage are capped so a damaged header cannot ask for gigabytes.
constexpr uint64_t kMaxSetBytes = 64u << 20;

// Rounds up to an even size so the next 16-bit pixels start on an even offset: 5 gives 6, 6 stays
// 6.
inline uint32_t Even(uint32_t n) { return (n + 1) & ~1u; }

// Walks the run-length mask of a w x h blob: every row's runs must add up to w exactly within
// the mask bytes. Answers the number of opaque pixels, or -1 for a damaged mask.
int64_t CountOpaque(QVByteReader m, int w, int h) {
  // The run kind carries over from row to row and is not reset. With w = 4, the bytes 1, 3, 4
  // describe a row of one transparent and three opaque pixels, then a fully transparent row. A
  // zero run flips the kind without covering pixels, which also lets a run exceed 255: 255, 0, 45
  // covers 300 pixels of one kind.
  bool opaque = false;
  int64_t count = 0;
  for (int r = 0; r < h; ++r) {
    for (int sum = 0; sum < w;) {
      // Zero runs do not advance sum, so it is this check that ends the loop on a mask made of
      // zeros.
      if (!m.remaining()) return -1;
      const int run = m.u8();
      // A run may not spill into the next row, because the drawing loops restart their column
      // count at each row and trust the sum to hit w exactly.
      if (sum + run > w) return -1;
      if (opaque) count += run;
      opaque = !opaque;
      sum += run;
    }
  }
  return count;
}

// Palettised pixels are one index a byte; every one must name an entry of the palette.
bool IndicesInPalette(QVByteReader indices, uint32_t entries) {
  while (indices.remaining())
    if (indices.u8() >= entries) return false;
  return true;
}

// One directory record, kept between the two passes of parse so that the second can fill storage
// from sizes the first has verified.
struct DirEntry {
  uint16_t id, width, height;
  uint8_t hasMask;
  uint32_t maskBytes;
  // Bytes this blob takes in the unpacked data: pixel bytes when raw, otherwise one palette index
  // each.
  uint32_t amount;
  // Bytes the pixels take in the set's buffer after palette expansion, so 100 indices give 200.
  uint32_t pixelBytes;
};

// Writers for one run of destination pixels from as many source pixels; each clears the
// destination mask words it writes.
struct Copy565 {
  void operator()(uint16_t* d, uint16_t* dm, const uint16_t* s, int n) const {
    std::memcpy(d, s, size_t(n) * 2);
    if (dm) std::memset(dm, 0, size_t(n) * 2);
  }
};
struct Blend565 {
  // Made from alpha >> 3, so alpha 128 becomes 16 and 255 becomes 31; alpha 256 goes to a plain
  // copy instead.
  uint32_t a;  // 0..31
  void operator()(uint16_t* d, uint16_t* dm, const uint16_t* s, int n) const {
    g_rows565->blend(d, s, nullptr, n, a);
    if (dm) std::memset(dm, 0, size_t(n) * 2);
  }
};
struct Add565 {
  uint32_t k;  // alpha >> 4, 0..16
  void operator()(uint16_t* d, uint16_t* dm, const uint16_t* s, int n) const {
    g_rows565->add(d, s, nullptr, n, k);
    if (dm) std::memset(dm, 0, size_t(n) * 2);
  }
};
// RGBA4444 pixels carry their own 4-bit alpha; 0 leaves the destination untouched.
struct Rgba4444 {
  uint16_t alpha;
  bool full;  // alpha 256 or the additive flag (which has no further effect here)
  void operator()(uint16_t* dp, uint16_t* dmp, const uint16_t* sp, int n) const {
    for (int i = 0; i < n; ++i) {
      uint16_t* d = dp + i;
      const uint16_t s = sp[i];
      const int a = s & 15;
      // Skipping here also leaves the destination mask word alone, unlike the other writers, which
      // clear the whole run.
      if (!a) continue;
      const int r4 = s >> 12, g4 = (s >> 8) & 15, b4 = (s >> 4) & 15;
      // Widens 4-bit channels by repeating the top bit in the new low bits, so that 15 reaches
      // full scale: 15 becomes 31 in red and blue and 63 in green, while 8 becomes 17 and 35.
      const int sr = r4 << 1 | r4 >> 3, sg = g4 << 2 | (g4 >> 3) * 3, sb = b4 << 1 | b4 >> 3;
      if (a == 15 && (full || alpha >= 255)) {
        *d = uint16_t(sr << 11 | sg << 5 | sb);
      } else {
        // The weight is in sixteenths. Pixel alpha 8 with draw alpha 128 gives 8 * 128 / 256 = 4,
        // moving the destination a quarter of the way to the source. A weight of 15 would stop
        // short of the source, which is why full opacity is handled separately above.
        const int f = full ? a : alpha * a / 256;
        const int dr = *d >> 11, dg = (*d >> 5) & 63, db = *d & 31;
        const int r = dr + (((sr - dr) * f) >> 4), g = dg + (((sg - dg) * f) >> 4),
                  b = db + (((sb - db) * f) >> 4);
        *d = uint16_t(r << 11 | g << 5 | b);
      }
      if (dmp) dmp[i] = 0;
    }
  }
};

// Source pixels [c, c + n) of a blob row onto a destination row. Unmirrored they land at
// col0 + c onwards; mirrored, in reverse order ending at col0 - c, so they are turned round
// through a small buffer a piece at a time.
template <class Op>
void DrawRun(uint16_t* row, uint16_t* mrow, int32_t col0, bool mirrored, const uint16_t* src, int32_t c,
             int32_t n, const Op& op) {
  // Masked rows call this for each opaque run, including runs wholly outside the span, whose
  // clipped length comes out zero or negative.
  if (n <= 0) return;
  if (!mirrored) {
    op(row + col0 + c, mrow ? mrow + col0 + c : nullptr, src, n);
    return;
  }
  constexpr int32_t kPiece = 256;
  uint16_t turned[kPiece];
  // Works through the run in pieces so that a fixed stack buffer serves a blob of any width.
  for (int32_t done = 0; done < n; done += kPiece) {
    const int32_t len = std::min(kPiece, n - done);
    // Source pixels done .. done + len - 1 (blob columns c + done ..) land at decreasing columns.
    for (int32_t t = 0; t < len; ++t) turned[t] = src[done + len - 1 - t];
    // Leftmost destination column of this piece. With col0 = 9, c = 2 and n = 3, the piece starts
    // at 9 - 4 = 5 and covers columns 5 to 7, with the last source pixel placed first.
    const int32_t dx = col0 - (c + done + len - 1);
    op(row + dx, mrow ? mrow + dx : nullptr, turned, len);
  }
}

// Draws the span with the given pixel operation. Source rows are walked top to bottom even when
// mirrored vertically, because a masked blob can be read only in sequence; mirroring changes just
// the destination row. The span must already be clipped, as nothing here checks the destination
// bounds.
template <class Op>
void DrawRows(uint16_t* dst, uint16_t* dstMask, int32_t stride, const QVBlob* b, int32_t x, int32_t y,
              const QVBlobSpan& s, uint16_t flags, const Op& op) {
  const bool hm = flags & QV_BLOB_HMIRROR, vm = flags & QV_BLOB_VMIRROR;
  const int32_t w = b->width, h = b->height;
  const uint16_t* src = reinterpret_cast<const uint16_t*>(b->pixels);
  // Destination of blob column c is col0 + c (mirrored: col0 - c); of blob row r, rowOf(r).
  const int32_t col0 = hm ? x + w - 1 : x;
  auto rowOf = [&](int32_t r) { return vm ? y + h - 1 - r : y + r; };
  // Without a mask every pixel is stored, so a row's start can be computed directly and rows above
  // the span need no walk.
  if (!b->hasMask) {
    for (int32_t r = s.r0; r < s.r1; ++r) {
      const size_t off = size_t(rowOf(r)) * size_t(stride);
      DrawRun(dst + off, dstMask ? dstMask + off : nullptr, col0, hm, src + size_t(r) * size_t(w) + s.c0,
              s.c0, s.c1 - s.c0, op);
    }
    return;
  }
  // Masked: runs alternate transparent, opaque, ... across rows; opaque runs take the next
  // pixels. Rows above the span are walked to consume their runs and pixels.
  const uint8_t* m = b->mask;
  // Declared outside the row loop to match CountOpaque: the alternation continues across row ends.
  bool opaque = false;
  for (int32_t r = 0; r < s.r1; ++r) {
    const bool visible = r >= s.r0;
    uint16_t* row = nullptr;
    uint16_t* mrow = nullptr;
    if (visible) {
      const size_t off = size_t(rowOf(r)) * size_t(stride);
      row = dst + off;
      mrow = dstMask ? dstMask + off : nullptr;
    }
    for (int32_t sum = 0; sum < w;) {
      const int32_t run = *m++;
      if (opaque) {
        if (visible) {
          // Trims the run to the span. A run of 5 starting at column 3 with c0 = 4 starts drawing
          // at column 4, one pixel into its source data.
          const int32_t a = std::max(sum, s.c0), e = std::min(sum + run, s.c1);
          DrawRun(row, mrow, col0, hm, src + (a - sum), a, e - a, op);
        }
        // Advances by the whole run, not the drawn part, since clipped pixels are stored too;
        // otherwise every later run would read the wrong pixels.
        src += run;
      }
      // Transparent runs store no pixels, so they change the kind and the column but not src.
      opaque = !opaque;
      sum += run;
    }
  }
}

// The unmasked, unmirrored opaque copy is a plain row copy.
void CopyRowsFast(uint16_t* dst, uint16_t* dstMask, int32_t stride, const QVBlob* b, int32_t x, int32_t y,
                  const QVBlobSpan& s) {
  const uint16_t* src = reinterpret_cast<const uint16_t*>(b->pixels);
  const size_t n = size_t(s.c1 - s.c0);
  for (int32_t r = s.r0; r < s.r1; ++r) {
    const size_t off = size_t(y + r) * size_t(stride) + size_t(x + s.c0);
    std::memcpy(dst + off, src + size_t(r) * b->width + size_t(s.c0), n * 2);
    if (dstMask) std::memset(dstMask + off, 0, n * 2);
  }
}

// Looks up a slot and answers null when the map is not made, the id is past its end or the slot is
// empty.
QVBlob* MapEntry(uint32_t id) { return (g_blobMap && id < g_blobMapCount) ? g_blobMap[id] : nullptr; }

}  // namespace

// ---- sets ----

QVStatus QVBlobSet::parse(const uint8_t* data, size_t size, uint8_t postLoadFlag) {
  // Sizes and offsets come from the data itself, so each is checked before use. The set must be
  // empty on entry, because success overwrites blobs and buffer without freeing what they held.
  QVByteReader r(data, size);
  const uint16_t paletteOffset = r.u16be();
  const uint32_t unpackedSize = r.u32be();
  const uint32_t packedSize = r.u32be();
  const uint16_t n = r.u16be();
  const uint8_t format = r.u8();
  const uint8_t compression = r.u8();
  const uint8_t storedEntries = r.u8();
  if (!r.ok()) return QVSTATUS_FAILED;
  // The entry count is one byte, so 256 is stored as 0. For zlib data 0 means no palette at all,
  // and any index would then fail the palette check.
  const uint32_t entries = storedEntries ? storedEntries : (compression == QV_BLOB_ZLIB ? 0 : 256);
  // Offsets are 64-bit so that adding a large packedSize cannot wrap round and pass the size test
  // below.
  const uint64_t dirOffset = uint64_t(paletteOffset) + 2 * entries;
  const uint64_t dataOffset = dirOffset + QV_BST_DIRENTRY_SIZE * uint64_t(n);
  if (dataOffset + packedSize > size) return QVSTATUS_FAILED;
  QVByteReader palette = r.sub(paletteOffset, 2 * size_t(entries));
  const QVByteReader dirBytes = r.sub(size_t(dirOffset), QV_BST_DIRENTRY_SIZE * size_t(n));
  const QVByteReader packed = r.sub(size_t(dataOffset), packedSize);
  if (!palette.ok() || !dirBytes.ok() || !packed.ok()) return QVSTATUS_FAILED;

  // The blob data, unpacked when compressed.
  std::unique_ptr<uint8_t[]> unpacked;
  QVByteReader blobData = packed;
  if (compression != QV_BLOB_STORED) {
    if (unpackedSize > kMaxSetBytes) return QVSTATUS_NOMEMORY;
    // Asks for at least one byte so that an empty set still has a valid pointer.
    unpacked.reset(new (std::nothrow) uint8_t[unpackedSize ? unpackedSize : 1]);
    if (!unpacked) return QVSTATUS_NOMEMORY;
    if (compression == QV_BLOB_ZLIB) {
      uLongf out = unpackedSize;
      // The length has to match as well as the status: a stream that ends early can still succeed,
      // and would leave the tail of the buffer uninitialised.
      if (uncompress(unpacked.get(), &out, packed.data(), packedSize) != Z_OK || out != unpackedSize)
        return QVSTATUS_FAILED;
    } else {
      if (QVDecompress(packed.data(), packed.size(), unpacked.get(), unpackedSize) != int32_t(unpackedSize))
        return QVSTATUS_FAILED;
    }
    blobData = QVByteReader(unpacked.get(), unpackedSize);
  }
  // Just these zlib formats hold finished pixels. Every other combination holds palette indices
  // that are expanded in the second pass.
  const bool raw = compression == QV_BLOB_ZLIB &&
                   (format == QV_BLOB_RGB565 || format == QV_BLOB_RGBA4444 || format == QV_BLOB_ARGB32);
  const bool wide = g_screenDepth == 32;

  // First pass: read and check the directory and each blob's data; size the storage.
  std::unique_ptr<DirEntry[]> dir(new (std::nothrow) DirEntry[n ? n : 1]);
  if (!dir) return QVSTATUS_NOMEMORY;
  QVByteReader d = dirBytes;
  uint64_t storage = 0;
  for (uint16_t i = 0; i < n; ++i) {
    DirEntry& e = dir[i];
    e.id = d.u16be();
    e.width = d.u16be();
    e.height = d.u16be();
    e.hasMask = d.u8();
    d.skip(1);
    // Two fields whose meaning depends on the depth. At 32 bits they are the halves of one count,
    // so 0x0001 and 0x0200 give 0x10200; otherwise they are the mask size and the pixel amount.
    const uint16_t f8 = d.u16be(), f10 = d.u16be();
    if (wide) {  // the 32-bit form: one pixel byte count, no mask
      e.hasMask = 0;
      e.maskBytes = 0;
      e.amount = uint32_t(f8) << 16 | f10;
    } else {
      e.hasMask = e.hasMask ? 1 : 0;
      e.maskBytes = e.hasMask ? f8 : 0;
      e.amount = f10;
    }
    const uint64_t pixelBytes = raw ? e.amount : 2 * uint64_t(e.amount);
    const uint64_t pixels = uint64_t(e.width) * e.height;
    // Pixels the data must supply: the full area, or just the opaque ones when there is a mask.
    uint64_t needed = pixels;
    if (e.hasMask) {
      // The mask comes before the pixels in the data, and the second pass reads them in that same
      // order.
      const QVByteReader mask = blobData.take(e.maskBytes);
      if (!mask.ok()) return QVSTATUS_FAILED;
      const int64_t opaque = CountOpaque(mask, e.width, e.height);
      if (opaque < 0) return QVSTATUS_FAILED;
      needed = uint64_t(opaque);
    }
    // The stored pixel data is the amount in bytes: raw pixels, or one index per pixel.
    const QVByteReader stored = blobData.take(e.amount);
    if (!stored.ok()) return QVSTATUS_FAILED;
    if (wide) {
      // The 32-bit form needs at least four bytes a pixel and accepts extra, so a 10 x 10 blob
      // needs 400 or more. The 16-bit forms must match exactly.
      if (pixelBytes < 4 * needed) return QVSTATUS_FAILED;
    } else if (raw) {
      const uint64_t unit = format == QV_BLOB_ARGB32 ? 4 : 2;
      if (pixelBytes != unit * needed) return QVSTATUS_FAILED;
    } else if (e.amount != needed) {
      return QVSTATUS_FAILED;
    }
    // Both display forms expand indices through the palette.
    if (!raw && !IndicesInPalette(stored, entries)) return QVSTATUS_FAILED;
    e.pixelBytes = uint32_t(pixelBytes);
    // Pixels and mask are each padded to even: 20 pixel bytes and 7 mask bytes take 20 + 8 = 28.
    // The step of out in the second pass must use the same sum, or blobs would overlap or run past
    // the buffer.
    storage += Even(e.pixelBytes) + uint64_t(Even(e.maskBytes));
    if (storage > kMaxSetBytes) return QVSTATUS_NOMEMORY;
  }
  if (!d.ok()) return QVSTATUS_FAILED;

  // Second pass: fill the storage; only now do the blobs enter the map.
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[storage ? storage : 1]());
  // Records start zeroed, which leaves mask null for blobs that have none.
  std::unique_ptr<QVBlob[]> recs(new (std::nothrow) QVBlob[n ? n : 1]());
  if (!buf || !recs) return QVSTATUS_NOMEMORY;
  uint8_t* out = buf.get();
  // The first pass consumed the data, so reading starts again from the beginning.
  blobData.seek(0);
  for (uint16_t i = 0; i < n; ++i) {
    const DirEntry& e = dir[i];
    QVBlob& b = recs[i];
    b.id = e.id;
    b.format = format;
    b.width = e.width;
    b.height = e.height;
    b.hasMask = e.hasMask;
    b.pixels = out;
    b.pixelBytes = e.pixelBytes;
    b.maskOffset = Even(e.pixelBytes);
    if (e.hasMask) {
      b.mask = out + b.maskOffset;
      blobData.bytes(b.mask, e.maskBytes);
    }
    if (raw) {
      blobData.bytes(b.pixels, e.amount);
    } else {
      for (uint32_t k = 0; k < e.amount; ++k) {
        // An index selects a two-byte palette entry, copied as it stands: index 3 takes palette
        // bytes 6 and 7.
        const size_t idx = blobData.u8();
        b.pixels[2 * k] = palette.u8At(2 * idx);
        b.pixels[2 * k + 1] = palette.u8At(2 * idx + 1);
      }
    }
    // Stored pixels are little-endian; turn them round on a big-endian host.
    if constexpr (std::endian::native == std::endian::big) {
      uint16_t* p = reinterpret_cast<uint16_t*>(b.pixels);
      for (uint32_t k = 0; k < b.pixelBytes / 2; ++k) p[k] = uint16_t(p[k] >> 8 | p[k] << 8);
    }
    b.inUse = 1;
    out += Even(e.pixelBytes) + Even(e.maskBytes);
  }
  if (!blobData.ok() || !palette.ok()) return QVSTATUS_FAILED;  // the first pass checked every part
  // No failure in parsing is possible from here on, so ownership passes to the set and the blobs
  // may be published.
  count = n;
  blobs = recs.release();
  buffer = buf.release();
  bufferSize = uint32_t(storage);
  // An id past the end of the map is passed over, though the set still owns that blob. When an id
  // occurs twice, the later blob takes the slot.
  for (uint16_t i = 0; i < n; ++i)
    if (g_blobMap && blobs[i].id < g_blobMapCount) g_blobMap[blobs[i].id] = &blobs[i];
  return postLoadFlag ? postLoad() : QVStatus(QVSTATUS_OK);
}

QVStatus QVBlobSet::postLoad() { return QVSTATUS_OK; }

// Empties the map slots first, while the records can still be read for their ids. Resetting the
// fields makes a repeated call harmless, and callers also use it on sets whose load failed.
void QVBlobSet::unload() {
  for (uint16_t i = 0; blobs && i < count; ++i)
    if (g_blobMap && blobs[i].id < g_blobMapCount) g_blobMap[blobs[i].id] = nullptr;
  delete[] blobs;
  delete[] buffer;
  blobs = nullptr;
  buffer = nullptr;
  bufferSize = 0;
  count = 0;
}

// Duplicates the storage in one block, then rebuilds the pointers. The new set has neither a set
// id nor a place in the list yet; QVCopyBlobSet gives it both.
QVBlobSet* QVBlobSet::copyAs(uint16_t idBase) const {
  std::unique_ptr<QVBlobSet> set(new (std::nothrow) QVBlobSet{});
  if (!set) return nullptr;
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[bufferSize ? bufferSize : 1]);
  std::unique_ptr<QVBlob[]> recs(new (std::nothrow) QVBlob[count ? count : 1]());
  if (!buf || !recs) return nullptr;
  if (bufferSize) std::memcpy(buf.get(), buffer, bufferSize);
  for (uint16_t i = 0; i < count; ++i) {
    const QVBlob& s = blobs[i];
    QVBlob& b = recs[i];
    b = s;
    // Ids follow the position in the set, not the source ids: base 100 with three blobs gives 100,
    // 101 and 102.
    b.id = uint16_t(idBase + i);
    // Keeps each pointer's offset within the old buffer and applies it to the new one, so the copy
    // does not refer to the source's storage.
    b.pixels = s.pixels ? buf.get() + (s.pixels - buffer) : nullptr;
    b.mask = s.mask ? buf.get() + (s.mask - buffer) : nullptr;
  }
  set->count = count;
  set->bufferSize = bufferSize;
  set->blobs = recs.release();
  set->buffer = buf.release();
  for (uint16_t i = 0; i < count; ++i)
    if (g_blobMap && set->blobs[i].id < g_blobMapCount) g_blobMap[set->blobs[i].id] = &set->blobs[i];
  return set.release();
}

// Stops first, so a restart releases earlier sets and tables. A configured size of 0 selects the
// defaults of 64 blobs and 32 sets.
QVStatus QVStartGraphicsBlob() {
  QVStopGraphicsBlob();
  const uint16_t mapSize = g_startupConfig.blobMapSize ? g_startupConfig.blobMapSize : 64;
  const uint16_t listSize = g_startupConfig.blobSetListSize ? g_startupConfig.blobSetListSize : 32;
  g_blobMap = new (std::nothrow) QVBlob*[mapSize]();
  g_blobSetList = new (std::nothrow) QVBlobSet*[listSize]();
  if (!g_blobMap || !g_blobSetList) {
    // The counts are still zero from the stop above, so this frees whichever table was made
    // without walking its slots.
    QVStopGraphicsBlob();
    return QVSTATUS_FAILED;
  }
  g_blobMapCount = mapSize;
  g_blobSetListCount = listSize;
  g_blobClipMode = 1;
  return QVSTATUS_OK;
}

// Deletes the sets before the tables, since unload writes to the blob map. With nothing started it
// merely resets the fields.
void QVStopGraphicsBlob() {
  for (uint16_t i = 0; g_blobSetList && i < g_blobSetListCount; ++i) {
    if (QVBlobSet* s = g_blobSetList[i]) {
      s->unload();
      delete s;
      g_blobSetList[i] = nullptr;
    }
  }
  delete[] g_blobSetList;
  delete[] g_blobMap;
  g_blobSetList = nullptr;
  g_blobMap = nullptr;
  g_blobSetListCount = 0;
  g_blobMapCount = 0;
}

QVBlobSet* QVFindBlobSet(uint16_t setId) {
  for (uint16_t i = 0; g_blobSetList && i < g_blobSetListCount; ++i)
    if (g_blobSetList[i] && g_blobSetList[i]->setId == setId) return g_blobSetList[i];
  return nullptr;
}

// On success the list owns the set and QVStopGraphicsBlob will delete it; on failure the caller
// keeps it. Duplicate ids are not looked for here, so callers search with QVFindBlobSet first.
QVStatus _AddBlobSet(QVBlobSet* set) {
  for (uint16_t i = 0; g_blobSetList && i < g_blobSetListCount; ++i)
    if (!g_blobSetList[i]) {
      g_blobSetList[i] = set;
      return QVSTATUS_OK;
    }
  return QVSTATUS_NOROOM;
}

// Leaves a hole that _AddBlobSet can fill again; the caller becomes responsible for the set.
void _RemoveBlobSet(QVBlobSet* set) {
  for (uint16_t i = 0; g_blobSetList && i < g_blobSetListCount; ++i)
    if (g_blobSetList[i] == set) g_blobSetList[i] = nullptr;
}

// A set that is already listed counts as success and is neither read again nor post-loaded.
QVStatus QVLoadBlobSet(uint16_t setId, uint8_t postLoad, uint8_t remappedOnly) {
  if (QVFindBlobSet(setId)) return QVSTATUS_OK;
  std::unique_ptr<QVBlobSet> set(new (std::nothrow) QVBlobSet{});
  if (!set) return QVSTATUS_NOMEMORY;
  const QVStatus st = set->load(setId, postLoad, remappedOnly);
  if (st < 0) {
    // QVBlobSet has no destructor, so deleting it would not free its storage. Unloading also takes
    // back map entries when the failure came after parsing had published them.
    set->unload();
    return st;
  }
  set->setId = setId;
  if (_AddBlobSet(set.get()) < 0) {
    set->unload();
    return QVSTATUS_NOROOM;
  }
  set.release();
  return QVSTATUS_OK;
}

// Takes the set out of the list before freeing it, so that the list does not keep a dangling
// pointer.
QVStatus QVUnloadBlobSet(uint16_t setId) {
  QVBlobSet* set = QVFindBlobSet(setId);
  if (!set) return QVSTATUS_FAILED;
  _RemoveBlobSet(set);
  set->unload();
  delete set;
  return QVSTATUS_OK;
}

QVStatus QVPostLoadBlobSet(uint16_t setId) {
  QVBlobSet* set = QVFindBlobSet(setId);
  return set ? set->postLoad() : QVStatus(QVSTATUS_FAILED);
}

// An existing set under the new id counts as success and no copy is made.
QVStatus QVCopyBlobSet(uint16_t sourceSetId, uint16_t newSetId, uint16_t idBase) {
  const QVBlobSet* src = QVFindBlobSet(sourceSetId);
  if (!src) return QVSTATUS_NOTFOUND;
  if (QVFindBlobSet(newSetId)) return QVSTATUS_OK;
  QVBlobSet* copy = src->copyAs(idBase);
  if (!copy) return QVSTATUS_NOROOM;
  copy->setId = newSetId;
  if (_AddBlobSet(copy) < 0) {
    // copyAs has already entered the new blobs in the map, so they have to be taken out before the
    // copy is deleted.
    copy->unload();
    delete copy;
    return QVSTATUS_NOROOM;
  }
  return QVSTATUS_OK;
}

// Shifts the colour channels in place, on an 8-bit scale. With a reference set, a pixel changes
// only where the reference pixel at the same storage position has the key colour, so one set can
// mark which parts of another to tint.
QVStatus QVRecolourBlobSet(QVBlobSet* set, int8_t dRed, int8_t dGreen, int8_t dBlue,
                           const QVBlobSet* reference, uint16_t keyColour) {
  if (!set || !set->count) return QVSTATUS_FAILED;
  if (reference && reference->count != set->count) return QVSTATUS_FAILED;
  // Reading the format from the first blob is enough, since parse gives every blob of a set the
  // same one.
  const bool f4444 = set->blobs[0].format == QV_BLOB_RGBA4444;
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  for (uint16_t i = 0; i < set->count; ++i) {
    QVBlob& b = set->blobs[i];
    const QVBlob* rb = reference ? &reference->blobs[i] : nullptr;
    // Positions cannot be paired when the sizes differ, so such a blob is left as it was and the
    // call still succeeds.
    if (rb && rb->pixelBytes != b.pixelBytes) continue;
    uint16_t* p = reinterpret_cast<uint16_t*>(b.pixels);
    const uint16_t* rp = rb ? reinterpret_cast<const uint16_t*>(rb->pixels) : nullptr;
    for (uint32_t k = 0; k < b.pixelBytes / 2; ++k) {
      const uint16_t c = p[k];
      if (f4444) {
        // The low four bits are alpha, so they take no part in the key match and are kept
        // unchanged when the pixel is rebuilt.
        if (rp && (rp[k] & 0xFFF0) != (keyColour & 0xFFF0)) continue;
        const int r = clamp(((c >> 8) & 0xF0) + dRed), g = clamp(((c >> 4) & 0xF0) + dGreen),
                  bl = clamp((c & 0xF0) + dBlue);
        p[k] = uint16_t((r >> 4) << 12 | (g >> 4) << 8 | (bl >> 4) << 4 | (c & 15));
      } else {
        if (rp && rp[k] != keyColour) continue;
        // Red 20 of 31 is 160 here; adding 30 gives 190, stored as 23. Adding 7 gives 167, which
        // falls back to 20, so small changes can vanish. Clamping keeps a channel from spilling
        // into its neighbour.
        const int r = clamp(((c >> 8) & 0xF8) + dRed), g = clamp(((c >> 3) & 0xFC) + dGreen),
                  bl = clamp(((c << 3) & 0xF8) + dBlue);
        p[k] = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (bl >> 3));
      }
    }
  }
  return QVSTATUS_OK;
}

// Reference id 65535 means no reference; any other id that is not loaded is an error, not a
// recolour of every pixel.
QVStatus QVRecolourBlobSetById(uint16_t setId, int8_t dRed, int8_t dGreen, int8_t dBlue,
                               uint16_t referenceSetId, uint16_t keyColour) {
  QVBlobSet* set = QVFindBlobSet(setId);
  const QVBlobSet* ref = referenceSetId == 65535 ? nullptr : QVFindBlobSet(referenceSetId);
  if (!set || (referenceSetId != 65535 && !ref)) return QVSTATUS_NOTFOUND;
  return QVRecolourBlobSet(set, dRed, dGreen, dBlue, ref, keyColour);
}

// ---- drawing ----

QVBlob* QVGetBlob(uint16_t blobId) { return MapEntry(blobId & QV_BLOB_ID_MASK); }

void QVClipBlobsToScreen() { g_blobClipMode = 1; }
// Null leaves the mode and rectangle as they were. The rectangle is copied, so the caller's need
// not outlive the call.
void QVClipBlobsToRectangle(const QVRect* rect) {
  if (!rect) return;
  g_blobClipMode = 2;
  g_blobClipRect = *rect;
}
void QVClipBlobsToRectangleXYWH(int16_t x, int16_t y, int16_t w, int16_t h) {
  g_blobClipMode = 2;
  g_blobClipRect = {x, y, w, h};
}
// Drops the clip rectangle; _DrawBlob still limits drawing to the plane.
void QVUnclipBlobs() { g_blobClipMode = 0; }

// Picks the writer. The RGBA4444 test comes first because those pixels need their own alpha
// applied whatever the flags say. Alpha 0 draws nothing and values above 256 count as 256, which
// keeps the scaled weights within the ranges the writers expect.
void QVLLDrawBlob16BPP(uint16_t* dst, uint16_t* dstMask, int32_t stride, const QVBlob* b, int32_t x,
                       int32_t y, const QVBlobSpan& s, uint16_t flags, uint16_t alpha) {
  if (!alpha) return;
  if (alpha > 256) alpha = 256;
  const bool additive = flags & QV_BLOB_ADDITIVE;
  if (b->format == QV_BLOB_RGBA4444) {
    DrawRows(dst, dstMask, stride, b, x, y, s, flags, Rgba4444{alpha, alpha >= 256 || additive});
  } else if (additive) {
    DrawRows(dst, dstMask, stride, b, x, y, s, flags, Add565{uint32_t(alpha >> 4)});
  } else if (alpha < 256) {
    DrawRows(dst, dstMask, stride, b, x, y, s, flags, Blend565{uint32_t(alpha >> 3)});
  } else if (!b->hasMask && !(flags & (QV_BLOB_HMIRROR | QV_BLOB_VMIRROR))) {
    CopyRowsFast(dst, dstMask, stride, b, x, y, s);
  } else {
    DrawRows(dst, dstMask, stride, b, x, y, s, flags, Copy565{});
  }
}

// Transparency comes from the top byte of each pixel, not from a mask, so any pixel of the span
// can be addressed directly.
void QVLLDrawBlob32BPP(uint32_t* dst, int32_t stride, const QVBlob* b, int32_t x, int32_t y,
                       const QVBlobSpan& s, uint16_t flags, uint16_t alpha) {
  if (!alpha) return;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(b->pixels);
  const bool hm = flags & QV_BLOB_HMIRROR, vm = flags & QV_BLOB_VMIRROR;
  // The source is mirrored here, so the span is taken back to unmirrored blob space.
  for (int32_t r = s.r0; r < s.r1; ++r) {
    const int32_t dy = vm ? y + b->height - 1 - r : y + r;
    for (int32_t c = s.c0; c < s.c1; ++c) {
      const int32_t dx = hm ? x + b->width - 1 - c : x + c;
      const uint32_t p = src[size_t(r) * b->width + size_t(c)];
      uint32_t* d = dst + size_t(dy) * size_t(stride) + size_t(dx);
      const uint32_t sa = p >> 24;
      if (!sa) continue;
      if (sa == 255 && alpha >= 255) {
        *d = p;
        continue;
      }
      // Combines pixel and draw alpha: 128 with draw alpha 256 gives 128, so a channel going from
      // 0 towards 200 lands on 100.
      const int32_t f = int32_t(sa * alpha / 256);
      uint32_t v = 0;
      for (int sh = 0; sh <= 16; sh += 8) {
        const int32_t sc = (p >> sh) & 255, dc = (*d >> sh) & 255;
        v |= uint32_t(dc + (sc - dc) * f / 256) << sh;
      }
      *d = v;
    }
  }
}

QVStatus _DrawBlob(const QVBlob* blob, int16_t x, int16_t y, uint16_t flags, uint16_t alpha) {
  if (!blob || !blob->inUse) return QVSTATUS_FAILED;
  QVPlane* plane = g_drawPlane;
  uint16_t* px = plane ? QVGetPlaneBits(plane, 0) : nullptr;
  if (!px) return QVSTATUS_FAILED;
  const int32_t w = blob->width, h = blob->height;
  // Computed in 32 bits, because a 16-bit position plus the blob size can exceed the 16-bit range.
  int32_t vx0 = x, vy0 = y, vx1 = x + w, vy1 = y + h;
  if (!(flags & QV_BLOB_NOCLIP) && g_blobClipMode == 2) {
    const QVRect& c = g_blobClipRect;
    vx0 = std::max<int32_t>(vx0, c.x);
    vy0 = std::max<int32_t>(vy0, c.y);
    vx1 = std::min<int32_t>(vx1, int32_t(c.x) + c.w);
    vy1 = std::min<int32_t>(vy1, int32_t(c.y) + c.h);
  }
  // The plane's bounds always hold (clip mode 1 is exactly this), so no mode or flag can
  // write outside the plane.
  vx0 = std::max<int32_t>(vx0, 0);
  vy0 = std::max<int32_t>(vy0, 0);
  vx1 = std::min<int32_t>(vx1, plane->width);
  vy1 = std::min<int32_t>(vy1, plane->height);
  // A blob that is wholly out of view is a success, not an error.
  if (vx0 >= vx1 || vy0 >= vy1) return QVSTATUS_OK;
  // The visible part in blob coordinates; a mirrored blob shows the columns (rows) that land
  // there after mirroring.
  QVBlobSpan s;
  // For a blob 10 wide at x = -3, columns 0 to 6 of the plane are visible. Unmirrored that is blob
  // columns 3 to 9, so c0 = 3 and c1 = 10; mirrored it is -3 + 10 - 7 = 0 up to 7.
  if (flags & QV_BLOB_HMIRROR) {
    s.c0 = x + w - vx1;
    s.c1 = x + w - vx0;
  } else {
    s.c0 = vx0 - x;
    s.c1 = vx1 - x;
  }
  if (flags & QV_BLOB_VMIRROR) {
    s.r0 = y + h - vy1;
    s.r1 = y + h - vy0;
  } else {
    s.r0 = vy0 - y;
    s.r1 = vy1 - y;
  }
  if (g_screenDepth == 16) {
    QVLLDrawBlob16BPP(px, QVGetPlaneBits(plane, 1), plane->stride, blob, x, y, s, flags, alpha);
    return QVSTATUS_OK;
  }
  if (g_screenDepth == 32) {
    // The stride counts 16-bit units, so it is halved for 32-bit pixels.
    QVLLDrawBlob32BPP(reinterpret_cast<uint32_t*>(px), plane->stride / 2, blob, x, y, s, flags, alpha);
    return QVSTATUS_OK;
  }
  return QVSTATUS_BADBLOB;
}

// Flags may come from the high bits of the reference, from the argument or from both. Reference
// 0x1005 draws blob 5 mirrored horizontally.
QVStatus QVDrawBlob(uint16_t blobRef, int16_t x, int16_t y, uint16_t flags, uint16_t alpha) {
  const uint16_t id = blobRef & QV_BLOB_ID_MASK;
  if (!g_blobMap || id >= g_blobMapCount) return QVSTATUS_FAILED;
  return _DrawBlob(g_blobMap[id], x, y, uint16_t(flags | (blobRef & ~QV_BLOB_ID_MASK)), alpha);
}

// Draws in list order at full alpha, so later entries cover earlier ones. An id outside the map
// ends the list with a failure, and what was drawn before it stays.
QVStatus QVDrawBlobs(uint16_t count, const QVBlobDraw* list) {
  if (g_screenDepth != 16) return QVSTATUS_BADBLOB;
  for (uint16_t i = 0; list && i < count; ++i) {
    const uint16_t id = list[i].blobRef & QV_BLOB_ID_MASK;
    if (!g_blobMap || id >= g_blobMapCount) return QVSTATUS_FAILED;
    // A slot whose set was unloaded draws nothing and the list goes on.
    if (g_blobMap[id])
      (void)_DrawBlob(g_blobMap[id], list[i].x, list[i].y, uint16_t(list[i].blobRef & ~QV_BLOB_ID_MASK), 256);
  }
  return QVSTATUS_OK;
}

// Walks the mask from the top, since rows have no index, and stops at the run that covers the
// point. With runs 2, 3 in the first row, column 1 falls in the transparent run and answers 0,
// while column 2 falls in the opaque run and answers 1.
uint8_t _CheckForPointInBlob(const QVBlob* b, int16_t blobX, int16_t blobY, int16_t px, int16_t py) {
  if (!b || !b->inUse || g_screenDepth != 16) return 0;
  const int32_t cx = int32_t(px) - blobX, cy = int32_t(py) - blobY;
  if (cx < 0 || cy < 0 || cx >= b->width || cy >= b->height) return 0;
  if (!b->hasMask) return 1;
  const uint8_t* m = b->mask;
  bool opaque = false;
  for (int32_t r = 0; r <= cy; ++r) {
    for (int32_t sum = 0; sum < b->width;) {
      const int32_t run = *m++;
      sum += run;
      // The test is strict, so a zero run cannot claim the pixel that belongs to the run after it.
      if (r == cy && sum > cx) return opaque ? 1 : 0;
      opaque = !opaque;
    }
  }
  return 0;
}

// The flag bits are dropped, so the point is tested against the unmirrored placement.
uint8_t QVCheckForPointInBlob(uint16_t blobRef, int16_t blobX, int16_t blobY, int16_t px, int16_t py) {
  const uint16_t id = blobRef & QV_BLOB_ID_MASK;
  if (!g_blobMap || id >= g_blobMapCount) return 0;
  return _CheckForPointInBlob(g_blobMap[id], blobX, blobY, px, py);
}

// Answers the lowest map index that is empty or holds a blob not in use, or -1 when there is none
// or no map. Nothing is reserved, so a second call gives the same index until the slot is filled.
int32_t _FindInactiveBlob() {
  for (uint16_t i = 0; g_blobMap && i < g_blobMapCount; ++i)
    if (!g_blobMap[i] || !g_blobMap[i]->inUse) return i;
  return -1;
}
