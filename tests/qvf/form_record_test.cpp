// The 'aFRM' record and its gadget records: hand-written byte fixtures, every gadget type's
// bytes turned into its description, and damaged records (cut at every length, layout
// indexes above 255, a short full-screen block) that fail the open with a status, leave the
// stack as it was and give the resource back.
#include <gtest/gtest.h>

#include <string>

#include "core/qv_blit.h"
#include "tests/qvf/form_test_env.h"

using namespace vzform;

namespace {

// What a captured gadget's description held (its texts copied while they were valid).
struct Captured {
  // A copy of the struct alone, so the pointers inside it may be stale once the open is over. The
  // tests take plain numbers from here and read strings, keys and columns from the copies below.
  CQVFGadgetDesc desc;
  // Strings in the order the capture lists them for the type, for example caption, address and
  // alternative text for a URL. A null pointer is stored as "<null>".
  std::vector<std::u16string> texts;
  std::vector<QVFKeyboardKey> keys;
  // Three bytes for each table column, in the order the description holds them, which differs from
  // the order in the record.
  std::vector<uint8_t> columns;
};
// The factory functions take no arguments, so a new gadget finds its destination through this
// pointer. FormRecords points it at its own vector in SetUp and clears it in TearDown; while it is
// null nothing is captured.
std::vector<Captured>* g_captured = nullptr;

// Building a string from a null pointer is undefined, so null gets a visible marker. That also
// keeps a missing string distinct from an empty one in the comparisons.
std::u16string Text(const WCHAR* t) { return t ? std::u16string(t) : u"<null>"; }

// Takes the place of a real gadget type and records the description it is initialised with. The
// gadgets are built by the normal open, so what lands in g_captured is the result of the form
// code's own parsing.
class CaptureGadget : public CQVFGadget {
 public:
  explicit CaptureGadget(const char* name) { setName(name); }
  QVStatus initialise(const CQVFGadgetDesc* desc) override {
    // The base class goes first and its failure is passed on unchanged, so a refused description
    // never reaches the captured list.
    const QVStatus r = CQVFGadget::initialise(desc);
    if (r < 0 || !desc || !g_captured) return r;
    // The copy is shallow. What the pointers lead to has to be copied in the switch below, while
    // this call is still running.
    Captured c{*desc, {}, {}, {}};
    const CQVFGadgetDesc::Part& p = desc->part;
    // The type decides which member of the part is meaningful, so just that one is read. Types
    // whose fields are all plain numbers, such as the slider, the list and the divider, need
    // nothing beyond the struct copy.
    switch (desc->type) {
      case QVFGADGET_BUTTON: c.texts = {Text(p.button.caption)}; break;
      case QVFGADGET_SPINNER: c.texts = {Text(p.spinner.button.caption)}; break;
      case QVFGADGET_CHECKBOX: c.texts = {Text(p.checkBox.label)}; break;
      case QVFGADGET_TEXTENTRY: c.texts = {Text(p.textEntry.text)}; break;
      case QVFGADGET_URL: c.texts = {Text(p.url.caption), Text(p.url.address), Text(p.url.altText)}; break;
      case QVFGADGET_TIMER: c.texts = {Text(p.timer.token), Text(p.timer.templ)}; break;
      case QVFGADGET_SCROLLTEXT: c.texts = {Text(p.scrollText.text)}; break;
      case QVFGADGET_KEYBOARD: c.keys.assign(p.keyboard.keys, p.keyboard.keys + p.keyboard.keyCount); break;
      case QVFGADGET_TABLE:
        // A column takes three bytes, so two columns copy six.
        c.columns.assign(p.table.columns, p.table.columns + 3 * p.table.columnCount);
        break;
      default: break;
    }
    g_captured->push_back(c);
    return 0;
  }
  CQVFGadget* getGadget() override { return this; }
};

// The name is a template argument so that every type gets its own plain function, as the factory
// table stores a function without any context.
template <const char* Name>
CQVFObject* MakeCapture() {
  return new CaptureGadget(Name);
}
// These are named arrays because a string literal cannot be a template argument, while an array
// with static storage can. The same arrays serve as the keys in the factory table.
constexpr char kButton[] = "gdtButton", kSlider[] = "gdtSdrbr", kCheck[] = "gdtChkBox",
               kEntry[] = "gdtTxtEnt", kUrl[] = "gdtURL", kList[] = "gdtLst", kTimer[] = "gdtTmr",
               kScroll[] = "gdtSclTxt", kTable[] = "gdtTable", kSpinner[] = "gdtSpinne",
               kDivider[] = "gdtDvdr";

// Replaces eleven gadget types with CaptureGadget and supplies the strings the records refer to.
// Labels, groups and keyboards are not in the table, so those records still build the gadgets of
// the shared test environment.
class FormRecords : public FormEnv {
 protected:
  void SetUp() override {
    FormEnv::SetUp();
    // Set before any form is opened, since gadgets write to it during the open.
    g_captured = &captured;
    // A pair of nulls ends the table, as no length is passed with it.
    const QVFFactoryEntry table[] = {
        {kButton, MakeCapture<kButton>},   {kSlider, MakeCapture<kSlider>},   {kCheck, MakeCapture<kCheck>},
        {kEntry, MakeCapture<kEntry>},     {kUrl, MakeCapture<kUrl>},         {kList, MakeCapture<kList>},
        {kTimer, MakeCapture<kTimer>},     {kScroll, MakeCapture<kScroll>},   {kTable, MakeCapture<kTable>},
        {kSpinner, MakeCapture<kSpinner>}, {kDivider, MakeCapture<kDivider>}, {nullptr, nullptr},
    };
    ASSERT_EQ(app.addTypeFactories(table), 0);
    // Records name strings by these numbers: the bytes 0, 20 in a string field come out as "Cap".
    PutString(20, "Cap");
    PutString(21, "http://example.org/");
    PutString(22, "Alt");
    // The first string lookup keeps what the string tables need for good; take it now so
    // that each open's own resources can be counted.
    (void)app.resources()->getStringLength(20);
  }
  void TearDown() override {
    // Cleared before the base class tears down, so nothing can write to the vector from then on.
    g_captured = nullptr;
    FormEnv::TearDown();
  }
  // Opens the record as form 50 and answers the status; the stack must be as before after a
  // failure, and no resource may stay locked.
  QVStatus OpenBytes(const std::vector<uint8_t>& bytes) {
    // Each call replaces record 50, which lets a loop try many versions of a record under one id.
    source->put(QVF_FORM_RECORD_TYPE, 50, bytes);
    // Both counts are taken before the open, because forms and resources from earlier steps may
    // still be there.
    const uint32_t before = forms()->formCount();
    const int held = source->outstanding();  // the loaded sprite set keeps its own
    const QVStatus r = forms()->openForm(50, new LogForm("t"), 0);
    // (A handle of no bytes has nothing to give back, so the empty record is not counted.)
    if (!bytes.empty()) {
      // Checked after success as well as failure: a form that opened must not keep its record
      // locked either.
      EXPECT_EQ(source->outstanding(), held) << "record of " << bytes.size() << " bytes";
    }
    // A successful open adds a form and leaves it on the stack, so the caller has to close it if
    // the next step needs a clean start.
    if (r != 0) { EXPECT_EQ(forms()->formCount(), before); }
    return r;
  }
  std::vector<Captured> captured;
};

// A record header followed by the type part's bytes given as (offset, bytes) runs over a
// record of the type's size, zero elsewhere.
std::vector<uint8_t> Record(uint16_t id, uint8_t type, size_t size,
                            std::initializer_list<std::pair<size_t, std::vector<uint8_t>>> runs) {
  QVByteWriter w;
  // The second neighbour is 0x0B0C, two different bytes, so a swapped byte order or a read that is
  // one field off shows up in the comparison.
  Header(w, id, type, At(1), At(2), 1, Neighbours{0xFFFF, 0x0B0C, 0xFFFF, 0xFFFF});
  std::vector<uint8_t> r = w.buffer();
  // Size counts the whole record, header included. It must not be less than the 22 bytes of the
  // header, or resize would cut the header short.
  r.resize(size, 0);
  // Offsets count from the start of the record, so the type's own fields begin at 22. Nothing
  // checks the bounds: offset plus run length must stay within size. The two-column table below
  // has 66 bytes, and its run of 6 at offset 60 just fits.
  for (const auto& [off, bytes] : runs)
    for (size_t i = 0; i < bytes.size(); ++i) r[off + i] = bytes[i];
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hand-written fixtures.

TEST_F(FormRecords, TheFiftyOneByteEmptyFormReads) {
  // clang-format off
  const std::vector<uint8_t> bytes = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // no frame
      0xFF,                                // frame alpha
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // no title bar
      0x80,                                // title-bar alpha
      0xFF, 0xFF,                          // title font
      0xFF,                                // title alpha
      0xFF, 0xFF,                          // no title
      0xC8,                                // background alpha 200
      0xF8, 0x00, 0x08,                    // background r, g, b
      0x40,                                // focus alpha
      0x00, 0xFC, 0x00,                    // focus r, g, b
      0x00, 0x78,                          // client width: entry 120
      0x00, 0x3C,                          // client height: entry 60
      0xFF, 0xFF,                          // no menu
      0x00, 0x02,                          // flags: cannot be dragged
      0xFF, 0xFF,                          // no padding
      0xFF, 0xFF,                          // focus: the first focusable
      0x00, 0x00,                          // no gadgets
  };
  // clang-format on
  ASSERT_EQ(bytes.size(), 51u);
  source->put(QVF_FORM_RECORD_TYPE, 60, bytes);
  LogForm* f = Open(60, "e");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->clientRect().w, 120);
  EXPECT_EQ(f->clientRect().h, 60);
  // With the size above, 60 + 120 / 2 = 120 and 130 + 60 / 2 = 160 put the middle of the client
  // area at 120, 160.
  EXPECT_EQ(f->clientRect().x, 60);
  EXPECT_EQ(f->clientRect().y, 130);
  EXPECT_EQ(f->backgroundAlpha(), 200);
  EXPECT_EQ(f->backgroundColour(), CQVFGraphics::makeColour(0xF8, 0x00, 0x08));
  EXPECT_EQ(f->flags(), 2);
  // 0xFFFF in the record means no padding, and it must arrive as 0 rather than as 65535 pixels.
  EXPECT_EQ(f->gadgetPadding(), 0);
  EXPECT_EQ(f->getTitle(), nullptr);
  EXPECT_EQ(f->gadgets()->childCount(), 0);
  // Flags of 2 ask for neither a full screen nor a data block, so the standard core is chosen and
  // the payload below stays empty.
  EXPECT_NE(dynamic_cast<CQVFFormCoreStandard*>(f->core()), nullptr);
  EXPECT_TRUE(f->payload.empty());
}

