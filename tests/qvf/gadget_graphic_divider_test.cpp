// The graphic and divider gadgets: the graphic's box and its centred blob, a blob id of none;
// the divider's span of its handler (also a framed group), its alpha, its clipped middle; both
// kinds' saved state and records. Then a form holding every kind of this family saves its
// gadgets' state, restores it into a second copy and saves the same bytes again.
#include <gtest/gtest.h>

#include "tests/qvf/gadget_basic_env.h"

using namespace vzgadget;

namespace {

class Graphic : public GadgetEnv {
 protected:
  CQVFGadgetGraphic* Make(LogForm* f, uint16_t blob, uint16_t w, uint16_t h, int16_t x = 50, int16_t y = 30,
                          uint32_t align = 0, uint16_t id = 5) {
    CQVFGadgetDesc d = Desc(id, QVFGADGET_GRAPHIC, x, y, align);
    d.part.graphic = QVFGraphicDesc{blob, 255, w, h};
    return Add<CQVFGadgetGraphic>(f, d);
  }
};

class Divider : public GadgetEnv {
 protected:
  CQVFGadgetDivider* Make(LogForm* f, int16_t y, uint8_t alpha = 255, uint32_t align = 0, uint16_t id = 5) {
    CQVFGadgetDesc d = Desc(id, QVFGADGET_DIVIDER, 30, y, align);
    d.part.divider = QVFDividerDesc{kDivLeft, kDivMiddle, kDivRight, alpha};
    return Add<CQVFGadgetDivider>(f, d);
  }
  // Draws the gadget alone over the background at the drawing alpha; answers a pixel of its
  // left piece.
  uint16_t DrawAlone(CQVFGadget* g, uint8_t alpha) {
    const QVRect s = g->screenRect();
    gfx()->requestFullRedraw();  // everything counts as dirty until the next frame
    // The background is painted first so that the piece blends with a known colour; a second call
    // would otherwise blend over the result of the first.
    gfx()->fillRect(s, 0, 255, kBackground);
    g->drawInto(alpha);
    gfx()->flush();
    return Px(s.x + 2, s.y + 2);
  }
};

class FamilyState : public GadgetEnv {};

}  // namespace

TEST_F(Graphic, BoxFromTheRequestedSizeOrTheBlobs) {
  LogForm* f = Open();
  constexpr uint16_t A = 0xFFFF;
  // The blob supplies what is not requested: 60 x 20 with a width of 40 gives 40 x 20. The
  // alignment moves the box against x 50: centred 50 - 8 / 2 = 46, right 50 - 8 = 42. Without a
  // blob even the requested 40 x 30 is dropped.
  struct Case {
    const char* what;
    uint16_t blob, w, h;
    uint32_t align;
    int x, width, height;
  } cases[] = {
      {"the blob's size", kPicture, A, A, 0, 50, 60, 20},
      {"requested width", kPicture, 40, A, 0, 50, 40, 20},
      {"requested box", kPicture, 40, 30, 0, 50, 40, 30},
      {"centred", kSmall, A, A, 1, 46, 8, 8},
      {"right", kSmall, A, A, 2, 42, 8, 8},
      {"no blob: no size", kNoBlob, 40, 30, 0, 50, 0, 0},
  };
  uint16_t id = 10;
  for (const Case& c : cases) {
    CQVFGadgetGraphic* g = Make(f, c.blob, c.w, c.h, 50, 30, c.align, id++);
    const QVRect r = g->getRect();
    EXPECT_EQ(r.x, c.x) << c.what;
    EXPECT_EQ(r.y, 30) << c.what;
    EXPECT_EQ(r.w, c.width) << c.what;
    EXPECT_EQ(r.h, c.height) << c.what;
    EXPECT_FALSE(g->focusable()) << c.what;
    // The point lies inside the box in the first rows, yet the answer is 2: a graphic takes no pen
    // input.
    EXPECT_EQ(g->handlePen(QVFPEN_DOWN, 55, 35), 2) << c.what;
  }
}

TEST_F(Graphic, TheBlobIsCentredAndMayStickOutOfItsBox) {
  LogForm* f = Open();
  CQVFGadgetGraphic* g = Make(f, kPicture, 40, 30);  // 60 x 20 in 40 x 30
  Redraw();
  // Centring gives x (40 - 60) / 2 = -10 and y (30 - 20) / 2 = 5, so the blob covers columns -10
  // to 49 and rows 5 to 24. The pixel pairs test both sides of those edges and show that the box
  // does not clip.
  const QVRect s = g->screenRect();
  EXPECT_EQ(Px(s.x - 11, s.y + 10), kBackground);
  EXPECT_EQ(Px(s.x - 10, s.y + 10), Tint(kPicture));
  EXPECT_EQ(Px(s.x + 49, s.y + 10), Tint(kPicture));
  EXPECT_EQ(Px(s.x + 50, s.y + 10), kBackground);
  EXPECT_EQ(Px(s.x, s.y + 4), kBackground);
  EXPECT_EQ(Px(s.x, s.y + 5), Tint(kPicture));
  EXPECT_EQ(Px(s.x, s.y + 24), Tint(kPicture));
  EXPECT_EQ(Px(s.x, s.y + 25), kBackground);
}

