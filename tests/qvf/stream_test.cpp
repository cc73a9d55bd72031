// The serialisation stream: the three modes agree, numbers are big-endian, the version rule
// moves nothing, and short buffers fail without reading past them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qvf/qvf_object.h"
#include "qvf/qvf_stream.h"

namespace {

// An object with one field of every kind, as serialise operations are written.
struct Sample {
  uint8_t b = 0;
  uint16_t w = 0;
  uint32_t d = 0;
  uint16_t pair[2] = {0, 0};
  char name[10] = {};
  WCHAR units[3] = {};
  WCHAR* text = nullptr;
  uint32_t later = 77;  // exists from version 5 only
  ~Sample() { delete[] text; }

  QVStatus serialise(QVStream* s) {
    QVStatus st;
    if ((st = QVStreamSerialiseU8(s, &b, 1)) < 0) return st;
    if ((st = QVStreamSerialiseU16(s, &w, 1)) < 0) return st;
    if ((st = QVStreamSerialiseU32(s, &d, 1)) < 0) return st;
    if ((st = QVStreamSerialise16(s, pair, 2, 1)) < 0) return st;
    if ((st = QVStreamSerialiseBytes(s, 10, name, 1)) < 0) return st;
    if ((st = QVStreamSerialiseChars(s, 3, units, 2)) < 0) return st;
    if ((st = QVStreamSerialiseString(s, &text, 1)) < 0) return st;
    st = QVStreamSerialiseU32(s, &later, 5);
    return st == QVSTATUS_BADVERSION ? QVStatus(QVSTATUS_OK) : st;
  }
};

TEST(Stream, CountWriteAndReadAgreeAndAreBigEndian) {
  Sample a;
  a.b = 0x12;
  a.w = 0x1234;
  a.d = 0x12345678;
  a.pair[0] = 0xABCD;
  a.pair[1] = 0x0102;
  std::strcpy(a.name, "gdtButton");
  a.units[0] = u'H';
  a.units[1] = 0x263A;
  a.units[2] = u'!';
  a.text = new WCHAR[3]{u'h', u'i', 0};

  QVStream count = QVStream::Counting();
  ASSERT_EQ(a.serialise(&count), QVSTATUS_OK);
  std::vector<uint8_t> buf(count.position);
  QVStream write = QVStream::Memory(QVSTREAM_WRITEMEM, buf.data(), uint16_t(buf.size()));
  ASSERT_EQ(a.serialise(&write), QVSTATUS_OK);
  EXPECT_EQ(write.position, count.position);  // counting gives the size a write uses

  const uint8_t expect[] = {0x12, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0x01,
                            0x02, 'g',  'd',  't',  'B',  'u',  't',  't',  'o',  'n',
                            0,    0x00, 'H',  0x26, 0x3A, 0x00, '!',  0x00, 0x00};
  ASSERT_EQ(buf.size(), sizeof expect);
  EXPECT_EQ(std::memcmp(buf.data(), expect, sizeof expect), 0);

  Sample b;
  b.text = new WCHAR[2]{u'x', 0};  // a read frees what the pointer held
  QVStream read = QVStream::Memory(QVSTREAM_READMEM, buf.data(), uint16_t(buf.size()));
  ASSERT_EQ(b.serialise(&read), QVSTATUS_OK);
  EXPECT_EQ(b.b, a.b);
  EXPECT_EQ(b.w, a.w);
  EXPECT_EQ(b.d, a.d);
  EXPECT_EQ(b.pair[0], a.pair[0]);
  EXPECT_EQ(b.pair[1], a.pair[1]);
  EXPECT_STREQ(b.name, "gdtButton");
  EXPECT_EQ(b.units[1], 0x263A);
  EXPECT_EQ(b.text, nullptr);  // texts with a length always store as no text
  EXPECT_EQ(b.later, 77u);     // a field newer than the stream keeps its value
  EXPECT_EQ(QVStreamDirection(&read), 1u);
  EXPECT_EQ(QVStreamDirection(&write), 2u);
  EXPECT_EQ(QVStreamDirection(&count), 0u);
}

TEST(Stream, VersionRuleAndShortBuffers) {
  uint8_t buf[3] = {0x12, 0x34, 0x56};
  uint32_t v = 0xDEADBEEF;
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, buf, 3);
  EXPECT_EQ(QVStreamSerialiseU32(&s, &v, 5), QVSTATUS_BADVERSION);
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(v, 0xDEADBEEFu);
  EXPECT_EQ(QVStreamSerialiseU32(&s, &v, 1), QVSTATUS_NODATA);  // an array stops where it is
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(v, 0xDEADBEEFu);
  uint8_t four[4];
  EXPECT_EQ(QVStreamSerialiseBytes(&s, 4, four, 1), QVSTATUS_NODATA);  // a field moves on whole
  EXPECT_EQ(s.position, 4);
  uint16_t w = 0;
  EXPECT_EQ(QVStreamSerialiseU16(&s, &w, 1), QVSTATUS_NODATA);  // past the size: still no read
  EXPECT_EQ(s.position, 4);

