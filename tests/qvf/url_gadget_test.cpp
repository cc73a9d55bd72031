// Web-address gadget: which text it shows, its size in the system font or wrapped in a bitmap
// font from the container, focus only with an address, the press that launches (and the ones
// that do not), Enter, the launcher as the only way out (refused addresses, restored ones
// included), drawing in each look, and the saved texts.
#include <gtest/gtest.h>

#include "core/qv_blit.h"
#include "tests/qvf/gadget_input_env.h"

using namespace vzinput;

namespace {

// All five blue bits of a 565 pixel. The drawing tests look for it where the gadget leaves the
// background showing.
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kUrl = 4;
// Ids of the texts that SetUp registers; 0xFFFF in a record means no text. The hand-written record
// at the end spells 40 and 41 as bytes 0x28 and 0x29, so renumbering these means changing it too.
enum : uint16_t { kCaption = 40, kAddress = 41, kAlt = 42, kBadAddress = 43, kWords = 44 };

// Fixture for a form holding one address gadget. SetUp registers the texts that records name by
// id, a test adjusts a UrlSpec, and OpenUrl turns it into a record and opens the form.
class Url : public InputEnv {
 protected:
  void SetUp() override {
    InputEnv::SetUp();
    PutString(kCaption, "Home page");
    PutString(kAddress, "http://www.example.com/vz");
    PutString(kAlt, "Visit");
    PutString(kBadAddress, "file:///etc/passwd");
    PutString(kWords, "AB CD");
  }
  // Opens a form with this single record and keeps it in `form`. By default the gadget sits at
  // (10, 10), which is why the pen tests press at (12, 12).
  CQVFGadgetURL* OpenUrl(UrlSpec u, Axis x = At(10), uint8_t align = 0, uint16_t formId = 1) {
    form = OpenWith(formId, {UrlRecord(kUrl, x, At(10), u, align)});
    return Get<CQVFGadgetURL>(form, kUrl);
  }
  static UrlSpec Link() {
    UrlSpec u;
    u.caption = kCaption;
    u.address = kAddress;
    return u;
  }
  // Counts the launches recorded so far. Nothing here clears that list, so tests take the count
  // first and compare differences.
  static size_t Launches() { return QVHeadlessLaunches().size(); }
  // Pixels of a 565 colour inside the gadget's screen rectangle.
  int Count(CQVFGadget* g, uint16_t colour) {
    // The right and bottom edges are exclusive: a gadget at x 10 and 80 wide is counted over
    // columns 10 to 89.
    const QVRect r = g->screenRect();
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) n += Px(x, y) == colour;
    return n;
  }
  static uint16_t TableColour(uint8_t r, uint8_t g, uint8_t b) {
    // Passes the colour through the colour table before packing it to 565, so the expected pixel
    // is the table entry's colour, not the raw one. An entry holds red in its low byte, then
    // green, then blue.
    const uint32_t c = g_colourTable[QVGetColourIndex(r, g, b)];
    return CQVFGraphics::makeColour(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
  }
  // The form opened last. Forms are closed by id through forms(), which does not reset this
  // pointer.
  HookForm* form = nullptr;
};

// With an address the order is caption, alternative text, address. Without one the alternative
// text comes before the caption, and with no text at all the result is empty, not null.
TEST_F(Url, TheShownTextFollowsTheAddressAndWhichTextsAreThere) {
  struct Case {
    uint16_t caption, address, alt;
    const char* shown;
    bool hasAddress;
  } cases[] = {
      {kCaption, kAddress, kAlt, "Home page", true},
      {0xFFFF, kAddress, kAlt, "Visit", true},
      {0xFFFF, kAddress, 0xFFFF, "http://www.example.com/vz", true},
      {kCaption, 0xFFFF, kAlt, "Visit", false},
      {kCaption, 0xFFFF, 0xFFFF, "Home page", false},
      {0xFFFF, 0xFFFF, 0xFFFF, "", false},
  };
  uint16_t formId = 1;
  for (const Case& c : cases) {
    UrlSpec u;
    u.caption = c.caption;
    u.address = c.address;
    u.alt = c.alt;
    CQVFGadgetURL* g = OpenUrl(u, At(10), 0, formId);
    EXPECT_EQ(Narrow(g->shownText()), c.shown);
    EXPECT_EQ(g->hasAddress(), c.hasAddress);
    EXPECT_EQ(g->acceptsFocus(), c.hasAddress);
    forms()->closeForm(formId++);
    forms()->tick();
  }
  // The setters change what is shown and copy what they are given, their own text included.
  CQVFGadgetURL* g = OpenUrl(Link(), At(10), 0, formId);
  // Link() names no alternative text, so a null caption falls through to the address.
  g->setCaption(nullptr);
  EXPECT_EQ(Narrow(g->shownText()), "http://www.example.com/vz");
  // Hands the setter its own buffer: one that released the old text before copying would read
  // freed memory.
  g->setURL(g->address());
  EXPECT_EQ(Narrow(g->address()), "http://www.example.com/vz");
  // An empty string counts as no address, just as a missing one does.
  g->setURL(u"");
  EXPECT_FALSE(g->hasAddress());
}

TEST_F(Url, SizeInTheSystemFontOrWrappedInTheBitmapFontFromTheContainer) {
  // An address: the system font's line, the requested width or the text's.
  UrlSpec u = Link();
  u.widthIndex = 80;
  CQVFGadgetURL* g = OpenUrl(u);
  // The expected sizes are measured with the system font itself, so the test fixes no font
  // metrics. The font must be restored before the gadget is measured and opened again.
  ASSERT_EQ(gfx()->setSystemFont(0), 0);
  const int lineH = gfx()->systemCharHeight();
  const int textW = gfx()->systemTextWidth(u"Home page");
  gfx()->restoreSystemFont();
  ASSERT_GT(lineH, 0);
  EXPECT_EQ((std::vector<int>{g->getRect().w, g->getRect().h}), (std::vector<int>{80, lineH}));
  forms()->closeForm(1);
  forms()->tick();
  // 0xFFFF asks for no width, so the text's own width applies.
  u.widthIndex = 0xFFFF;
  g = OpenUrl(u);
  EXPECT_EQ((std::vector<int>{g->getRect().w, g->getRect().h}), (std::vector<int>{textW, lineH}));
  forms()->closeForm(1);
  forms()->tick();

  // A caption in the bitmap font: "AB CD" is 30 wide in one line, 12 in two.
  struct Case {
    // x is an anchor whose meaning depends on align. Left keeps rx at x, right gives x - w (15 -
    // 12 = 3), and centre gives x - w / 2 (20 - 15 = 5, or 14 - 6 = 8).
    uint16_t x;
    uint8_t align;
    uint16_t widthIndex;
    int rx, w, h;
  } cases[] = {
      {10, 0, 0xFFFF, 10, 30, 10},  // left: the container's width less x
      {10, 0, 20, 10, 12, 20},      // a requested width wraps
      {15, 2, 0xFFFF, 3, 12, 20},   // right: x itself (15) is the room
      {20, 1, 0xFFFF, 5, 30, 10},   // centre near the left edge: twice x (40)
      {14, 1, 0xFFFF, 8, 12, 20},   // twice x is 28
  };
  uint16_t formId = 2;
  for (const Case& c : cases) {
    UrlSpec b;
    b.caption = kWords;
    b.font = kFont;
    b.widthIndex = c.widthIndex;
    g = OpenUrl(b, At(c.x), c.align, formId);
    const QVRect r = g->getRect();
    EXPECT_EQ((std::vector<int>{r.x, r.w, r.h}), (std::vector<int>{c.rx, c.w, c.h}))
        << c.x << " align " << int(c.align) << " width " << c.widthIndex;
    forms()->closeForm(formId++);
    forms()->tick();
  }
}

TEST_F(Url, FocusNavigationPassesOverAGadgetWithoutAnAddress) {
  for (bool withAddress : {false, true}) {
    UrlSpec u = Link();
    if (!withAddress) u.address = 0xFFFF;
    Neighbours n1, n2, n3;
    // The links run 1, 4, 3. Label 1 names only the gadget on its right, so the linked way to
    // label 3 leads through the right link of the gadget being passed over.
    n1.right = kUrl;
    n2.right = 3;
    n2.left = 1;
    n3.left = kUrl;
    // The first form stays open while the second opens, hence the separate ids; the key goes
    // straight to the form under test.
    form = OpenWith(withAddress ? 2 : 1,
                    {Label(1, At(0), At(0), 10, 10, 0, n1), UrlRecord(kUrl, At(20), At(0), u, 0, n2),
                     Label(3, At(150), At(0), 10, 10, 0, n3)},
                    1);
    ASSERT_EQ(form->gadgets()->focusedId(), 1);
    EXPECT_EQ(form->handleKey(QVFKEY_RIGHT, 0, 1), 1);
    EXPECT_EQ(form->gadgets()->focusedId(), withAddress ? kUrl : 3) << withAddress;
  }
}

TEST_F(Url, APressReleasedInsideLaunchesAndOnlyThat) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, int>> pens;  // type, x inside the gadget (-50: outside)
    // One answer per pen event: 1 while the pen is inside, 2 once it is outside. Leaving cancels
    // the press for good, so coming back answers 1 again but the lift launches nothing.
    std::vector<int> answers;
    size_t launches;
  } cases[] = {
      {"tap", {{QVFPEN_DOWN, 5}, {QVFPEN_UP, 5}}, {1, 1}, 1},
      {"tap on the right edge", {{QVFPEN_DOWN, 80}, {QVFPEN_UP, 80}}, {1, 1}, 1},
      {"off and lifted", {{QVFPEN_DOWN, 5}, {QVFPEN_MOVE, -50}, {QVFPEN_UP, -50}}, {1, 2, 2}, 0},
      {"off and back",
       {{QVFPEN_DOWN, 5}, {QVFPEN_MOVE, -50}, {QVFPEN_MOVE, 5}, {QVFPEN_UP, 5}},
       {1, 2, 1, 1},
       0},
      {"up alone", {{QVFPEN_UP, 5}}, {1}, 0},
      {"moves inside", {{QVFPEN_DOWN, 5}, {QVFPEN_MOVE, 10}, {QVFPEN_UP, 10}}, {1, 1, 1}, 1},
  };
  UrlSpec u = Link();
  // A fixed width makes the edge case exact: offset 80 is x = 90, one past the last column Count
  // would visit, yet it still counts as a hit.
  u.widthIndex = 80;
  CQVFGadgetURL* g = OpenUrl(u);
  for (const Case& c : cases) {
    const size_t before = Launches();
    std::vector<int> answers;
    for (auto [type, dx] : c.pens) answers.push_back(g->handlePen(type, int16_t(10 + dx), 12));
    EXPECT_EQ(answers, c.answers) << c.what;
    EXPECT_EQ(Launches() - before, c.launches) << c.what;
    // A failed EXPECT does not stop the test, so the list is checked before back() is called on
    // it.
    if (c.launches && !QVHeadlessLaunches().empty()) {
      EXPECT_EQ(QVHeadlessLaunches().back(), u"http://www.example.com/vz");
    }
    // One gadget serves all the cases, so a press left over from one would spoil the next.
    EXPECT_FALSE(g->pressed()) << c.what;
  }
}

