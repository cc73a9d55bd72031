// Randomly damaged images, sprite sets, LZ blocks and JPEG-style streams: whatever the status,
// no decoder may read or write outside its buffers (the sanitizers watch), and a sprite set
// that fails leaves nothing in the blob map.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "content/tool/blobset_writer.h"
#include "content/tool/image_jpeg.h"
#include "content/tool/image_lz.h"
#include "content/tool/image_pln.h"
#include "core/qv_blob.h"
#include "core/qv_image.h"
#include "core/qv_jpeg.h"
#include "core/qv_lz.h"

namespace {

// Builds valid inputs for each decoder once, then for 250 rounds damages a fresh copy of each and
// decodes it. The generator has a fixed seed, so the same sequence of damage comes back on each
// run and a failure can be found again by its name and round. Sprite sets need the graphics blob
// started before they are parsed. Planes and sets are released within their round, so one result
// cannot affect the next.
vzpack::RgbaImage Picture(int w, int h) {
  vzpack::RgbaImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      // Bands three pixels wide; at x = 20 the value is 6 * 50 = 300, which wraps to 44.
      p[0] = uint8_t((x / 3) * 50);
      p[1] = uint8_t((y / 2) * 70);
      p[2] = uint8_t(((x + y) / 4 % 2) * 200);
      p[3] = ((x * 7 + y * 3) % 5 == 0) ? 0 : 255;
    }
  return img;
}

// Flips, overwrites or drops a few bytes.
std::vector<uint8_t> Mutate(std::vector<uint8_t> d, std::mt19937& rng) {
  const int edits = 1 + int(rng() % 4);
  // A cut at position 0 leaves nothing, and the emptiness check then stops the loop before the
  // remainder by a size of zero.
  for (int e = 0; e < edits && !d.empty(); ++e) {
    const size_t at = rng() % d.size();
    switch (rng() % 4) {
      case 0: d[at] ^= uint8_t(1u << (rng() % 8)); break;
      case 1: d[at] = uint8_t(rng()); break;
      case 2: d[at] = (rng() & 1) ? 0xFF : 0x00; break;
      default: d.resize(at); break;
    }
  }
  return d;
}

}  // namespace

TEST(DecoderMutation, DamagedInputsStayInBounds) {
  std::mt19937 rng(20261219);
  const vzpack::RgbaImage pic = Picture(21, 13);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
  for (uint8_t enc : {QV_PLN_RAW, QV_PLN_PALETTE_LZ, QV_PLN_JPEG, QV_PLN_ZLIB}) {
    std::vector<uint8_t> d;
    std::string err;
    ASSERT_EQ(vzpack::PlnEncode(pic, {enc, 70}, &d, &err), 0) << err;
    images.push_back({"aPLN encoding " + std::to_string(enc), d});
  }
  std::vector<std::pair<std::string, std::vector<uint8_t>>> sets;
  for (uint8_t comp : {uint8_t(0), uint8_t(QV_BLOB_ZLIB), vzpack::kBlobSetLz}) {
    std::vector<uint8_t> d;
    std::string err;
    ASSERT_EQ(vzpack::BlobSetEncode({{3, pic}, {4, Picture(5, 9)}}, {17, comp}, &d, &err), 0) << err;
    sets.push_back({"aBST compression " + std::to_string(comp), d});
  }
  // Runs of seven equal values that repeat every 35 bytes, so the packed block has repeats to
  // encode and not just literals.
  std::vector<uint8_t> idx(900);
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t((i / 7) % 5);
  const std::vector<uint8_t> lz = vzpack::LzCompress(idx.data(), idx.size());
  const std::vector<uint8_t> jpeg = vzpack::JpegEncodeStream(pic, 80);

  ASSERT_EQ(QVStartGraphicsBlob(), 0);
  for (int round = 0; round < 250; ++round) {
    for (const auto& [name, data] : images) {
      const std::vector<uint8_t> d = Mutate(data, rng);
      QVPlane plane{};
      const QVStatus st = QVLoadPlaneFromPLNMemPtr(&plane, d.data(), d.size(), 0);
      // Damage may go unnoticed, so success is allowed; what must hold is that the plane is in use
      // exactly when the load succeeded.
      EXPECT_EQ(plane.inUse != 0, st >= 0) << name << " round " << round;
      (void)QVDeletePlanePtr(&plane);
    }
    for (const auto& [name, data] : sets) {
      const std::vector<uint8_t> d = Mutate(data, rng);
      QVBlobSet s{};
      // Both sets hold blobs 3 and 4. If parsing fails halfway, a blob registered before the
      // failure must be gone again.
      if (s.parse(d.data(), d.size(), 0) < 0) {
        EXPECT_EQ(QVGetBlob(3), nullptr) << name << " round " << round;
        EXPECT_EQ(QVGetBlob(4), nullptr) << name << " round " << round;
      }
      // The lookup is shared by all sets, so a set left loaded would make the null checks of later
      // rounds fail.
      s.unload();
    }
    {
      const std::vector<uint8_t> d = Mutate(lz, rng);
      // Exactly the unpacked size, so that a write even one byte beyond it is caught.
      std::vector<uint8_t> out(idx.size());
      (void)QVDecompress(d.data(), d.size(), out.data(), out.size());
    }
    {
      const std::vector<uint8_t> d = Mutate(jpeg, rng);
      QVJpegDecoder dec;
      uint16_t w, h;
      size_t hl;
      // Sized for the real picture. decode is given 21 x 13 whatever the damaged header claims,
      // and hl is where the stream begins after that header.
      std::vector<uint16_t> out(21 * 13);
      if (dec.readHeader(d.data(), d.size(), &w, &h, &hl))
        (void)dec.decode(d.data() + hl, out.data(), 21, 13, 21);
    }
  }
  QVStopGraphicsBlob();
}