TEST_F(Graphic, ABlobIdOfNoneKeepsTheSizeAndDrawsNothing) {
  LogForm* f = Open();
  CQVFGadgetGraphic* g = Make(f, kPicture, 0xFFFF, 0xFFFF);
  g->setValue(kSmall);
  // setValue lays the graphic out again by itself, from 60 wide to 8.
  EXPECT_EQ(g->getRect().w, 8);
  EXPECT_EQ(g->getValue(), kSmall);
  g->setValue(kNoBlob);
  // Losing the blob later keeps the last size, unlike a graphic built without one, whose size is
  // 0.
  EXPECT_EQ(g->getRect().w, 8);
  EXPECT_EQ(g->getRect().h, 8);
  g->setText(u"ignored");
  EXPECT_EQ(g->getText(), nullptr);
  Redraw();
  const QVRect s = g->screenRect();
  EXPECT_EQ(Px(s.x + 4, s.y + 4), kBackground);
}

TEST_F(Graphic, SavedStateIsTheBlobId) {
  LogForm* f = Open();
  CQVFGadgetGraphic* g = Make(f, kPicture, 0xFFFF, 0xFFFF);
  // The id is stored in 32 bits here, although a form record gives it 16.
  const std::vector<uint8_t> fixture = {0x00, 0x00, 0x00, 0xFB, 0x01};  // blob 251
  ASSERT_EQ(Load(g, fixture), 0);
  EXPECT_EQ(g->getValue(), kSmall);
  // The size is worked out again before it is read, since the graphic was built 60 wide and the
  // loaded blob is 8.
  g->layout();
  EXPECT_EQ(g->getRect().w, 8);
  EXPECT_EQ(Save(g), fixture);
  for (size_t n = 0; n < fixture.size(); ++n) EXPECT_EQ(Load(g, fixture, n), QVSTATUS_NODATA) << n;
}

TEST_F(Graphic, BuildsFromAHandWrittenFormRecord) {
  // id 8, type 7 at (50, 30), centred; blob 250, alpha 255, width index 40, height 0xFFFF.
  const std::vector<uint8_t> record = {0x00, 0x08, 0x07, 0x00, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00,
                                       0x00, 0x00, 0x1E, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0x00, 0xFA, 0xFF, 0x00, 0x28, 0xFF, 0xFF};
  QVByteWriter w;
  // The writer fills the same fields one by one, so the comparison ties their order and widths to
  // the bytes above.
  Header(w, 8, 7, At(50), At(30), 1);
  w.u16be(kPicture);
  w.u8(255);
  w.u16be(40);
  w.u16be(0xFFFF);
  ASSERT_EQ(w.buffer(), record);
  FormSpec s;
  s.count = 1;
  s.gadgets = record;
  PutForm(2, s);
  LogForm* f = Open(2);
  auto* g = dynamic_cast<CQVFGadgetGraphic*>(f->getGadget(8));
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->name(), "gdtGrphc");
  const QVRect r = g->getRect();
  // Centred on 50 with width 40: 50 - 20 = 30. The height of 0xFFFF falls back to the blob's 20.
  EXPECT_EQ(r.x, 30);
  EXPECT_EQ(r.w, 40);
  EXPECT_EQ(r.h, 20);
}

// ---------------------------------------------------------------------------------------------
// Divider.

