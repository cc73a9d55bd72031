// 'aPLN' writers: the 17-byte big-endian header (data at offset 18), then the data of the
// chosen encoding; pixels and palettes in little-endian order.
#include "content/tool/image_pln.h"

#include <zlib.h>

#include <map>

#include "base/qv_bytes.h"
#include "base/qv_image_formats.h"
#include "content/tool/image_jpeg.h"
#include "content/tool/image_lz.h"

namespace vzpack {
namespace {

// Builds the complete bytes of an image resource from an RGBA picture. PlnEncode checks the size
// and then branches on the encoding: raw, zlib and JPEG-style fill one data buffer that gets a
// shared header at the end, while the palettised form collects colours, maps pixels to indices and
// leaves header and layout to PlnEncodePalettised. The output vector is assigned only on success,
// so a failed call leaves it as it was.
constexpr uint16_t kDataOffset = 18;

// The fields add up to 17 bytes (2+4+4+2+2+1+1+1); the closing zeros pad up to kDataOffset, where
// readers are told the data starts.
std::vector<uint8_t> Header(int w, int h, uint8_t flags, uint8_t tIndex, uint8_t entries, size_t dataLength) {
  QVByteWriter wr;
  wr.u16be(kDataOffset);
  wr.zeros(4);
  wr.u32be(uint32_t(dataLength));
  wr.u16be(uint16_t(w));
  wr.u16be(uint16_t(h));
  wr.u8(flags);
  wr.u8(tIndex);
  wr.u8(entries);
  wr.zeros(kDataOffset - QV_PLN_HEADER_SIZE);
  return std::move(wr.buffer());
}

// Alpha is dropped here, so raw and zlib images carry no transparency. R 255, G 128, B 0 becomes
// 0xFC00, stored as 00 FC.
std::vector<uint8_t> Rgb565Bytes(const RgbaImage& img) {
  std::vector<uint8_t> b(size_t(img.width) * size_t(img.height) * 2);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      QVPutU16LE(&b[(size_t(y) * size_t(img.width) + size_t(x)) * 2], ToRgb565(img.at(x, y)));
  return b;
}

}  // namespace

// The palette sits between header and LZ block, and the header's data length counts the block
// alone. The entry count is one byte, so a full palette of 256 is stored as 0. The index list is
// not checked against width x height; the caller must match them.
std::vector<uint8_t> PlnEncodePalettised(int width, int height, const std::vector<uint8_t>& indices,
                                         const std::vector<uint16_t>& palette, int transparentIndex) {
  const std::vector<uint8_t> lz = LzCompress(indices.data(), indices.size());
  const uint8_t flags = uint8_t(QV_PLN_PALETTE_LZ | (transparentIndex >= 0 ? QV_PLN_TRANSPARENT : 0));
  std::vector<uint8_t> out =
      Header(width, height, flags, uint8_t(transparentIndex >= 0 ? transparentIndex : 0),
             uint8_t(palette.size() & 0xFF), lz.size());
  for (uint16_t c : palette) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.insert(out.end(), lz.begin(), lz.end());
  return out;
}

QVStatus PlnEncode(const RgbaImage& img, const PlnOptions& o, std::vector<uint8_t>* out, std::string* error) {
  if (img.width < 1 || img.width > 32767 || img.height < 1 || img.height > 32767) {
    if (error) *error = "picture size must be 1..32767 on each side";
    return QVSTATUS_FAILED;
  }
  std::vector<uint8_t> data;
  switch (o.encoding) {
    case QV_PLN_RAW: data = Rgb565Bytes(img); break;
    case QV_PLN_ZLIB: {
      const std::vector<uint8_t> raw = Rgb565Bytes(img);
      // compressBound gives the worst-case size; compress2 then sets n to the real one, and the
      // buffer is cut to it.
      uLongf n = compressBound(uLong(raw.size()));
      data.resize(n);
      if (compress2(data.data(), &n, raw.data(), uLong(raw.size()), 9) != Z_OK) {
        if (error) *error = "zlib failed";
        return QVSTATUS_FAILED;
      }
      data.resize(n);
      break;
    }
    case QV_PLN_JPEG:
      if (img.width > 65535 || img.height > 65535) return QVSTATUS_FAILED;
      data = JpegEncodeStream(img, o.quality);
      break;
    case QV_PLN_PALETTE_LZ: {
      std::map<uint16_t, int> colours;
      bool anyTransparent = false;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          const uint8_t* p = img.at(x, y);
          // Alpha 127 counts as transparent and 128 as opaque. Colours under transparent pixels
          // are not collected, so they use up no palette entries.
          if (p[3] < 128)
            anyTransparent = true;
          else
            colours.emplace(ToRgb565(p), 0);
        }
      const size_t limit = anyTransparent ? 255 : 256;
      if (colours.size() > limit) {
        if (error) *error = "too many colours for a palette: " + std::to_string(colours.size());
        return QVSTATUS_FAILED;
      }
      std::vector<uint16_t> palette;
      // The map is ordered, so indices follow ascending RGB565 value and the same picture gives
      // the same palette each time.
      for (auto& [c, i] : colours) {
        i = int(palette.size());
        palette.push_back(c);
      }
      int tIndex = -1;
      if (anyTransparent) {
        // The transparent entry goes last: 3 opaque colours take indices 0..2 and it gets 3. The
        // limit of 255 colours above keeps this index within a byte.
        tIndex = int(palette.size());
        palette.push_back(0);
      }
      std::vector<uint8_t> idx(size_t(img.width) * size_t(img.height));
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          const uint8_t* p = img.at(x, y);
          idx[size_t(y) * size_t(img.width) + size_t(x)] =
              uint8_t(p[3] < 128 ? tIndex : colours[ToRgb565(p)]);
        }
      *out = PlnEncodePalettised(img.width, img.height, idx, palette, tIndex);
      return QVSTATUS_OK;
    }
    default:
      if (error) *error = "unknown encoding " + std::to_string(o.encoding);
      return QVSTATUS_FAILED;
  }
  *out = Header(img.width, img.height, o.encoding, 0, 0, data.size());
  out->insert(out->end(), data.begin(), data.end());
  return QVSTATUS_OK;
}

}  // namespace vzpack
