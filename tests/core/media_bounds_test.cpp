// Every media reader over cut and oversized inputs: images of each encoding, sprite sets, LZ
// blocks, JPEG-style streams and samples, each cut at every length below its size and with
// its length and size fields at their largest. Each answers a status; the inputs sit in
// buffers of exactly their size, so the address sanitizer sees any read outside them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "content/tool/blobset_writer.h"
#include "content/tool/image_jpeg.h"
#include "content/tool/image_lz.h"
#include "content/tool/image_pln.h"
#include "core/qv_blob.h"
#include "core/qv_image.h"
#include "core/qv_jpeg.h"
#include "core/qv_lz.h"
#include "core/qv_plane.h"

namespace {

vzpack::RgbaImage Picture(int w, int h) {
  vzpack::RgbaImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = uint8_t(x * 40);
      p[1] = uint8_t(y * 60);
      p[2] = uint8_t((x + y) % 3 * 100);
      p[3] = (x + 2 * y) % 5 ? 255 : 0;
    }
  return img;
}

std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen((std::string(VZ_SOURCE_DIR) + "/tests/fixtures/found/" + name).c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
    std::fclose(f);
  }
  return out;
}

struct Image {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<Image> ImagesOfEveryEncoding() {
  std::vector<Image> out;
  for (uint8_t enc : {QV_PLN_RAW, QV_PLN_PALETTE_LZ, QV_PLN_JPEG, QV_PLN_ZLIB}) {
    std::vector<uint8_t> d;
    std::string err;
    EXPECT_EQ(vzpack::PlnEncode(Picture(19, 11), {enc, 70}, &d, &err), 0) << err;
    out.push_back({"encoding " + std::to_string(enc), d});
  }
  return out;
}

QVStatus LoadImage(const std::vector<uint8_t>& bytes, QVPlane* plane) {
  *plane = QVPlane{};
  // A copy of exactly this size: reading one byte past it is an error the sanitizer reports.
  const std::vector<uint8_t> exact(bytes);
  return QVLoadPlaneFromPLNMemPtr(plane, exact.data(), exact.size(), 0);
}

}  // namespace

TEST(FoundImages, HeadersWhoseDataCannotFillThePictureAreRefusedBeforeAnyBitmap) {
  for (const char* name :
       {"huge-raw-image.pln", "jpeg-tiny-stream-slow-damage.pln", "jpeg-short-stream-large-picture.pln"}) {
    const std::vector<uint8_t> pln = ReadFixture(name);
    ASSERT_FALSE(pln.empty()) << name;
    QVPlnHeader h;
    EXPECT_EQ(QVReadPlnHeader(pln.data(), pln.size(), &h), QVSTATUS_FAILED) << name;
    QVPlane plane;
    EXPECT_EQ(LoadImage(pln, &plane), QVSTATUS_FAILED) << name;
    EXPECT_EQ(plane.inUse, 0) << name;
    EXPECT_EQ(plane.colour, nullptr) << name << ": no bitmap was made";
  }
}