TEST_F(Divider, SpansItsHandlerWhateverItsAlignment) {
  LogForm* f = Open();
  for (uint32_t align : {0u, 1u, 2u}) {
    CQVFGadgetDivider* d = Make(f, 40, 255, align, uint16_t(5 + align));
    const QVRect r = d->getRect();
    // Make asks for x 30, but the divider starts at 0 and takes the full 200 of the form whatever
    // the alignment.
    EXPECT_EQ(r.x, 0) << align;
    EXPECT_EQ(r.y, 40) << align;
    EXPECT_EQ(r.w, 200) << align;
    EXPECT_EQ(r.h, 6) << align;
    EXPECT_FALSE(d->focusable());
  }
  // Inside a framed group: the group's whole width, from its outer left edge.
  GroupSpec g;
  for (int i = 0; i < 8; ++i) g.frame[i] = uint16_t(100 + i);
  g.frameAlpha = 255;
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  s.count = 1;
  s.gadgets = Group(20, At(10), At(10), g, {DividerRecord(21, At(0), At(5))});
  PutForm(2, s);
  LogForm* framed = Open(2);
  auto* group = dynamic_cast<CQVFGadgetHandler*>(framed->getGadget(20));
  ASSERT_NE(group, nullptr);
  // The frame puts the content 8 px inside the group's outer edge. Child coordinates count from
  // the content, so reaching the outer edge takes x -8, and the width of 100 covers frame and
  // content together.
  ASSERT_EQ(group->contentRect().x - group->getRect().x, 8);
  const QVRect r = framed->getGadgetRect(21);
  EXPECT_EQ(r.x, -8);
  EXPECT_EQ(r.y, 5);
  EXPECT_EQ(r.w, 100);
  const QVRect screen = framed->getGadget(21)->screenRect();
  // The group is at 10 and its content at 10 + 8 = 18, so the divider lands at 18 - 8 = 10, the
  // group's outer edge.
  EXPECT_EQ(screen.x, framed->clientRect().x + 10);
}

TEST_F(Divider, DrawsItsCapsAndAMiddleClippedBetweenThem) {
  LogForm* f = Open();
  CQVFGadgetDivider* d = Make(f, 50);
  Redraw();
  // The caps are 8 px wide, so at a width of 200 they cover columns 0 to 7 and 192 to 199, and the
  // middle fills 8 to 191.
  const QVRect s = d->screenRect();
  EXPECT_EQ(Px(s.x, s.y), Tint(kDivLeft));
  EXPECT_EQ(Px(s.x + 7, s.y + 5), Tint(kDivLeft));
  EXPECT_EQ(Px(s.x + 8, s.y), Tint(kDivMiddle));
  EXPECT_EQ(Px(s.x + 160, s.y + 3), Tint(kDivMiddle));
  EXPECT_EQ(Px(s.x + 191, s.y + 3), Tint(kDivMiddle));
  EXPECT_EQ(Px(s.x + 192, s.y + 3), Tint(kDivRight));  // the last middle runs to 207, clipped at 192
  EXPECT_EQ(Px(s.x + 199, s.y + 5), Tint(kDivRight));
  EXPECT_EQ(Px(s.x + 100, s.y + 6), kBackground);
}

TEST_F(Divider, ItsAlphaIsMultipliedByTheDrawingAlpha) {
  LogForm* f = Open();
  // The dividers are 6 high and 20 px apart, so the area DrawAlone repaints for one does not touch
  // another.
  CQVFGadgetDivider* full = Make(f, 20, 255, 0, 5);
  CQVFGadgetDivider* half = Make(f, 40, 128, 0, 6);
  CQVFGadgetDivider* p100 = Make(f, 60, 100, 0, 7);
  CQVFGadgetDivider* p50 = Make(f, 80, 50, 0, 8);
  CQVFGadgetDivider* faint = Make(f, 100, 1, 0, 9);
  Redraw();
  EXPECT_EQ(DrawAlone(full, 255), Tint(kDivLeft));
  // The two checks after this show a real blend; without them the equality below would also hold
  // if alpha were ignored or nothing were drawn.
  const uint16_t at128 = DrawAlone(full, 128);
  EXPECT_NE(at128, Tint(kDivLeft));
  EXPECT_NE(at128, kBackground);
  EXPECT_EQ(DrawAlone(half, 255), at128);                // 255 x 128 / 255 and 128 x 255 / 255
  EXPECT_EQ(DrawAlone(p100, 128), DrawAlone(p50, 255));  // 100 x 128 / 255 = 50
  EXPECT_NE(DrawAlone(p50, 255), kBackground);
  EXPECT_EQ(DrawAlone(faint, 128), kBackground);  // 1 x 128 / 255 = 0: nothing
}

