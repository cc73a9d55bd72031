// Loading 'aPLN' images into planes: header checks against the resource size, then one
// bounded decoder per encoding writing straight into the plane's pixel buffer.
#include "core/qv_image.h"

#include <zlib.h>

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "base/qv_bytes.h"
#include "core/qv_jpeg.h"
#include "core/qv_lz.h"

namespace {

constexpr uint64_t kZlibMaxRatio = 1032;
constexpr uint64_t kLzMaxBytesPerCommand = 16384;

// Stored pixels are little-endian; on a big-endian host they are turned round in place.
void PixelsFromStoredOrder(uint16_t* px, size_t count) {
  if constexpr (std::endian::native == std::endian::big) {
    for (size_t i = 0; i < count; ++i) px[i] = uint16_t(px[i] >> 8 | px[i] << 8);
  } else {
    (void)px;
    (void)count;
  }
}

// The bytes of a header's data: the palette (encoding 2) and then data-length bytes of stream.
QVByteReader ImageData(QVByteReader image, const QVPlnHeader& h) {
  const size_t palette = h.encoding == QV_PLN_PALETTE_LZ ? 2 * size_t(h.paletteEntries) : 0;
  return image.sub(h.dataOffset, palette + h.dataLength);
}

[[nodiscard]] QVStatus DecodeJpeg(QVByteReader stream, uint16_t* out, int width, int height, int stride) {
  std::unique_ptr<QVJpegDecoder> dec(new (std::nothrow) QVJpegDecoder);
  if (!dec) return QVSTATUS_NOMEMORY;
  uint16_t sw, sh;
  size_t headerLength = 0;
  if (!dec->readHeader(stream.data(), stream.size(), &sw, &sh, &headerLength)) return QVSTATUS_FAILED;
  const QVByteReader scan = stream.from(headerLength);
  if (!scan.ok()) return QVSTATUS_FAILED;
  return dec->decode(scan.data(), out, width, height, stride) ? QVSTATUS_OK : QVSTATUS_FAILED;
}

[[nodiscard]] QVStatus Inflate(QVByteReader stream, uint16_t* out, size_t bytes, size_t* inflated) {
  uLongf n = uLongf(bytes);
  if (uncompress(reinterpret_cast<Bytef*>(out), &n, stream.data(), uLong(stream.size())) != Z_OK)
    return QVSTATUS_FAILED;
  *inflated = size_t(n);
  return QVSTATUS_OK;
}

// A raw stream longer than the picture is cut to it.
void CopyRaw(QVByteReader stream, uint16_t* out, size_t bytes) {
  const size_t n = stream.size() < bytes ? stream.size() : bytes;
  if (n) std::memcpy(out, stream.span(n), n);
}

[[nodiscard]] QVStatus Fill16(QVPlane* plane, const QVPlnHeader& h, QVByteReader data, bool withMask) {
  uint16_t* px = QVGetPlaneBits(plane, 0);
  if (!px) return QVSTATUS_FAILED;
  const size_t words = size_t(plane->stride) * size_t(h.height);
  const size_t bytes = words * 2;
  const size_t pixels = size_t(h.width) * size_t(h.height);
  switch (h.encoding) {
    case QV_PLN_PALETTE_LZ: {
      QVByteReader palette = data.take(2 * size_t(h.paletteEntries));
      const QVByteReader lz = data.rest();
      if (!palette.ok() || !lz.ok()) return QVSTATUS_FAILED;
      uint8_t* idx = reinterpret_cast<uint8_t*>(px);
      const int32_t unpacked = QVDecompress(lz.data(), lz.size(), idx, bytes);
      if (unpacked < 0 || size_t(unpacked) < pixels) return QVSTATUS_FAILED;
      // Expand from the last index down: index k sits at byte k, below word k's bytes.
      uint16_t* mask = withMask ? QVGetPlaneBits(plane, 1) : nullptr;
      for (size_t k = pixels; k-- > 0;) {
        const uint8_t i = idx[k];
        if (i >= h.paletteEntries) {
          std::memset(px, 0, bytes);
          return QVSTATUS_FAILED;
        }
        if (mask && i == h.transparentIndex) {
          px[k] = 0;
          mask[k] = 0xFFFF;
        } else {
          px[k] = palette.u16leAt(2 * size_t(i));
        }
      }
      return QVSTATUS_OK;
    }
    case QV_PLN_JPEG: return DecodeJpeg(data, px, h.width, h.height, plane->stride);
    case QV_PLN_ZLIB: {
      size_t out = 0;
      if (Inflate(data, px, bytes, &out) < 0) return QVSTATUS_FAILED;
      PixelsFromStoredOrder(px, out / 2);
      return QVSTATUS_OK;
    }
    default: {
      CopyRaw(data, px, bytes);
      PixelsFromStoredOrder(px, (data.size() < bytes ? data.size() : bytes) / 2);
      return QVSTATUS_OK;
    }
  }
}

// The 32-bit form: 0xAARRGGBB words; JPEG-style pictures are widened from RGB565, zlib and
// every other encoding copy their bytes as stored.
[[nodiscard]] QVStatus Fill32(QVPlane* plane, const QVPlnHeader& h, QVByteReader data) {
  uint16_t* px = QVGetPlaneBits(plane, 0);
  if (!px) return QVSTATUS_FAILED;
  const size_t bytes = size_t(plane->stride) * size_t(h.height) * 2;
  if (h.encoding == QV_PLN_JPEG) {
    const size_t pixels = size_t(h.width) * size_t(h.height);
    std::unique_ptr<uint16_t[]> tmp(new (std::nothrow) uint16_t[pixels]());
    if (!tmp) return QVSTATUS_NOMEMORY;
    const QVStatus st = DecodeJpeg(data, tmp.get(), h.width, h.height, h.width);
    if (st == QVSTATUS_NOMEMORY) return st;
    uint32_t* out = reinterpret_cast<uint32_t*>(px);
    for (size_t i = 0; i < pixels; ++i) {
      const uint16_t c = tmp[i];
      const uint32_t r = (c >> 11) << 3 | (c >> 13), g = ((c >> 5) & 63) << 2 | ((c >> 9) & 3),
                     b = (c & 31) << 3 | ((c >> 2) & 7);
      out[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    return st;
  }
  if (h.encoding == QV_PLN_ZLIB) {
    size_t out = 0;
    return Inflate(data, px, bytes, &out);
  }
  CopyRaw(data, px, bytes);
  return QVSTATUS_OK;
}

// Whether the data can fill the picture at all, judged before any bitmap is made, so that a
// header naming a huge picture over a few bytes costs nothing: raw pixels must all be there;
// a zlib stream cannot inflate beyond 1032 bytes per byte; the LZ indices must be stated and
// within what its commands can write (at most 65535 bytes per four command bytes); a
// JPEG-style scan must be at least the picture's size and needs a few bits for every block
// it codes.
bool DataCanHoldPicture(QVByteReader data, const QVPlnHeader& h) {
  const uint64_t pixels = uint64_t(h.width) * h.height;
  switch (h.encoding) {
    case QV_PLN_RAW: return h.dataLength >= 2 * pixels;
    case QV_PLN_ZLIB: return 2 * pixels <= kZlibMaxRatio * (uint64_t(h.dataLength) + 1);
    case QV_PLN_PALETTE_LZ: {
      QVByteReader lz = data.from(2 * size_t(h.paletteEntries));
      const uint32_t stated = lz.u32beAt(8), commands = lz.u32beAt(12);
      // The command stream lies inside the block: a larger stated length writes no more.
      const uint64_t present = commands < lz.size() ? commands : lz.size();
      return lz.ok() && stated >= pixels && pixels <= kLzMaxBytesPerCommand * present;
    }
    case QV_PLN_JPEG: {
      const uint16_t sw = data.u16leAt(0), sh = data.u16leAt(2);
      if (!data.ok() || data.size() < QV_JPEG_HEADER_SIZE) return false;
      // A stream smaller than the picture cannot fill it; a larger one is decoded only within it.
      if (sw < h.width || sh < h.height) return false;
      return data.size() - QV_JPEG_HEADER_SIZE >= QVJpegDecoder::minimumDataBytes(sw, h.height);
    }
    default: return false;
  }
}

}  // namespace

QVStatus QVReadPlnHeader(const uint8_t* data, size_t size, QVPlnHeader* header) {
  if (!data || !header) return QVSTATUS_FAILED;
  QVByteReader r(data, size);
  QVPlnHeader h{};
  h.dataOffset = r.u16be();
  r.skip(4);
  h.dataLength = r.u32be();
  h.width = r.u16be();
  h.height = r.u16be();
  h.flags = r.u8();
  const uint8_t tIndex = r.u8();
  const uint8_t entries = r.u8();
  if (!r.ok()) return QVSTATUS_FAILED;
  h.transparentIndex = (h.flags & QV_PLN_TRANSPARENT) ? tIndex : 0;
  h.paletteEntries = entries ? entries : 256;
  const uint8_t enc = h.flags & 0x0E;
  h.encoding =
      (enc == QV_PLN_PALETTE_LZ || enc == QV_PLN_JPEG || enc == QV_PLN_ZLIB) ? enc : uint8_t(QV_PLN_RAW);
  if (h.width < 1 || h.width > 32767 || h.height < 1 || h.height > 32767) return QVSTATUS_FAILED;
  const uint64_t palette = h.encoding == QV_PLN_PALETTE_LZ ? 2u * h.paletteEntries : 0;
  if (h.dataOffset < QV_PLN_HEADER_SIZE || uint64_t(h.dataOffset) + palette + h.dataLength > size)
    return QVSTATUS_FAILED;
  if (!DataCanHoldPicture(ImageData(r, h), h)) return QVSTATUS_FAILED;
  *header = h;
  return QVSTATUS_OK;
}

QVStatus QVLoadPlaneFromPLNMemPtr(QVPlane* plane, const uint8_t* data, size_t size, uint8_t noMask) {
  if (!plane) return QVSTATUS_BADPLANE;
  QVPlnHeader h;
  if (QVReadPlnHeader(data, size, &h) < 0) return QVSTATUS_FAILED;
  const bool withMask = (h.flags & QV_PLN_TRANSPARENT) && !noMask;
  std::memset(plane, 0, sizeof *plane);
  QVStatus st = QVCreatePlaneBitmap(&plane->colour, int16_t(h.width), int16_t(h.height));
  if (st < 0) return st;
  if (withMask) {
    // The mask is one row taller than the picture; that row stays opaque.
    st = h.height < 32767 ? QVCreatePlaneBitmap(&plane->mask, int16_t(h.width), int16_t(h.height + 1))
                          : QVStatus(QVSTATUS_NOROOM);
    if (st < 0) {
      QVDeletePlaneBitmap(&plane->colour);
      return st;
    }
  }
  plane->inUse = 1;
  plane->width = int16_t(h.width);
  plane->height = int16_t(h.height);
  plane->transparent = h.transparentIndex;
  plane->stride = QVPlaneStride(plane->width);
  // Bitmaps arrive zeroed: colour black, mask all opaque.
  const QVByteReader bytes = ImageData(QVByteReader(data, size), h);
  st = g_screenDepth == 16   ? Fill16(plane, h, bytes, withMask)
       : g_screenDepth == 32 ? Fill32(plane, h, bytes)
                             : QVStatus(QVSTATUS_UNSUPPORTED);
  // A damaged stream leaves no half-filled plane behind: a slot in use would make the next
  // load of the same id answer success.
  if (st < 0) (void)QVDeletePlanePtr(plane);  // always 0; st is the answer
  return st;
}