TEST_F(FormRecords, AFullScreenFormWithItsFortyFiveByteBlockReads) {
  // clang-format off
  const std::vector<uint8_t> bytes = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0x79,                          // title font 121 (first glyph 14 high)
      0xFF,
      0x00, 0x14,                          // title: string 20
      0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,  // sizes (ignored), no menu
      0x00, 0x07,                          // flags 7: full screen, a data block, no drag
      0x00, 0x2D,                          // n = 45
      0x00, 0x78, 0xFF, 0xFF, 0xFF,        // title piece 120, alpha 255, no background piece
      0x01, 0x01, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // left button: present, command 500
      0x00, 0x82, 0x00, 0x83, 0x00, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0x01, 0xF5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // right button: absent
      0x00, 0x82, 0x00, 0x83, 0x00, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0x04,                          // padding: entry 4
      0xFF, 0xFF, 0x00, 0x00,
  };
  // clang-format on
  ASSERT_EQ(bytes.size(), 98u);
  source->put(QVF_FORM_RECORD_TYPE, 61, bytes);
  LogForm* f = Open(61, "fs");
  ASSERT_NE(f, nullptr);
  // Flags 7 are 4 for full screen, 2 for no dragging and 1 for a data block. The full-screen bit
  // selects this core, which reads its title piece and two buttons from the block.
  auto* core = dynamic_cast<CQVFFormCoreIForm*>(f->core());
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->titlePiece(), 120);
  EXPECT_EQ(core->backgroundPiece(), 0xFFFF);
  EXPECT_TRUE(core->button(0).present);
  // Two-byte fields have the high byte first: 0x01, 0xF4 is 256 + 244 = 500.
  EXPECT_EQ(core->button(0).command, 500);
  EXPECT_EQ(core->button(0).pieces[1], 0x83);
  // The first byte of a button's 20 decides whether it is present. The rest is still in the record
  // when it is 0, so the block keeps its length of 5 + 20 + 20 = 45.
  EXPECT_FALSE(core->button(1).present);
  EXPECT_EQ(core->button(0).rect.x, 4);  // the padding
  // 18 matches the title glyph's height of 14 plus the padding of 4.
  EXPECT_EQ(f->clientRect().y, 18);
  EXPECT_EQ(std::u16string(f->getTitle()), u"Cap");
  // The core uses up all 45 bytes of the block, so none are left over for the form itself.
  EXPECT_TRUE(f->payload.empty());
}