  // A text whose length promises more units than there are: no half text is kept.
  uint8_t cut[] = {0x00, 0x03, 0x00, 'a', 0x00, 'b'};
  WCHAR* text = new WCHAR[2]{u'z', 0};
  QVStream t = QVStream::Memory(QVSTREAM_READMEM, cut, sizeof cut);
  EXPECT_EQ(QVStreamSerialiseString(&t, &text, 1), QVSTATUS_NODATA);
  EXPECT_EQ(text, nullptr);

  // Counting past what a 16-bit position can hold is an error, not a wrap.
  QVStream c = QVStream::Counting();
  uint8_t big[1];
  EXPECT_EQ(QVStreamSerialiseBytes(&c, 40000, big, 1), QVSTATUS_OK);
  EXPECT_EQ(QVStreamSerialiseBytes(&c, 40000, big, 1), QVSTATUS_NODATA);
}

TEST(ObjectBase, FindByKindWalksAncestorsOnly) {
  CQVFObject app;
  app.registerKind(QVFKIND_APPLICATION, &app);
  CQVFObject form(&app);
  form.registerKind(QVFKIND_FORM, &form);
  CQVFObject gadget(&form);
  EXPECT_EQ(gadget.findByKind(QVFKIND_FORM), &form);
  EXPECT_EQ(gadget.findByKind(QVFKIND_APPLICATION), &app);
  EXPECT_EQ(form.findByKind(QVFKIND_FORM), nullptr);  // never the object itself
  EXPECT_EQ(app.findByKind(QVFKIND_APPLICATION), nullptr);
  EXPECT_EQ(gadget.parentInterface(), &form);
  EXPECT_EQ(app.parentInterface(), nullptr);

  gadget.setName("gdtButton");
  gadget.setName("ab");
  const char* n = gadget.name();
  EXPECT_EQ(n[0], 'a');
  for (int i = 2; i < 10; ++i) EXPECT_EQ(n[i], 0) << "byte " << i;
  gadget.setName("averylongtypename");
  EXPECT_STREQ(gadget.name(), "averylong");
}

TEST(ObjectBase, ReportReachesTheApplicationAndAnswersTheStatus) {
  struct App : CQVFObject {
    int reports = 0;
    int line = 0;
    void reportError(const char*, int l, QVStatus) override {
      ++reports;
      line = l;
    }
  } app;
  app.registerKind(QVFKIND_APPLICATION, &app);
  CQVFObject child(&app);
  EXPECT_EQ(child.report(".\\qvf_test", 12, QVSTATUS_NOMEMORY), QVSTATUS_NOMEMORY);
  EXPECT_EQ(app.reports, 1);
  EXPECT_EQ(app.line, 12);
  EXPECT_EQ(app.report(".\\qvf_application", 3, QVSTATUS_FAILED), QVSTATUS_FAILED);  // reports for itself
  EXPECT_EQ(app.reports, 2);
  CQVFObject orphan;
  EXPECT_EQ(orphan.report("x", 1, QVSTATUS_FAILED), QVSTATUS_FAILED);
}

}  // namespace
