// Decoder of the JPEG-style image stream: a 6-byte little-endian header (width, height,
// quality) and a bare baseline Huffman-coded 4:2:0 scan with fixed tables, no markers and no
// byte stuffing. Output is RGB565, clipped to the caller's buffer on both axes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_bytes.h"

constexpr size_t QV_JPEG_HEADER_SIZE = 6;

class QVJpegDecoder {
 public:
  QVJpegDecoder() = default;
  QVJpegDecoder(const QVJpegDecoder&) = delete;
  QVJpegDecoder& operator=(const QVJpegDecoder&) = delete;

  // Reads the header of a stream of dataLength bytes and builds the tables. Answers 1, or 0
  // when the stream is shorter than its header or the width or height is 0.
  [[nodiscard]] int readHeader(const uint8_t* data, size_t dataLength, uint16_t* width, uint16_t* height,
                               size_t* headerLength);

  // Decodes the scan that follows the header (entropyData = data + headerLength) into output,
  // rows of outStride pixels; only the part inside outWidth x outHeight is written. Answers 1
  // when the whole picture was decoded from the data; 0 for null pointers, a missing header,
  // or a damaged scan (cut short, a run past the end of a block, a code that fits no table),
  // in which case the picture is still written as far as it goes, with damaged blocks.
  // Once the bits taken run past the end of the data (more than the padding the reader adds),
  // the scan is damaged: decoding stops there, so the work stays in proportion to the data.
  [[nodiscard]] int decode(const uint8_t* entropyData, uint16_t* output, int outWidth, int outHeight,
                           int outStride);

  // The fewest entropy-coded bytes that can hold the MCUs decode() walks for a stream of
  // width x rows pixels: every block codes at least its shortest DC code and an end of block
  // (or the four shortest AC codes that reach its last coefficient).
  static uint64_t minimumDataBytes(uint16_t width, uint16_t rows);
  // Blocks the last decode() call decoded.
  uint64_t blocksDecoded() const { return m_blocks; }

  // The kernel sets of the inverse transform and the colour conversion; all give the same
  // pixels. A decoder starts with the best one the processor runs.
  enum { kKernelsPlain = 0, kKernelsSse2 = 1, kKernelsAvx2 = 2 };
  static int bestKernels();
  // Chooses a kernel set (tests compare them); one the processor lacks means the best it has.
  void selectKernels(int kernels);

  uint16_t width() const { return m_width; }
  uint16_t height() const { return m_height; }
  int quality() const { return m_quality; }
  // The fast-transform multipliers in natural order: 0 luminance, 1 chrominance.
  const int32_t* quantTable(int which) const { return m_quant[which & 1]; }

  // Derived Huffman table: codes of up to 9 bits resolve in one look-up.
  struct HuffTable {
    uint16_t fast[512];  // (length << 8) | symbol; 0 = the code is longer than 9 bits
    // AC codes whose value bits also fit in 9: value x 256 | run << 4 | code and value length.
    int16_t fastAc[512];
    int32_t maxCode[18];
    int32_t valOffset[18];
    uint8_t values[256];
  };

 private:
  void init();
  // The bit reader's steps, on the buffer and bit count decodeBlock() holds for a block.
  int decodeSymbol(const HuffTable& t, uint64_t& buf, int& bits);
  int receiveExtend(int s, uint64_t& buf, int& bits);
  void fill(uint64_t& buf, int& bits);
  bool exhausted() const { return m_padBytes * 8 > uint64_t(m_bits); }
  void decodeBlock(int16_t* coef, const HuffTable& dc, const HuffTable& ac, int& pred, int& lastK,
                   uint32_t& magnitude);
  void idct(const int16_t* coef, int lastK, bool wide, const int32_t* quant, uint8_t* out, int outStride);
  void convertMcu(uint16_t* out, int stride, int w, int h);

  int32_t m_quant[2][64] = {};
  uint32_t m_safeMagnitude[2] = {};
  int m_pred[3] = {};
  // Bit reader: bits enter m_buf at the top; bits past the data read as zeros.
  uint64_t m_buf = 0;
  int m_bits = 0;
  QVByteReader m_in{nullptr, 0};  // the entropy-coded bytes not yet taken
  size_t m_dataLength = 0;        // entropy-coded bytes after the header
  uint64_t m_padBytes = 0;
  bool m_damaged = false;
  uint64_t m_blocks = 0;
  bool m_ready = false;
  int m_kernels = bestKernels();
  uint16_t m_width = 0, m_height = 0;
  int m_quality = 0;
  // One MCU of samples: Y 16 x 16, then Cb 8 x 8 and Cr 8 x 8.
  uint8_t m_y[256], m_cb[64], m_cr[64];
};
