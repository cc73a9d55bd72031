// The JPEG-style encoder's JFIF form, decoded by libjpeg-turbo with the fast integer transform
// and no fancy upsampling, must agree with the game's decoder on the same scan; and the
// encoder's tables must be the standard ones as libjpeg-turbo builds them.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/qv_jpeg_tables.h"
#include "content/tool/image_jpeg.h"
#include "core/qv_jpeg.h"

namespace {

struct ErrorTrap {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1); }

// Decodes a JFIF file with libjpeg-turbo into RGB888; false on a decoder error.
bool LibjpegDecode(const std::vector<uint8_t>& file, int* w, int* h, std::vector<uint8_t>* rgb) {
  jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  cinfo.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = OnJpegError;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_IFAST;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  *w = int(cinfo.output_width);
  *h = int(cinfo.output_height);
  rgb->assign(size_t(*w) * size_t(*h) * 3, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb->data() + size_t(cinfo.output_scanline) * size_t(*w) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

vzpack::RgbaImage NoisyPicture(int w, int h, unsigned seed) {
  vzpack::RgbaImage img(w, h);
  srand(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      const int n = rand() % 64;
      p[0] = uint8_t((x * 3 + n) & 255);
      p[1] = uint8_t((y * 5 + (x / 9) * 40) & 255);
      p[2] = uint8_t(((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2)) / 16 + n);
      p[3] = 255;
    }
  return img;
}

}  // namespace

TEST(JpegJfif, LibjpegTurboAgreesWithTheGameDecoder) {
  // Per channel, in RGB565 steps: the two decoders run the same integer transform and colour
  // tables, so they should agree exactly; one step is allowed where a vector path of the
  // library rounds differently, on at most 1% of the pixels.
  constexpr int kTolerance = 1;
  struct Case {
    int w, h, quality;
    bool huffmanTables;
  };
  const Case cases[] = {{20, 20, 75, true},   {64, 48, 90, true},   {33, 17, 50, false},
                        {240, 320, 85, true}, {16, 16, 100, false}, {31, 47, 5, true}};
  size_t scanFFs = 0;
  for (const Case& c : cases) {
    const vzpack::RgbaImage img = NoisyPicture(c.w, c.h, unsigned(c.w * 7 + c.quality));
    const std::vector<uint8_t> stream = vzpack::JpegEncodeStream(img, c.quality);
    const std::vector<uint8_t> jfif = vzpack::JpegEncodeJfif(img, c.quality, c.huffmanTables);
    // The game's stream is the unstuffed scan; the JFIF has 0xFF 0x00 where the scan has 0xFF.
    for (size_t i = 6; i < stream.size(); ++i) scanFFs += stream[i] == 0xFF;

    int w = 0, h = 0;
    std::vector<uint8_t> ref;
    ASSERT_TRUE(LibjpegDecode(jfif, &w, &h, &ref)) << c.w << "x" << c.h;
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);

    QVJpegDecoder dec;
    uint16_t sw, sh;
    size_t hl;
    ASSERT_EQ(dec.readHeader(stream.data(), stream.size(), &sw, &sh, &hl), 1);
    std::vector<uint16_t> ours(size_t(c.w) * size_t(c.h));
    ASSERT_EQ(dec.decode(stream.data() + hl, ours.data(), c.w, c.h, c.w), 1);
    int worst = 0, exact = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      const uint8_t* r = &ref[i * 3];
      const int refC[3] = {r[0] >> 3, r[1] >> 2, r[2] >> 3};
      const int ourC[3] = {ours[i] >> 11, (ours[i] >> 5) & 63, ours[i] & 31};
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(refC[k] - ourC[k]));
      worst = std::max(worst, d);
      exact += d == 0;
    }
    EXPECT_LE(worst, kTolerance) << c.w << "x" << c.h << " q" << c.quality;
    // On this machine every pixel matches; a systematic fault would show in many of them.
    EXPECT_GE(exact * 100, int(ours.size()) * 99) << c.w << "x" << c.h << " q" << c.quality;
  }
  EXPECT_GT(scanFFs, 0u) << "no 0xFF byte in any scan: stuffing went untested";
}

TEST(JpegJfif, TablesMatchLibjpegTurboStandardTables) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  cinfo.in_color_space = JCS_RGB;
  cinfo.input_components = 3;
  jpeg_set_defaults(&cinfo);
  for (int quality : {0, 1, 25, 50, 75, 99, 100}) {
    jpeg_set_quality(&cinfo, quality, TRUE);
    uint16_t ours[64];
    for (int t = 0; t < 2; ++t) {
      QVJpegScaleQuantTable(t ? g_jpegBaseChrominance : g_jpegBaseLuminance, quality, ours);
      for (int i = 0; i < 64; ++i)
        ASSERT_EQ(ours[i], cinfo.quant_tbl_ptrs[t]->quantval[i])
            << "quality " << quality << " table " << t << " at " << i;
    }
  }
  const JHUFF_TBL* theirs[4] = {cinfo.dc_huff_tbl_ptrs[0], cinfo.ac_huff_tbl_ptrs[0],
                                cinfo.dc_huff_tbl_ptrs[1], cinfo.ac_huff_tbl_ptrs[1]};
  const QVJpegHuffDefinition* ours[4] = {&g_jpegDcLuminance, &g_jpegAcLuminance, &g_jpegDcChrominance,
                                         &g_jpegAcChrominance};
  for (int t = 0; t < 4; ++t) {
    for (int l = 0; l < 16; ++l) ASSERT_EQ(ours[t]->bits[l], theirs[t]->bits[l + 1]) << "table " << t;
    for (int k = 0; k < ours[t]->count; ++k)
      ASSERT_EQ(ours[t]->values[k], theirs[t]->huffval[k]) << "table " << t;
  }
  jpeg_destroy_compress(&cinfo);
}
