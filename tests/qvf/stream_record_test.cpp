// The serialisation stream over a database record: every field goes through the wrapper's
// big-endian getters and putters, and a putter's failure is the field's answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvf/qvf_database.h"
#include "qvf/qvf_stream.h"

namespace {

// A wrapper that stores big-endian into the record, logs the widths it was asked for, and
// can be told to refuse putting.
class FakeDatabase : public CQVFDatabase {
 public:
  // One entry per accessor call, in call order: p for a put or g for a get, then the width in
  // bytes. A U8 put followed by a U16 put reads "p1p2", so a test can check the order and the
  // widths in one comparison.
  std::string calls;
  // A negative status makes put return before it stores a byte, though the call is still logged
  // and its size kept.
  QVStatus putAnswer = 0;

  // The text, block and 64-bit putters and getters fail or give 0. A field sent through one of
  // these putters would end the write with an error, so the round trip passes only if the stream
  // uses the 8, 16 and 32-bit accessors.
  QVStatus putBytes(uint8_t*, uint32_t, const uint8_t*, uint32_t, uint16_t) override {
    return QVSTATUS_FAILED;
  }
  QVStatus putNarrowText(uint8_t*, uint32_t, const WCHAR*, uint32_t, uint16_t) override {
    return QVSTATUS_FAILED;
  }
  QVStatus getBytes(uint8_t*, const uint8_t*, uint32_t, uint32_t, uint16_t) override {
    return QVSTATUS_FAILED;
  }
  QVStatus getWideText(WCHAR*, const uint8_t*, uint32_t, uint32_t, uint16_t) override {
    return QVSTATUS_FAILED;
  }
  QVStatus putBlock(uint8_t*, uint32_t, uint32_t, const void*, uint32_t) override { return QVSTATUS_FAILED; }
  QVStatus getBlock(void*, const uint8_t*, uint32_t, uint32_t, uint32_t) override { return QVSTATUS_FAILED; }
  QVStatus putU8(uint8_t* b, uint32_t n, uint32_t o, uint8_t v) override { return put(b, n, o, v, 1); }
  uint8_t getU8(const uint8_t* b, uint32_t n, uint32_t o) override { return uint8_t(get(b, n, o, 1)); }
  QVStatus putU16(uint8_t* b, uint32_t n, uint32_t o, uint16_t v) override { return put(b, n, o, v, 2); }
  uint16_t getU16(const uint8_t* b, uint32_t n, uint32_t o) override { return uint16_t(get(b, n, o, 2)); }
  QVStatus putU32(uint8_t* b, uint32_t n, uint32_t o, uint32_t v) override { return put(b, n, o, v, 4); }
  uint32_t getU32(const uint8_t* b, uint32_t n, uint32_t o) override { return get(b, n, o, 4); }
  QVStatus putU64(uint8_t*, uint32_t, uint32_t, uint64_t) override { return QVSTATUS_FAILED; }
  uint64_t getU64(const uint8_t*, uint32_t, uint32_t) override { return 0; }
  // The record size the stream gave with its last call.
  uint32_t lastSize = 0;

 private:
  // Highest byte first: with w = 4 and v = 0x12345678 the first shift is 24 and stores 0x12, the
  // last is 0 and stores 0x78. The size n is recorded but not compared with o + w, so the caller
  // must keep the field inside the record.
  QVStatus put(uint8_t* b, uint32_t n, uint32_t o, uint32_t v, int w) {
    calls += "p" + std::to_string(w);
    lastSize = n;
    if (putAnswer < 0) return putAnswer;
    for (int i = 0; i < w; ++i) b[o + i] = uint8_t(v >> (8 * (w - 1 - i)));
    return putAnswer;
  }
  // The inverse of put, with the same precondition: bytes 0x12, 0x34 give 0x12, then 0x1234.
  uint32_t get(const uint8_t* b, uint32_t n, uint32_t o, int w) {
    calls += "g" + std::to_string(w);
    lastSize = n;
    uint32_t v = 0;
    for (int i = 0; i < w; ++i) v = (v << 8) | b[o + i];
    return v;
  }
};

struct Fields {
  uint8_t b = 0;
  uint16_t w = 0;
  uint32_t d = 0;
  uint8_t raw[3] = {};
  WCHAR units[2] = {};
  WCHAR* text = nullptr;
  // The text must come from new[] because both this and a read of the field release it. After a
  // read that leaves null the delete does nothing.
  ~Fields() { delete[] text; }
  // One routine serves counting, writing and reading, so the order of these calls is the record's
  // layout. The first negative status ends it, leaving the later fields untouched. The number
  // calls take the count after the pointer, the byte and character calls before it.
  QVStatus serialise(QVStream* s) {
    QVStatus st;
    if ((st = QVStreamSerialise8(s, &b, 1, 4)) < 0) return st;
    if ((st = QVStreamSerialise16(s, &w, 1, 4)) < 0) return st;
    if ((st = QVStreamSerialise32(s, &d, 1, 1)) < 0) return st;
    if ((st = QVStreamSerialiseBytes(s, 3, raw, 1)) < 0) return st;
    if ((st = QVStreamSerialiseChars(s, 2, units, 1)) < 0) return st;
    return QVStreamSerialiseString(s, &text, 1);
  }
};

}  // namespace