TEST_F(Divider, SavedStateIsTheVisibleFlagAndItBuildsFromARecord) {
  // id 9, type 15 at (0, 60); pieces 260, 261, 262; alpha 255.
  const std::vector<uint8_t> record = {0x00, 0x09, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0x3C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0x01, 0x04, 0x01, 0x05, 0x01, 0x06, 0xFF};
  ASSERT_EQ(DividerRecord(9, At(0), At(60)), record);
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  s.count = 1;
  s.gadgets = record;
  PutForm(2, s);
  LogForm* f = Open(2);
  auto* d = dynamic_cast<CQVFGadgetDivider*>(f->getGadget(9));
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name(), "gdtDvdr");
  EXPECT_EQ(d->getRect().y, 60);
  EXPECT_EQ(d->getRect().w, 200);
  // A divider has no text or value to keep, so its state is this one byte.
  EXPECT_EQ(Save(d), (std::vector<uint8_t>{0x01}));
  ASSERT_EQ(Load(d, {0x00}), 0);
  EXPECT_FALSE(d->visible());
  EXPECT_EQ(Load(d, {}, 0), QVSTATUS_NODATA);
  // There is no value to set: the call changes nothing and getValue still answers 0.
  d->setValue(7);
  EXPECT_EQ(d->getValue(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The family's state through the form's gadget handler.

TEST_F(FamilyState, AFormOfEveryKindSavesRestoresAndSavesTheSameBytes) {
  PutString(7, "AA");
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  // The seven are the form's own records; box 21 belongs to group 20 and is counted neither here
  // nor by childCount.
  s.count = 7;
  s.gadgets = Join({ButtonRecord(1, At(0), At(0), 7), LabelRecord(2, At(0), At(20), 7, 100, 0xFFFF),
                    TimerRecord(3, At(0), At(40), 30, 0), CheckRecord(4, At(0), At(60), 7, 0xFFFF, 1),
                    GraphicRecord(5, At(0), At(80), kPicture), DividerRecord(6, At(0), At(110)),
                    Group(20, At(100), At(0), GroupSpec{}, {CheckRecord(21, At(0), At(0), 7, 3)})});
  PutForm(2, s);
  LogForm* a = Open(2, "a");
  CQVFGadgetHandler* root = a->gadgets();
  ASSERT_EQ(root->childCount(), 7);
  // From here to setFocus each kind is moved away from what its record says, since a restore that
  // did nothing would otherwise go unseen.
  root->setText(1, u"AAA");
  root->setText(2, u"AA AA");
  app.metrics()->reset();
  // The timer starts at 30, which is 3000 ticks; 250 ticks leave 2750, and the text shows 2750 /
  // 100 cut to 27.
  Tick(a, 250);
  ASSERT_EQ(Narrow(a->getGadgetText(3)), "27");
  ASSERT_EQ(root->getGadget(4)->handleKey(QVFKEY_ENTER, 1), 1);
  root->setValue(5, kSmall);
  root->setVisible(6, false);
  ASSERT_EQ(root->getGadget(21)->handleKey(QVFKEY_ENTER, 1), 1);
  root->setFocus(4);
  const std::vector<uint8_t> saved = Save(root);

  LogForm* b = Open(2, "b");
  ASSERT_EQ(Load(b->gadgets(), saved), 0);
  EXPECT_EQ(Narrow(b->getGadgetText(1)), "AAA");
  EXPECT_EQ(b->getGadgetRect(1).w, 28);
  EXPECT_EQ(Narrow(b->getGadgetText(2)), "AA AA");
  EXPECT_EQ(Narrow(b->getGadgetText(3)), "27");
  // The text 27 would also fit other counts, such as 2700, so the exact count is compared as well.
  EXPECT_EQ(dynamic_cast<CQVFGadgetTimer*>(b->getGadget(3))->current(), 2750);
  EXPECT_EQ(b->getGadgetValue(4), 1u);
  EXPECT_EQ(b->getGadgetValue(5), kSmall);
  EXPECT_EQ(b->getGadgetRect(5).w, 8);
  EXPECT_FALSE(b->isGadgetVisible(6));
  EXPECT_EQ(b->getGadgetValue(21), 1u);
  EXPECT_EQ(b->gadgets()->focusedId(), 4);
  // Comparing the bytes also covers state that none of the checks above reads.
  EXPECT_EQ(Save(b->gadgets()), saved);

  // The same through the form's part of a saved-form record, whose size is counted exactly.
  std::vector<uint8_t> record(4096);
  // The buffer is larger than needed. After the save, the position tells how many bytes were
  // written, which serialisedSize must match, and the buffer is cut to that length before reading.
  QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, record.data(), uint16_t(record.size()));
  ASSERT_EQ(a->saveState(&w, nullptr), 0);
  EXPECT_EQ(a->serialisedSize(QVSTREAM_VERSION), w.position);
  record.resize(w.position);
  LogForm* c = Open(2, "c");
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, record.data(), uint16_t(record.size()));
  ASSERT_EQ(c->restoreState(&r, nullptr), 0);
  EXPECT_EQ(Narrow(c->getGadgetText(3)), "27");
  EXPECT_EQ(c->getGadgetValue(21), 1u);
  EXPECT_EQ(Save(c->gadgets()), saved);

  // Every cut answers a failure; the form stays usable and saves again.
  for (size_t n = 0; n < saved.size(); ++n) EXPECT_LT(Load(b->gadgets(), saved, n), 0) << n;
  // The failed loads may have left b partly changed, so a complete load on top of that must still
  // give the same bytes.
  ASSERT_EQ(Load(b->gadgets(), saved), 0);
  EXPECT_EQ(Save(b->gadgets()), saved);
}
