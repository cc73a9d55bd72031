// 'aBST' writer: header and directory big-endian, palette and raw pixels little-endian; mask
// runs alternate transparent/opaque across rows and never cross a row's end.
#include "content/tool/blobset_writer.h"

#include <zlib.h>

#include <map>

#include "base/qv_bytes.h"
#include "base/qv_image_formats.h"
#include "content/tool/image_lz.h"

namespace vzpack {
namespace {

// Encoding runs in two passes over the blobs. The first checks the limits, builds each blob's
// mask, gathers pointers to the pixels worth storing and collects the distinct colours. The second
// writes mask and pixels blob by blob into one buffer, which is then packed as a whole behind
// header, palette and directory. Palette indices exist only once every blob has been seen, so the
// passes cannot be merged. The gathered pointers lead into the caller's images, which must stay
// unchanged until the second pass ends.
constexpr uint16_t kPaletteOffset = 16;

// RGBA4444 keeps the top four bits of each channel: (255, 128, 0, 255) gives 0xF80F. RGB565 drops
// alpha, so transparency survives only in the mask.
uint16_t PackPixel(const uint8_t* p, uint8_t format) {
  if (format == QV_BLOB_RGBA4444)
    return uint16_t((p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | p[3] >> 4);
  return ToRgb565(p);
}

// The RGBA4444 limit of 16 matches PackPixel: exactly the pixels whose alpha would pack to 0 are
// masked out.
bool Transparent(const uint8_t* p, uint8_t format) {
  return format == QV_BLOB_RGBA4444 ? p[3] < 16 : p[3] < 128;
}

// Run-length mask of a picture; the opaque pixels in row order go to opaque.
std::vector<uint8_t> MakeMask(const RgbaImage& img, uint8_t format, std::vector<const uint8_t*>* opaque) {
  std::vector<uint8_t> runs;
  bool expectOpaque = false;  // the first run is transparent
  // The expected kind carries over from row to row. A first row of two opaque pixels and one
  // transparent gives 0 2 1; if the next row starts transparent, another 0 comes first.
  for (int y = 0; y < img.height; ++y) {
    int x = 0;
    while (x < img.width) {
      const bool t = Transparent(img.at(x, y), format);
      int n = 0;
      while (x + n < img.width && Transparent(img.at(x + n, y), format) == t) {
        if (!t) opaque->push_back(img.at(x + n, y));
        ++n;
      }
      if (t == expectOpaque) {  // wrong kind next: a run of 0 switches
        runs.push_back(0);
        expectOpaque = !expectOpaque;
      }
      // A run byte holds at most 255, so a longer run is split by an empty run of the other kind:
      // 300 becomes 255 0 45, while exactly 255 needs no split.
      for (int left = n;;) {
        const int k = left > 255 ? 255 : left;
        runs.push_back(uint8_t(k));
        expectOpaque = !expectOpaque;
        left -= k;
        if (!left) break;
        runs.push_back(0);
        expectOpaque = !expectOpaque;
      }
      x += n;
    }
  }
  return runs;
}

[[nodiscard]] QVStatus Fail(std::string* error, const std::string& msg) {
  if (error) *error = msg;
  return QVSTATUS_FAILED;
}

}  // namespace

// *out is assigned only at the very end, so a failure leaves it as it was.
QVStatus BlobSetEncode(const std::vector<BlobInput>& blobs, const BlobSetOptions& o,
                       std::vector<uint8_t>* out, std::string* error) {
  if (o.format != QV_BLOB_RGB565 && o.format != QV_BLOB_RGBA4444 && o.format != QV_BLOB_ARGB32)
    return Fail(error, "pixel format must be 17, 19 or 32");
  if (blobs.size() > 65535) return Fail(error, "more than 65535 blobs");
  const bool raw = o.compression == QV_BLOB_ZLIB;
  if (o.format == QV_BLOB_ARGB32 && !raw) return Fail(error, "ARGB sets are raw, so zlib-packed");

  struct Entry {
    uint16_t id, w, h;
    bool masked;
    std::vector<uint8_t> mask;
    std::vector<const uint8_t*> pixels;
  };
  std::vector<Entry> entries;
  std::map<uint16_t, int> palette;
  for (const BlobInput& b : blobs) {
    const std::string name = "blob " + std::to_string(b.id);
    if (b.image.width > 65535 || b.image.height > 65535) return Fail(error, name + ": larger than 65535");
    Entry e{b.id, uint16_t(b.image.width), uint16_t(b.image.height), false, {}, {}};
    bool any = false;
    for (int y = 0; y < b.image.height && !any; ++y)
      for (int x = 0; x < b.image.width && !any; ++x) any = Transparent(b.image.at(x, y), o.format);
    if (any) {
      if (o.format == QV_BLOB_ARGB32) return Fail(error, name + ": ARGB blobs carry no mask");
      e.masked = true;
      e.mask = MakeMask(b.image, o.format, &e.pixels);
      if (e.mask.size() > 65535) return Fail(error, name + ": mask longer than 65535 bytes");
    } else {
      for (int y = 0; y < b.image.height; ++y)
        for (int x = 0; x < b.image.width; ++x) e.pixels.push_back(b.image.at(x, y));
    }
    // Only stored pixels count, in bytes for raw sets and in indices otherwise: 40000 opaque
    // pixels fit a palettised set but make 80000 bytes in raw RGB565.
    const size_t amount = raw ? e.pixels.size() * (o.format == QV_BLOB_ARGB32 ? 4 : 2) : e.pixels.size();
    if (amount > 65535) return Fail(error, name + ": more pixel data than an entry can state");
    if (!raw)
      for (const uint8_t* p : e.pixels) palette.emplace(PackPixel(p, o.format), 0);
    entries.push_back(std::move(e));
  }
  if (palette.size() > 256)
    return Fail(error, "too many colours for a palette: " + std::to_string(palette.size()));
  std::vector<uint16_t> colours;
  // The map is sorted, so indices follow ascending colour value, whatever the order of the blobs.
  for (auto& [c, i] : palette) {
    i = int(colours.size());
    colours.push_back(c);
  }

  QVByteWriter data;
  // The directory holds no offsets; a blob's data is found by adding up the sizes before it, so
  // this order must match the directory's.
  for (const Entry& e : entries) {
    data.bytes(e.mask.data(), e.mask.size());
    for (const uint8_t* p : e.pixels) {
      if (!raw) {
        data.u8(uint8_t(palette[PackPixel(p, o.format)]));
      } else if (o.format == QV_BLOB_ARGB32) {
        data.u32le(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      } else {
        data.u16le(PackPixel(p, o.format));
      }
    }
  }
  const std::vector<uint8_t>& unpacked = data.buffer();
  std::vector<uint8_t> packed;
  if (o.compression == QV_BLOB_STORED) {
    packed = unpacked;
  } else if (o.compression == QV_BLOB_ZLIB) {
    // compressBound gives the worst-case size; compress2 then sets n to the real length, and the
    // buffer is cut to it.
    uLongf n = compressBound(uLong(unpacked.size()));
    packed.resize(n);
    if (compress2(packed.data(), &n, unpacked.data(), uLong(unpacked.size()), 9) != Z_OK)
      return Fail(error, "zlib failed");
    packed.resize(n);
  } else {
    packed = LzCompress(unpacked.data(), unpacked.size());
  }

  // A palette of 256 is stored as 0, so an empty one gets one unused entry; a zlib set has none.
  if (!raw && colours.empty()) colours.push_back(0);
  QVByteWriter w;
  w.u16be(kPaletteOffset);
  w.u32be(uint32_t(unpacked.size()));
  w.u32be(uint32_t(packed.size()));
  w.u16be(uint16_t(entries.size()));
  w.u8(o.format);
  w.u8(o.compression);
  w.u8(uint8_t(raw ? 0 : colours.size() & 0xFF));
  w.zeros(kPaletteOffset - QV_BST_HEADER_SIZE);
  for (uint16_t c : colours) w.u16le(c);
  for (const Entry& e : entries) {
    w.u16be(e.id);
    w.u16be(e.w);
    w.u16be(e.h);
    w.u8(e.masked ? 1 : 0);
    w.u8(0);
    w.u16be(uint16_t(e.mask.size()));
    w.u16be(uint16_t(raw ? e.pixels.size() * (o.format == QV_BLOB_ARGB32 ? 4 : 2) : e.pixels.size()));
  }
  w.bytes(packed.data(), packed.size());
  *out = std::move(w.buffer());
  return QVSTATUS_OK;
}

}  // namespace vzpack