TEST(StreamRecord, RoundTripThroughTheWrapperIsBigEndian) {
  Fields a;
  a.b = 0x12;
  a.w = 0x1234;
  a.d = 0x12345678;
  std::memcpy(a.raw, "xyz", 3);
  a.units[0] = 0x263A;
  a.units[1] = u'Q';
  QVStream count = QVStream::Counting();
  ASSERT_EQ(a.serialise(&count), 0);
  // The last 4 is two 16-bit units, and the last 2 is the length of the text, which is all that a
  // null text stores.
  ASSERT_EQ(count.position, 1 + 2 + 4 + 3 + 4 + 2);

  // Filled with a value that isn't among the expected bytes, so a byte the write skipped would
  // show, even one of the closing zeros.
  std::vector<uint8_t> record(count.position, 0xEE);
  FakeDatabase db;
  QVStream w = QVStream::Record(QVSTREAM_WRITEDB, &db, record.data(), uint16_t(record.size()));
  ASSERT_EQ(a.serialise(&w), 0);
  EXPECT_EQ(w.position, count.position);
  const uint8_t expect[] = {0x12, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 'x',
                            'y',  'z',  0x26, 0x3A, 0x00, 'Q',  0,    0};
  ASSERT_EQ(record.size(), sizeof expect);
  EXPECT_EQ(std::memcmp(record.data(), expect, sizeof expect), 0);
  // The three raw bytes go one at a time. The last three p2 are the two units and the text's
  // length.
  EXPECT_EQ(db.calls, "p1p2p4p1p1p1p2p2p2");
  EXPECT_EQ(db.lastSize, record.size()) << "every field is given the record's size";

  Fields b;
  // Starts with a text so that the null checked below must come from the read.
  b.text = new WCHAR[2]{u'k', 0};
  db.calls.clear();
  QVStream r = QVStream::Record(QVSTREAM_READDB, &db, record.data(), uint16_t(record.size()));
  ASSERT_EQ(b.serialise(&r), 0);
  EXPECT_EQ(db.calls, "g1g2g4g1g1g1g2g2g2");
  EXPECT_EQ(b.w, 0x1234);
  EXPECT_EQ(b.d, 0x12345678u);
  EXPECT_EQ(std::memcmp(b.raw, "xyz", 3), 0);
  EXPECT_EQ(b.units[0], 0x263A);
  EXPECT_EQ(b.text, nullptr);
}

TEST(StreamRecord, PutterFailureAndShortRecordsAreAnswered) {
  uint8_t record[3] = {};
  FakeDatabase db;
  db.putAnswer = QVSTATUS_FAILED;
  uint16_t v = 0x1234;
  QVStream w = QVStream::Record(QVSTREAM_WRITEDB, &db, record, 3);
  EXPECT_EQ(QVStreamSerialise16(&w, &v, 1, 1), QVSTATUS_FAILED);
  // A refused put leaves the position alone, so the caller still knows where the field would have
  // begun.
  EXPECT_EQ(w.position, 0);

  // A record read through the wrapper never asks it for bytes past the size.
  db.putAnswer = 0;
  db.calls.clear();
  uint32_t d = 7;
  // A 32-bit field needs 4 bytes of the 3, so it is refused before the getter is called: no g4 is
  // logged and the position stays 0.
  QVStream r = QVStream::Record(QVSTREAM_READDB, &db, record, 3);
  EXPECT_EQ(QVStreamSerialise32(&r, &d, 1, 1), QVSTATUS_NODATA);
  EXPECT_EQ(d, 7u);
  uint8_t four[4] = {};
  EXPECT_EQ(QVStreamSerialiseBytes(&r, 4, four, 1), QVSTATUS_NODATA);
  // The byte field reads the three bytes that exist and then fails on the fourth, yet the position
  // moves by the full 4. The next read therefore starts past the end and must fail without another
  // call.
  EXPECT_EQ(db.calls, "g1g1g1");
  EXPECT_EQ(r.position, 4);
  uint8_t one = 0;
  EXPECT_EQ(QVStreamSerialise8(&r, &one, 1, 1), QVSTATUS_NODATA);
  EXPECT_EQ(db.calls, "g1g1g1");

  // No wrapper: the record modes refuse instead of touching the record.
  QVStream none = QVStream::Record(QVSTREAM_READDB, nullptr, record, 3);
  EXPECT_EQ(QVStreamSerialise8(&none, &one, 1, 1), QVSTATUS_FAILED);
}