TEST(ImageBounds, CutImagesAndLargestFieldsAnswerAStatus) {
  for (int depth : {16, 32}) {
    g_screenDepth = depth;
    for (const Image& img : ImagesOfEveryEncoding()) {
      QVPlane plane;
      ASSERT_EQ(LoadImage(img.data, &plane), 0) << img.name << " at depth " << depth;
      (void)QVDeletePlanePtr(&plane);
      for (size_t cut = 0; cut < img.data.size(); ++cut) {
        const std::vector<uint8_t> part(img.data.begin(), img.data.begin() + long(cut));
        EXPECT_EQ(LoadImage(part, &plane), QVSTATUS_FAILED) << img.name << " cut at " << cut;
        EXPECT_EQ(plane.inUse, 0);
      }
      // Each header field at its largest: data offset, data length, width and height,
      // palette entries (0 = 256), and the LZ block's size fields.
      struct Field {
        size_t at, bytes;
      } fields[] = {{0, 2}, {6, 4}, {10, 2}, {12, 2}, {10, 4}, {16, 1}};
      for (const Field& f : fields) {
        std::vector<uint8_t> d = img.data;
        for (size_t i = 0; i < f.bytes; ++i) d[f.at + i] = 0xFF;
        if (f.at == 10) d[f.at] = 0x7F;  // the largest size a header may state
        if (f.at == 10 && f.bytes == 4) d[f.at + 2] = 0x7F;
        if (f.at == 16) d[f.at] = 0;
        const QVStatus st = LoadImage(d, &plane);
        EXPECT_TRUE(st == QVSTATUS_FAILED || (st == 0 && f.at == 16)) << img.name << " field at " << f.at;
        (void)QVDeletePlanePtr(&plane);
      }
      if (img.name == "encoding 2") {
        const size_t lz = 18 + 2 * size_t(img.data[16] ? img.data[16] : 256);
        for (size_t at : {lz + 1, lz + 8, lz + 12, lz + 16, lz + 20}) {
          std::vector<uint8_t> d = img.data;
          const size_t n = at == lz + 1 ? 1 : 4;
          for (size_t i = 0; i < n; ++i) d[at + i] = 0xFF;
          // At 32 bits the palettised form is copied as stored, and a command stream moved by
          // its offset byte may still decode: only a status is asked of those.
          const QVStatus st = LoadImage(d, &plane);
          if (depth == 16 && at != lz + 1) { EXPECT_EQ(st, QVSTATUS_FAILED) << "LZ field at " << at - lz; }
          EXPECT_EQ(plane.inUse != 0, st == 0);
          (void)QVDeletePlanePtr(&plane);
        }
      }
    }
  }
  g_screenDepth = 16;
}

TEST(ImageBounds, PixelDataMustCoverThePictureBeforeAnythingIsMade) {
  // Raw: 2 x 2 needs 8 bytes of pixels; 6 are refused even though they lie in the resource.
  auto raw = [](uint32_t length, size_t extra) {
    std::vector<uint8_t> d = {0, 18, 0, 0, 0, 0, 0, 0, 0, uint8_t(length), 0, 2, 0, 2, 0, 0, 0, 0};
    d.insert(d.end(), extra, 0x11);
    return d;
  };
  QVPlane plane;
  EXPECT_EQ(LoadImage(raw(8, 8), &plane), 0);
  (void)QVDeletePlanePtr(&plane);
  EXPECT_EQ(LoadImage(raw(6, 8), &plane), QVSTATUS_FAILED);
  EXPECT_EQ(plane.colour, nullptr);
  // A longer raw stream is still cut to the picture.
  EXPECT_EQ(LoadImage(raw(10, 10), &plane), 0);
  (void)QVDeletePlanePtr(&plane);
}