// ---------------------------------------------------------------------------------------------
// Gadget records into descriptions.

TEST_F(FormRecords, EveryGadgetTypesBytesBecomeItsDescription) {
  // Shared by several records below, which turn the same bytes into different kinds of colour.
  const std::vector<uint8_t> rgb = {0xF8, 0xFC, 0xF8};
  FormSpec s;
  s.paddingIndex = 3;
  // Values differ from field to field within a record where it matters, so a field read from its
  // neighbour's offset fails the comparison. Bytes not named in a run are zero.
  s.gadgets = Join({
      Record(1, 1, 49,
             {{22, {0, 20}}, {24, {0, 100, 0, 101, 0, 102}}, {30, {7}}, {45, {0, 9}}, {47, {0xFF, 0xFF}}}),
      Record(2, 2, 31, {{22, {0, 110}}, {24, {11}}, {25, {0, 111}}, {27, {12}}, {28, {0, 112}}, {30, {5}}}),
      Record(3, 4, 45,
             {{22, {0, 20}}, {24, {0, 8}}, {36, {0xFF, 0xFF}}, {38, {0, 40}}, {40, {0xFF, 0xFF}}, {44, {2}}}),
      Record(4, 5, 47,
             {{22, {0, 22}}, {24, {0, 16}}, {26, {0, 90}}, {42, {0, 130}}, {44, {9}}, {45, {0, 3}}}),
      Record(5, 8, 41, {{22, {0xFF, 0xFF}}, {26, rgb}, {35, {0, 20}}, {37, {0, 21}}, {39, {0, 22}}}),
      Record(6, 9, 58,
             {{22, {0, 150}},
              {24, {0, 60}},
              {26, {33}},
              {27, rgb},
              {38, {3}},
              {39, {0xFF, 0xFF}},
              {49, {44}},
              {55, {0, 0, 0xF8}}}),
      Record(7, 10, 37, {{26, {0, 4}}, {28, {0, 0, 0, 60}}, {32, {1}}, {33, {0, 22}}, {35, {0xFF, 0xFF}}}),
      Record(8, 11, 55, {{22, {0, 21}}, {24, {0, 100}}, {26, {0xFF, 0xFF}}, {30, {66}}}),
      Record(9, 12, 60 + 6, {{22, {0, 200}}, {56, {4}}, {57, {0, 2}}, {59, {2}}, {60, {70, 1, 8, 30, 2, 9}}}),
      Record(10, 13, 50, {{22, {0, 21}}, {49, {6}}}),
      Record(11, 15, 29, {{22, {0, 140, 0, 141, 0, 142}}, {28, {99}}}),
  });
  // Must equal the number of records joined above. A higher count makes the open fail.
  s.count = 11;
  source->put(QVF_FORM_RECORD_TYPE, 70, FormRecord(s));
  LogForm* f = Open(70, "d");
  ASSERT_NE(f, nullptr);
  // Gadgets are initialised in record order, so captured[i] belongs to the gadget with id i + 1.
  ASSERT_EQ(captured.size(), 11u);
  for (const Captured& c : captured) {
    // The common part: x entry 1, y entry 2, centred, the form's padding and focus look.
    EXPECT_EQ(c.desc.x.position, 1) << c.desc.type;
    EXPECT_EQ(c.desc.y.position, 2) << c.desc.type;
    EXPECT_EQ(c.desc.alignment, 1u) << c.desc.type;
    EXPECT_EQ(c.desc.padding, 3) << c.desc.type;
    EXPECT_EQ(c.desc.focusColour, CQVFGraphics::makeColour(255, 0, 0)) << c.desc.type;
    EXPECT_EQ(c.desc.neighbours[1], 0x0B0C) << c.desc.type;
  }
  const auto& p = [&](size_t i) -> const CQVFGadgetDesc::Part& { return captured[i].desc.part; };
  EXPECT_EQ(captured[0].texts[0], u"Cap");
  // The six bytes 0, 100, 0, 101, 0, 102 are three pieces, and the middle one is 101.
  EXPECT_EQ(p(0).button.normal.middle, 101);
  EXPECT_EQ(p(0).button.normalAlpha, 7);
  EXPECT_EQ(p(0).button.font, 9);
  // 0xFFFF is handed on as it stands here, and it is left to the gadget to interpret.
  EXPECT_EQ(p(0).button.minWidth, 0xFFFF);
  EXPECT_EQ(p(1).slider.track, 110);
  EXPECT_EQ(p(1).slider.focusedTrack, 111);
  EXPECT_EQ(p(1).slider.thumb, 112);
  EXPECT_EQ(p(1).slider.alpha, 11);
  EXPECT_EQ(p(1).slider.step, 5);
  EXPECT_EQ(p(2).checkBox.radioGroup, 8);
  // The gap and the height are both 0xFFFF in the record. The gap becomes 0, while the height two
  // lines down keeps 0xFFFF.
  EXPECT_EQ(p(2).checkBox.gap, 0);
  EXPECT_EQ(p(2).checkBox.width, 40);
  EXPECT_EQ(p(2).checkBox.height, 0xFFFF);
  EXPECT_EQ(p(2).checkBox.style, 2);
  EXPECT_EQ(captured[3].texts[0], u"Alt");
  EXPECT_EQ(p(3).textEntry.maxLength, 16);
  EXPECT_EQ(p(3).textEntry.width, 90);
  EXPECT_EQ(p(3).textEntry.caret, 130);
  EXPECT_EQ(p(3).textEntry.filter, 9);
  EXPECT_EQ(p(3).textEntry.font, 3);
  EXPECT_EQ(captured[4].texts, (std::vector<std::u16string>{u"Cap", u"http://example.org/", u"Alt"}));
  EXPECT_EQ(p(4).url.width, 0xFFFF);
  // A URL colour is compared as a colour index, whereas the list's frame colour, from the same
  // three bytes, is compared as a makeColour value.
  EXPECT_EQ(p(4).url.normalColour, QVGetColourIndex(0xF8, 0xFC, 0xF8));
  EXPECT_EQ(p(5).list.width, 150);
  EXPECT_EQ(p(5).list.frameAlpha, 33);
  EXPECT_EQ(p(5).list.frameColour, CQVFGraphics::makeColour(0xF8, 0xFC, 0xF8));
  EXPECT_EQ(p(5).list.flags, 3);
  EXPECT_EQ(p(5).list.minRowHeight, 0xFFFF);
  EXPECT_EQ(p(5).list.scroll.arrowAlpha, 44);
  EXPECT_EQ(p(5).list.scroll.thumbColour, CQVFGraphics::makeColour(0, 0, 0xF8));
  EXPECT_EQ(p(6).timer.font, 4);
  // A four-byte field, high byte first: 0, 0, 0, 60.
  EXPECT_EQ(p(6).timer.startValue, 60u);
  EXPECT_EQ(p(6).timer.direction, 1);
  // The template's string id is 0xFFFF, which gives a null pointer and not an empty string.
  EXPECT_EQ(captured[6].texts, (std::vector<std::u16string>{u"Alt", u"<null>"}));
  EXPECT_EQ(captured[7].texts[0], u"http://example.org/");
  EXPECT_EQ(p(7).scrollText.width, 100);
  EXPECT_EQ(p(7).scrollText.frameAlpha, 66);
  EXPECT_EQ(p(8).table.width, 200);
  EXPECT_EQ(p(8).table.visibleRows, 4);
  EXPECT_EQ(p(8).table.font, 2);
  // The record stores 70, 1, 8 for the first column, width first. The description has each column
  // the other way round, so that one becomes 8, 1, 70.
  EXPECT_EQ(captured[8].columns, (std::vector<uint8_t>{8, 1, 70, 9, 2, 30}));  // flags, alignment, width
  EXPECT_EQ(captured[9].texts[0], u"http://example.org/");
  // The spinner's caption sits at 22 like a button's, and its own last index follows at 49.
  EXPECT_EQ(p(9).spinner.lastIndex, 6);
  EXPECT_EQ(p(10).divider.middle, 141);
  EXPECT_EQ(p(10).divider.alpha, 99);
}