TEST_F(Url, EnterLaunchesAndWithoutAnAddressNothingStarts) {
  CQVFGadgetURL* g = OpenUrl(Link());
  size_t before = Launches();
  // The second argument tells a key (1) from a character (0); only the Enter key launches.
  EXPECT_EQ(g->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_EQ(Launches(), before + 1);
  EXPECT_EQ(g->handleKey(QVFKEY_ENTER, 0), 2);  // the character 13
  EXPECT_EQ(g->handleKey(QVFKEY_DOWN, 1), 2);
  EXPECT_EQ(Launches(), before + 1);
  forms()->closeForm(1);
  forms()->tick();
  UrlSpec plain;
  plain.caption = kCaption;
  g = OpenUrl(plain, At(10), 0, 2);
  before = Launches();
  // Without an address, Enter and the tap are still answered with 1, so the return value does not
  // tell whether anything was launched.
  EXPECT_EQ(g->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_EQ(g->handlePen(QVFPEN_DOWN, 12, 12), 1);
  EXPECT_EQ(g->handlePen(QVFPEN_UP, 12, 12), 1);
  EXPECT_EQ(Launches(), before);
}

TEST_F(Url, OnlyAddressesTheLauncherAcceptsReachIt) {
  UrlSpec u = Link();
  u.address = kBadAddress;
  CQVFGadgetURL* g = OpenUrl(u);
  // A refused address still counts as an address: the check is made at launch, not when the text
  // is set.
  ASSERT_TRUE(g->hasAddress());
  const size_t before = Launches();
  g->launch();
  // Each one breaks a different rule: the scheme, a space, a control character, a missing host,
  // and the delete character.
  for (const char16_t* bad : {u"javascript:alert(1)", u"http://a.example/ x", u"http://a.example/\x01",
                              u"http://", u"https://a.example/\x7f"}) {
    g->setURL(bad);
    g->launch();
  }
  EXPECT_EQ(Launches(), before);
  // The scheme is matched without regard to case.
  g->setURL(u"HTTPS://a.example/ok");
  g->launch();
  EXPECT_EQ(Launches(), before + 1);
}

TEST_F(Url, DrawsTheSystemFontTextInTheColourOfItsLook) {
  UrlSpec u = Link();
  // Three distinct colours, so a pixel count tells which look was drawn.
  const uint8_t green[3] = {0, 255, 0}, white[3] = {255, 255, 255}, yellow[3] = {255, 255, 0};
  std::copy(green, green + 3, u.normal);
  std::copy(white, white + 3, u.focused);
  std::copy(yellow, yellow + 3, u.pressed);
  CQVFGadgetURL* g = OpenUrl(u);
  const uint16_t normal = TableColour(0, 255, 0), focused = TableColour(255, 255, 255),
                 pressed = TableColour(255, 255, 0);
  // It is the form's only focusable gadget: focused, and with a focused colour no fill.
  ASSERT_TRUE(g->isFocused());
  FullFrame();
  EXPECT_GT(Count(g, focused), 0);
  EXPECT_EQ(Count(g, normal), 0);
  EXPECT_GT(Count(g, kBlue), 0);
  // The gadget keeps its focus here, so the next frame shows that pressed wins over focused.
  EXPECT_EQ(g->handlePen(QVFPEN_DOWN, 12, 12), 1);
  FullFrame();
  EXPECT_GT(Count(g, pressed), 0);
  EXPECT_EQ(Count(g, focused), 0);
  EXPECT_EQ(g->handlePen(QVFPEN_MOVE, 200, 200), 2);
  // Focus is dropped in the container and on the gadget, and the move outside has already ended
  // the press, which leaves the normal look.
  form->gadgets()->setFocus(0xFFFF);
  g->setFocused(false);
  FullFrame();
  EXPECT_GT(Count(g, normal), 0);
  EXPECT_EQ(Count(g, pressed), 0);
}

TEST_F(Url, DrawsACaptionWithoutAddressInLinesOfTheBitmapFont) {
  UrlSpec u;
  u.caption = kWords;
  u.font = kFont;
  u.widthIndex = 20;
  CQVFGadgetURL* g = OpenUrl(u);
  FullFrame();
  const QVRect r = g->screenRect();  // 12 x 20: "AB" over "CD"
  // Opposite corners of each line's block: rows 0 to 9 for "AB" and 10 to 19 for "CD".
  for (auto [x, y] : {std::pair{0, 0}, {11, 9}, {0, 10}, {11, 19}})
    EXPECT_EQ(Px(r.x + x, r.y + y), kGlyphColour);
  // The requested width was 20, but the rectangle shrinks to the text, so column 12 is already
  // background.
  EXPECT_EQ(Px(r.x + 12, r.y + 0), kBlue);
  EXPECT_EQ(Px(r.x + 0, r.y + 20), kBlue);
}

TEST_F(Url, SavedStateIsTheThreeTextsThenTheVisibleFlag) {
  UrlSpec u;
  u.caption = kAlt;  // "Visit"
  CQVFGadgetURL* g = OpenUrl(u);
  g->setURL(u"http://x.example");
  const std::vector<uint8_t> bytes = Save(g);
  // Each text is a big-endian 16-bit count followed by big-endian 16-bit units, and the count
  // includes the terminator: "Visit" gives 5 + 1 = 6.
  std::vector<uint8_t> want = {0, 6};
  for (char ch : std::string("Visit")) want.insert(want.end(), {0, uint8_t(ch)});
  // The first two bytes end "Visit"; the next two are the address's count, 16 + 1 = 17.
  want.insert(want.end(), {0, 0, 0, 17});
  for (char ch : std::string("http://x.example")) want.insert(want.end(), {0, uint8_t(ch)});
  // The address's terminator, a count of 0 for the missing alternative text, then the visible
  // flag.
  want.insert(want.end(), {0, 0, 0, 0, 1});
  EXPECT_EQ(bytes, want);
  // All three texts are changed first, so the load has to restore two and clear the third back to
  // null.
  g->setCaption(u"Other");
  g->setURL(nullptr);
  g->setAltText(u"Alt");
  ASSERT_EQ(Load(g, bytes), 0);
  EXPECT_EQ(Narrow(g->caption()), "Visit");
  EXPECT_EQ(Narrow(g->address()), "http://x.example");
  EXPECT_EQ(g->altText(), nullptr);
  EXPECT_TRUE(g->hasAddress());
  EXPECT_EQ(Save(g), bytes);
  // Unterminated units read as terminated texts.
  ASSERT_EQ(Load(g, {0, 2, 0, 'H', 0, 'i', 0, 0, 0, 1, 0, 'Z', 1}), 0);
  // These counts cover the letters alone, so the load has to add the terminators. A count of 0
  // gives null, not an empty text.
  EXPECT_EQ(Narrow(g->caption()), "Hi");
  EXPECT_EQ(g->address(), nullptr);
  EXPECT_EQ(Narrow(g->altText()), "Z");
  // Cut anywhere: the status, and the texts as they were.
  ASSERT_EQ(Load(g, bytes), 0);
  // The longest cut lacks only the flag byte, so a load must read the whole record before it
  // replaces any text.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(Load(g, bytes, n), QVSTATUS_NODATA) << n;
    EXPECT_EQ(Narrow(g->caption()), "Visit") << n;
    EXPECT_EQ(Narrow(g->address()), "http://x.example") << n;
  }
  // A restored address still goes only through the launcher's check.
  std::vector<uint8_t> bad = {0, 0, 0, 4, 0, 'f', 0, ':', 0, '/', 0, 0, 0, 0, 1};
  // The address is "f:/" with its terminator, four units. It loads and counts as an address, and
  // Enter answers 1, but nothing is launched.
  ASSERT_EQ(Load(g, bad), 0);
  ASSERT_TRUE(g->hasAddress());
  const size_t before = Launches();
  EXPECT_EQ(g->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_EQ(Launches(), before);
}

TEST_F(Url, AHandWrittenRecordReadsInItsFieldOrder) {
  // id 4, type 8, at (10, 10); width 90, font none; normal (0,255,0), focused (255,255,255),
  // pressed (255,255,0); caption 40, address 41, no alternative text.
  const std::vector<uint8_t> record = {0x00, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,
                                       0x00, 0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0x00, 0x5A, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0x00, 0x00, 0x28, 0x00, 0x29, 0xFF, 0xFF};
  // Guards against a miscounted byte. The last 19 are width (0x5A = 90) and font at two bytes
  // each, three colours of three bytes, and three text ids of two.
  ASSERT_EQ(record.size(), 41u);
  form = OpenWith(1, {record});
  auto* g = Get<CQVFGadgetURL>(form, kUrl);
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->name(), "gdtURL");
  EXPECT_EQ(Narrow(g->caption()), "Home page");
  EXPECT_EQ(Narrow(g->address()), "http://www.example.com/vz");
  EXPECT_EQ(g->altText(), nullptr);
  EXPECT_EQ(g->getRect().w, 90);
  // Focus is removed so that the frame uses the normal colour, green.
  g->setFocused(false);
  FullFrame();
  EXPECT_GT(Count(g, TableColour(0, 255, 0)), 0);
}

}  // namespace