TEST(SpriteSetBounds, CutSetsAndLargestFieldsAnswerAStatus) {
  ASSERT_EQ(QVStartGraphicsBlob(), 0);
  for (int depth : {16, 32}) {
    g_screenDepth = depth;
    for (uint8_t comp : {uint8_t(0), uint8_t(QV_BLOB_ZLIB), vzpack::kBlobSetLz}) {
      for (uint8_t format : {uint8_t(17), uint8_t(19)}) {
        std::vector<uint8_t> set;
        std::string err;
        ASSERT_EQ(vzpack::BlobSetEncode({{3, Picture(9, 4)}, {4, Picture(3, 7)}}, {format, comp}, &set, &err),
                  0)
            << err;
        const std::string name = "compression " + std::to_string(comp) + " format " + std::to_string(format);
        for (size_t cut = 0; cut < set.size(); ++cut) {
          const std::vector<uint8_t> part(set.begin(), set.begin() + long(cut));
          QVBlobSet s{};
          EXPECT_LT(s.parse(part.data(), part.size(), 0), 0) << name << " cut at " << cut;
          EXPECT_EQ(QVGetBlob(3), nullptr);
          s.unload();
        }
        // Palette offset, unpacked and packed size, blob count, palette entries; then each
        // field of the first directory entry.
        struct Field {
          size_t at, bytes;
        } fields[] = {{0, 2}, {2, 4}, {6, 4}, {10, 2}, {14, 1}};
        std::vector<Field> all(std::begin(fields), std::end(fields));
        const size_t entries = set[14] ? set[14] : (comp == QV_BLOB_ZLIB ? 0 : 256);
        const size_t dir = (size_t(set[0]) << 8 | set[1]) + 2 * entries;
        for (size_t at = dir; at < dir + 12; at += 2) all.push_back({at, 2});
        for (const Field& f : all) {
          std::vector<uint8_t> d = set;
          for (size_t i = 0; i < f.bytes; ++i) d[f.at + i] = 0xFF;
          const std::vector<uint8_t> exact(d);
          QVBlobSet s{};
          const QVStatus st = s.parse(exact.data(), exact.size(), 0);
          if (st < 0) { EXPECT_EQ(QVGetBlob(3), nullptr) << name << " field at " << f.at; }
          s.unload();
        }
      }
    }
  }
  g_screenDepth = 16;
  QVStopGraphicsBlob();
}

TEST(LzBounds, CutBlocksAndLargestFieldsAnswerAStatus) {
  std::vector<uint8_t> idx(500);
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t(i * 7 / 13);
  const std::vector<uint8_t> block = vzpack::LzCompress(idx.data(), idx.size());
  std::vector<uint8_t> out(idx.size());
  ASSERT_EQ(QVDecompress(block.data(), block.size(), out.data(), out.size()), int32_t(idx.size()));
  ASSERT_EQ(out, idx);
  for (size_t cut = 0; cut < block.size(); ++cut) {
    const std::vector<uint8_t> part(block.begin(), block.begin() + long(cut));
    EXPECT_EQ(QVDecompress(part.data(), part.size(), out.data(), out.size()), -1) << "cut at " << cut;
  }
  for (size_t at : {size_t(1), size_t(8), size_t(12), size_t(16), size_t(20)}) {
    std::vector<uint8_t> d = block;
    for (size_t i = 0; i < (at == 1 ? 1u : 4u); ++i) d[at + i] = 0xFF;
    EXPECT_EQ(QVDecompress(d.data(), d.size(), out.data(), out.size()), -1) << "field at " << at;
  }
}

TEST(JpegBounds, CutStreamsAndLargestSizesAnswerAStatus) {
  const std::vector<uint8_t> full = vzpack::JpegEncodeStream(Picture(35, 18), 60);
  std::vector<uint16_t> out(35 * 18);
  for (size_t cut = 0; cut < full.size(); ++cut) {
    const std::vector<uint8_t> part(full.begin(), full.begin() + long(cut));
    QVJpegDecoder dec;
    uint16_t w, h;
    size_t hl;
    if (!dec.readHeader(part.data(), part.size(), &w, &h, &hl)) {
      EXPECT_LT(cut, QV_JPEG_HEADER_SIZE);
      continue;
    }
    EXPECT_EQ(dec.decode(part.data() + hl, out.data(), 35, 18, 35), 0) << "cut at " << cut;
  }
  // The largest stated size over the same data: clipped to the output, stopped when the
  // data runs out.
  std::vector<uint8_t> big = full;
  big[0] = big[1] = big[2] = big[3] = 0xFF;
  QVJpegDecoder dec;
  uint16_t w, h;
  size_t hl;
  ASSERT_EQ(dec.readHeader(big.data(), big.size(), &w, &h, &hl), 1);
  EXPECT_EQ(dec.decode(big.data() + hl, out.data(), 35, 18, 35), 0);
  EXPECT_LE(dec.blocksDecoded(), 8 * (big.size() - hl) / 4 + 12);
}