TEST_F(FormRecords, KeyboardKeysAreReadInRecordOrder) {
  FormSpec s;
  s.count = 1;
  QVByteWriter w;
  Header(w, 1, 6, At(0), At(0));
  // Columns and rows take one byte each and the cell sizes two: 10, 4, then 20 and 21. The closing
  // 1 announces the single key that follows.
  const uint8_t fields[] = {10, 4, 0, 20, 0, 21, 0, 3, 1};
  w.bytes(fields, sizeof fields);
  // Column, row, character and shifted character take 4 bytes, then three looks of a two-byte
  // image and an alpha take 9, which makes 13. All the values differ, so exchanged fields are
  // noticed.
  const uint8_t key[13] = {2, 3, 'a', 'A', 0x01, 0x02, 10, 0x03, 0x04, 11, 0x05, 0x06, 12};
  w.bytes(key, 13);
  s.gadgets = w.buffer();
  source->put(QVF_FORM_RECORD_TYPE, 71, FormRecord(s));
  LogForm* f = Open(71, "k");
  ASSERT_NE(f, nullptr);
  auto* kb = static_cast<KeyboardGadget*>(f->getGadget(1));
  ASSERT_NE(kb, nullptr);
  EXPECT_EQ(f->gadgets()->keyboardGadget(), kb);
  EXPECT_EQ(kb->columns, 10);
  EXPECT_EQ(kb->rows, 4);
  EXPECT_EQ(kb->cellWidth, 20);
  EXPECT_EQ(kb->cellHeight, 21);
  ASSERT_EQ(kb->keys.size(), 1u);
  const QVFKeyboardKey& k = kb->keys[0];
  EXPECT_EQ(k.column, 2);
  EXPECT_EQ(k.row, 3);
  EXPECT_EQ(k.character, 'a');
  EXPECT_EQ(k.shifted, 'A');
  EXPECT_EQ(k.normalImage, 0x0102);
  EXPECT_EQ(k.normalAlpha, 10);
  EXPECT_EQ(k.focusedImage, 0x0304);
  EXPECT_EQ(k.focusedAlpha, 11);
  EXPECT_EQ(k.pressedImage, 0x0506);
  EXPECT_EQ(k.pressedAlpha, 12);
}

// ---------------------------------------------------------------------------------------------
// Damaged records.

TEST_F(FormRecords, ARecordCutAtAnyLengthFailsTheOpenAndLeavesTheStack) {
  // A form already on the stack acts as the witness: a failed open must leave it on top.
  PutForm(2, FormSpec{});
  Open(2, "below");
  // The record combines an optional block, a title, a variable-length keyboard and table, and
  // nested groups, so that the cuts fall inside many different readers.
  FormSpec s;
  for (int i = 0; i < 8; ++i) s.frame[i] = uint16_t(100 + i);
  s.titleId = 20;
  s.titleFont = 121;
  s.flags = 1;
  s.block = {1, 2, 3};
  // Counts the top-level records only. Gadgets 5, 6 and 7 belong to the groups that contain them.
  s.count = 4;
  GroupSpec g;
  g.titleFont = 0;
  g.titleAlpha = 255;
  g.titleId = 20;
  s.gadgets =
      Join({Label(1, At(0), At(0)), Keyboard(2, At(10), At(10), 2),
            Record(3, 12, 60 + 3, {{59, {1}}, {60, {100, 0, 0}}}),
            Group(4, At(0), At(40), g,
                  {Label(5, At(0), At(0)), Group(6, At(0), At(20), GroupSpec{}, {Label(7, At(0), At(0))})})});
  const std::vector<uint8_t> full = FormRecord(s);
  // Runs from an empty record to one that lacks just its last byte.
  for (size_t n = 0; n < full.size(); ++n) {
    const std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
    const QVStatus r = OpenBytes(cut);
    // Any negative status will do, as the exact one may depend on where the cut falls.
    EXPECT_LT(r, 0) << "cut at " << n;
    EXPECT_EQ(forms()->topFormId(), 2) << "cut at " << n;
  }
  // The whole record must open, which proves that the failures above came from the cuts and not
  // from a bad fixture. It comes last because it changes the top of the stack.
  EXPECT_EQ(OpenBytes(full), 0);
  EXPECT_EQ(forms()->topFormId(), 50);
}

TEST_F(FormRecords, LayoutIndexesAbove255FailUnlessTheFieldTakesThatValue) {
  struct Case {
    const char* what;
    // Applied to a fresh FormSpec, so one case cannot affect the next.
    std::function<void(FormSpec&)> change;
    QVStatus expect;
  } cases[] = {
      {"client width 256", [](FormSpec& s) { s.widthIndex = 256; }, QVSTATUS_NODATA},
      {"client height 300", [](FormSpec& s) { s.heightIndex = 300; }, QVSTATUS_NODATA},
      {"client height automatic", [](FormSpec& s) { s.heightIndex = 0xFFFF; }, 0},
      {"padding 256", [](FormSpec& s) { s.paddingIndex = 256; }, QVSTATUS_NODATA},
      {"gadget x 256", [](FormSpec& s) { s.gadgets = Label(1, At(256), At(0)); }, QVSTATUS_NODATA},
      {"gadget x special", [](FormSpec& s) { s.gadgets = Label(1, At(0xFFF7), At(0)); }, 0},
      {"gadget y 0x1000", [](FormSpec& s) { s.gadgets = Label(1, At(0), At(0x1000)); }, QVSTATUS_NODATA},
      {"anchor offset 300", [](FormSpec& s) { s.gadgets = Label(1, Anchored(2, 0, 300), At(0)); },
       QVSTATUS_NODATA},
      {"label width 256", [](FormSpec& s) { s.gadgets = Label(1, At(0), At(0), 256, 10); }, QVSTATUS_NODATA},
      {"label width kept", [](FormSpec& s) { s.gadgets = Label(1, At(0), At(0), 0xFFFF, 10); }, 0},
      {"keyboard cell 0xFFFF",
       [](FormSpec& s) {
         // The keyboard has no keys. After the 22-byte header come columns and rows, so bytes 24
         // and 25 are the cell width, a field for which 0xFFFF has no special meaning.
         std::vector<uint8_t> k = Keyboard(1, At(0), At(0), 0);
         k[24] = 0xFF;
         k[25] = 0xFF;
         s.gadgets = k;
       },
       QVSTATUS_NODATA},
      {"nested group width 999",
       [](FormSpec& s) {
         // The bad width is in the inner group, so the failure has to travel out through the outer
         // group to the open.
         GroupSpec g;
         g.width = 999;
         s.gadgets = Group(1, At(0), At(0), GroupSpec{}, {Group(2, At(0), At(0), g, {})});
       },
       QVSTATUS_NODATA},
  };
  for (const Case& c : cases) {
    FormSpec s;
    c.change(s);
    // The cases put in at most one top-level record, so the count is 0 or 1. A nested group is not
    // counted.
    s.count = s.gadgets.empty() ? 0 : 1;
    EXPECT_EQ(OpenBytes(FormRecord(s)), c.expect) << c.what;
    // Closing merely marks the forms and the tick removes them. Without both, forms from the cases
    // that succeed would pile up.
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(FormRecords, AFullScreenBlockShorterThanItsCoreNeedsFails) {
  // The full-screen core needs 45 bytes, so 44 is the longest block that must still fail.
  for (size_t n : {0, 1, 44}) {
    FormSpec s;
    s.flags = 7;
    s.block.assign(n, 0xFF);
    EXPECT_EQ(OpenBytes(FormRecord(s)), QVSTATUS_NODATA) << n;
  }
  // A block length that passes the record's end.
  FormSpec s;
  s.flags = 1;
  s.block = {1, 2, 3};
  std::vector<uint8_t> bytes = FormRecord(s);
  // The flags end at byte 44 and the block length takes 45 and 46. Changing its low byte from 3 to
  // 200 claims far more bytes than the record has left.
  bytes[46] = 200;
  EXPECT_EQ(OpenBytes(bytes), QVSTATUS_NODATA);
  // A count above the records present.
  FormSpec more;
  // Three gadgets are announced but one is present, so reading the second runs into the end.
  more.count = 3;
  more.gadgets = Label(1, At(0), At(0));
  EXPECT_EQ(OpenBytes(FormRecord(more)), QVSTATUS_NODATA);
  // Group nesting deeper than any form needs is damage too.
  std::vector<uint8_t> deep = Label(99, At(0), At(0));
  // Each round wraps what was built so far in one more group. The loop makes kMaxDepth + 1 groups
  // around the label, one more than the limit.
  for (int i = 0; i < CQVFGadgetHandler::kMaxDepth + 1; ++i)
    deep = Group(uint16_t(100 + i), At(0), At(0), GroupSpec{}, {deep});
  FormSpec nested;
  nested.count = 1;
  nested.gadgets = deep;
  EXPECT_EQ(OpenBytes(FormRecord(nested)), QVSTATUS_NODATA);
  // None of the opens in this test may leave a form behind.
  EXPECT_EQ(forms()->formCount(), 0u);
}
