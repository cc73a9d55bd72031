// The letter keyboard: the arrow moves over enabled and disabled keys, the key layout, the
// enabling of the game form's moments, letters, Enter and Backspace, the stylus on the keys'
// pictures, and the 245-byte saved record (byte-exact, and a damaged record changing nothing).
#include "game/app_game_keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app_gadget_keyboardbutton.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_stream.h"
#include "tests/game/game_art_env.h"

namespace {

using Flags = std::vector<uint8_t>;

// 27 disabled flags with the keys of the text enabled ('[' the delete key).
Flags EnabledOnly(const char* keys) {
  Flags f(CAppGameKeyboard::kKeyCount, 1);
  for (; *keys; ++keys) f[size_t(*keys - 'A')] = 0;
  return f;
}
constexpr const char* kAll = "ABCDEFGHIJKLMNOPQRSTUVWXYZ[";

struct Move {
  const char* enabled;
  char from;
  uint16_t arrow;
  char to;
};

}  // namespace

TEST(KeyboardMoves, ArrowsOverEnabledAndDisabledKeys) {
  using K = CAppGameKeyboard;
  const Move moves[] = {
      // Every key enabled: the single-move table.
      {kAll, 'G', K::kUp, '['},
      {kAll, 'U', K::kDown, '['},
      {kAll, 'A', K::kUp, 'V'},
      {kAll, 'V', K::kDown, 'A'},
      {kAll, 'A', K::kLeft, '['},
      {kAll, '[', K::kRight, 'A'},
      {kAll, 'H', K::kUp, 'A'},
      {kAll, 'Z', K::kDown, 'E'},
      {kAll, '[', K::kUp, 'T'},
      // Vowels only: right from A passes B, C, D; left from A wraps to the delete key only when
      // it is enabled.
      {"AEIOU", 'A', K::kRight, 'E'},
      {"AEIOU[", 'A', K::kLeft, '['},
      {"AEIOU", 'A', K::kLeft, 'U'},
      {"AEIOU", 'A', K::kDown, 'O'},
      {"AEIOU", 'I', K::kLeft, 'E'},
      // Up from E comes back round to E after three disabled keys.
      {"AEIOU", 'E', K::kUp, 'E'},
      // Eight disabled keys to the right: the next enabled key in key order instead.
      {"AZ", 'A', K::kRight, 'Z'},
      // A column's four moves come back to the start: the highlight stays.
      {"AZ", 'Z', K::kUp, 'Z'},
      // Four disabled keys up from G (delete, T, M, F): the enabled key before it in key order;
      // four down (N, U, delete, F): the enabled key after it.
      {"BG", 'G', K::kUp, 'B'},
      {"GJ", 'G', K::kDown, 'J'},
      // A lone enabled key keeps the highlight.
      {"K", 'K', K::kDown, 'K'},
  };
  for (const Move& m : moves) {
    const Flags f = EnabledOnly(m.enabled);
    const uint8_t to = K::moveHighlight(uint8_t(m.from - 'A'), m.arrow, f.data());
    EXPECT_EQ(char('A' + to), m.to) << m.enabled << " from " << m.from << " arrow " << m.arrow;
  }
}

TEST(KeyboardMoves, LetterClasses) {
  std::string vowels, consonants;
  for (int i = 0; i < CAppGameKeyboard::kKeyCount; ++i) {
    if (CAppGameKeyboard::isVowelKey(i)) vowels += char('A' + i);
    if (CAppGameKeyboard::isConsonantKey(i)) consonants += char('A' + i);
  }
  EXPECT_EQ(vowels, "AEIOU");
  EXPECT_EQ(consonants, "BCDFGHJKLMNPQRSTVWXYZ");  // the delete key is neither
}

namespace {

constexpr uint16_t kKeyW = 16, kKeyH = 16;

class KeyboardTest : public vzgame::GameArtEnv {
 protected:
  void SetUp() override {
    vzgame::GameArtEnv::SetUp();
    PutSet(20, {{475, kKeyW, kKeyH, 0x1111},
                {476, kKeyW, kKeyH, 0x2222},
                {477, kKeyW, kKeyH, 0x3333},
                {481, 34, kKeyH, 0x4444},
                {482, 34, kKeyH, 0x5555},
                {483, 34, kKeyH, 0x6666}});
    ASSERT_EQ(gfx()->loadBlobSet(20, 0, 0), 0);
    kb = std::make_unique<CAppGameKeyboard>(&app);
    ASSERT_EQ(kb->create(0, kPanelY), 0);
    kb->setLetterSink(
        [](void* user, WCHAR letter) { static_cast<std::u16string*>(user)->push_back(char16_t(letter)); },
        &chosen);
  }
  void TearDown() override {
    kb.reset();
    vzgame::GameArtEnv::TearDown();
  }
  std::string Enabled() const {
    std::string s;
    for (int i = 0; i < CAppGameKeyboard::kKeyCount; ++i)
      if (!kb->keyDisabled(i)) s += char('A' + i);
    return s;
  }
  // A point inside key i's picture.
  void Centre(int i, int16_t* x, int16_t* y) const {
    const QVRect r = kb->key(i)->rect();
    *x = int16_t(r.x + r.w / 2);
    *y = int16_t(r.y + r.h / 2);
  }
  static constexpr int16_t kPanelY = 165;  // layout entry 169
  std::unique_ptr<CAppGameKeyboard> kb;
  std::u16string chosen;
};

}  // namespace

TEST_F(KeyboardTest, KeysStandSevenARowFromTheLayoutTable) {
  // Entries 167, 166: first key at (58, 18); 165, 164: 18 apart both ways.
  for (int i = 0; i < CAppGameKeyboard::kKeyCount; ++i) {
    const CAppGadgetKeyboardButton* k = kb->key(i);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->x(), 58 + 18 * (i % 7)) << i;
    EXPECT_EQ(k->y(), 18 + 18 * (i / 7)) << i;
    EXPECT_EQ(k->letter(), i == 26 ? 91 : 'A' + i);
  }
  EXPECT_EQ(kb->highlightedKey(), 0);
  EXPECT_TRUE(kb->key(0)->highlighted());
  EXPECT_EQ(kb->shown(), 0);
  const QVRect panel = kb->panelRect();
  EXPECT_EQ(panel.y, kPanelY);
  EXPECT_EQ(panel.w, 240);
  EXPECT_EQ(panel.h, 104);  // entry 168
}

TEST_F(KeyboardTest, ResetKeysForEachMomentOfTheGame) {
  struct Case {
    uint8_t consonants, vowels;
    const char16_t* called;
    const char* enabled;
    char highlight;
  };
  const Case cases[] = {
      {1, 0, u"", "BCDFGHJKLMNPQRSTVWXYZ[", 'B'},
      {0, 1, u"A", "EIOU[", 'E'},
      {1, 1, u"ABC", "DEFGHIJKLMNOPQRSTUVWXYZ[", 'D'},
      {1, 1, u"rstlne", "ABCDFGHIJKMOPQUVWXYZ[", 'A'},
      {0, 0, u"", "[", '['},
  };
  for (const Case& c : cases) {
    kb->resetKeys(c.consonants, c.vowels, reinterpret_cast<const WCHAR*>(c.called));
    EXPECT_EQ(Enabled(), c.enabled);
    EXPECT_EQ(char('A' + kb->highlightedKey()), c.highlight) << c.enabled;
    EXPECT_FALSE(kb->keyDisabled(kb->highlightedKey()));
    int lit = 0;
    for (int i = 0; i < CAppGameKeyboard::kKeyCount; ++i) lit += kb->key(i)->highlighted();
    EXPECT_EQ(lit, 1) << c.enabled;
  }
  // Disabling the highlighted key moves the highlight as the right arrow does.
  kb->resetKeys(1, 1, u"");
  kb->disableLetter('A');
  EXPECT_EQ(kb->highlightedKey(), 1);
  kb->disableLetter(CAppGameKeyboard::kDeleteLetter);  // the delete key after a spin
  EXPECT_TRUE(kb->keyDisabled(26));
}

TEST_F(KeyboardTest, LettersEnterAndBackspaceGoToTheGame) {
  EXPECT_EQ(kb->handleKey('b', 0), QVSTATUS_NOTHANDLED);  // hidden
  kb->setActive(1);
  kb->resetKeys(1, 0, u"T");
  EXPECT_EQ(kb->handleKey('b', 0), QVSTATUS_HANDLED);
  EXPECT_EQ(kb->handleKey('T', 0), QVSTATUS_HANDLED);  // disabled: swallowed
  EXPECT_EQ(kb->handleKey('E', 0), QVSTATUS_HANDLED);  // a vowel while calling consonants
  EXPECT_EQ(kb->handleKey(13, 0), QVSTATUS_HANDLED);   // the highlight is on B
  EXPECT_EQ(kb->handleKey(8, 0), QVSTATUS_HANDLED);
  EXPECT_EQ(kb->handleKey(CAppGameKeyboard::kRight, 1), QVSTATUS_HANDLED);
  EXPECT_EQ(kb->highlightedKey(), 2);
  // The same code typed as a character is an apostrophe, not an arrow.
  EXPECT_EQ(kb->handleKey(CAppGameKeyboard::kRight, 0), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(kb->highlightedKey(), 2);
  CQVFKeyEvent down;
  down.key = CAppGameKeyboard::kDown;
  down.flag = 1;
  EXPECT_EQ(kb->handleKey(&down), QVSTATUS_HANDLED);
  EXPECT_EQ(kb->highlightedKey(), 9);
  EXPECT_EQ(kb->handleKey('1', 0), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(chosen, std::u16string(u"BB") + char16_t(91));
}

TEST_F(KeyboardTest, StylusPressesAndChoosesEnabledKeys) {
  kb->setActive(1);
  kb->resetKeys(1, 0, u"");
  int16_t x, y;
  Centre(1, &x, &y);
  EXPECT_EQ(kb->handlePen(1, x, y), QVSTATUS_HANDLED);
  EXPECT_TRUE(kb->key(1)->pressed());
  EXPECT_EQ(kb->handlePen(0, x, y), QVSTATUS_HANDLED);
  EXPECT_FALSE(kb->key(1)->pressed());
  EXPECT_EQ(chosen, u"B");

  // Down, away, up: nothing chosen, the key unpressed.
  EXPECT_EQ(kb->handlePen(1, x, y), QVSTATUS_HANDLED);
  EXPECT_EQ(kb->handlePen(2, int16_t(x + 100), y), QVSTATUS_HANDLED);
  EXPECT_FALSE(kb->key(1)->pressed());
  EXPECT_EQ(kb->handlePen(2, int16_t(x + 100), y), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(kb->handlePen(0, x, y), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(chosen, u"B");

  // A disabled key, a key's top-left edge and a point off every key are not handled, so the
  // game may take the tap as a skip.
  Centre(0, &x, &y);
  EXPECT_EQ(kb->handlePen(1, x, y), QVSTATUS_NOTHANDLED);
  const QVRect r = kb->key(2)->rect();
  EXPECT_EQ(kb->handlePen(1, r.x, r.y), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(kb->handlePen(1, 2, 2), QVSTATUS_NOTHANDLED);
  kb->setActive(0);
  Centre(2, &x, &y);
  EXPECT_EQ(kb->handlePen(1, x, y), QVSTATUS_NOTHANDLED);
}

namespace {
// The record of a keyboard shown, vowels only (the delete key enabled), highlight on E.
std::vector<uint8_t> VowelsRecord() {
  std::vector<uint8_t> r = {1, 4};
  for (int i = 0; i < 27; ++i) {
    const bool vowel = i == 0 || i == 4 || i == 8 || i == 14 || i == 20;
    const uint16_t x = uint16_t(58 + 18 * (i % 7)), y = uint16_t(18 + 18 * (i / 7));
    const uint16_t letter = uint16_t(i == 26 ? 91 : 'A' + i);
    const uint8_t key[9] = {uint8_t(!vowel && i != 26),
                            uint8_t(x >> 8),
                            uint8_t(x),
                            uint8_t(y >> 8),
                            uint8_t(y),
                            uint8_t(letter >> 8),
                            uint8_t(letter),
                            uint8_t(i == 4),
                            0};
    r.insert(r.end(), key, key + 9);
  }
  return r;
}
}  // namespace

TEST_F(KeyboardTest, SavedRecordIsByteExactAndReadsBack) {
  kb->setActive(1);
  kb->resetKeys(0, 1, u"A");
  std::vector<uint8_t> expected = VowelsRecord();
  expected[2] = 1;      // A called: disabled
  expected[2 + 7] = 0;  // and no longer highlighted
  ASSERT_EQ(expected.size(), CAppGameKeyboard::kRecordSize);

  QVStream count = QVStream::Counting();
  ASSERT_EQ(kb->serialise(&count), 0);
  EXPECT_EQ(count.position, CAppGameKeyboard::kRecordSize);
  std::vector<uint8_t> bytes(CAppGameKeyboard::kRecordSize);
  QVStream out = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(bytes.size()));
  ASSERT_EQ(kb->serialise(&out), 0);
  EXPECT_EQ(bytes, expected);

  CAppGameKeyboard back(&app);
  ASSERT_EQ(back.create(0, kPanelY), 0);
  QVStream in = QVStream::Memory(QVSTREAM_READMEM, bytes.data(), uint16_t(bytes.size()));
  ASSERT_EQ(back.serialise(&in), 0);
  EXPECT_EQ(in.position, CAppGameKeyboard::kRecordSize);
  EXPECT_EQ(back.shown(), 1);
  EXPECT_EQ(back.highlightedKey(), 4);
  std::vector<uint8_t> again(CAppGameKeyboard::kRecordSize);
  back.writeRecord(again.data());
  EXPECT_EQ(again, expected);
}

TEST_F(KeyboardTest, StoredPositionsGiveWayToTheLayoutTable) {
  std::vector<uint8_t> rec = VowelsRecord();
  rec[2 + 9 * 3 + 2] = 200;  // key D's x
  QVByteReader r(rec.data(), rec.size());
  ASSERT_EQ(kb->readRecord(r), 0);
  EXPECT_EQ(kb->key(3)->x(), 58 + 18 * 3);
  EXPECT_EQ(kb->highlightedKey(), 4);
  EXPECT_EQ(Enabled(), "AEIOU[");
}

TEST_F(KeyboardTest, DamagedRecordAnswersAStatusAndChangesNothing) {
  const std::vector<uint8_t> good = VowelsRecord();
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t cut = 0; cut < good.size(); cut += 7) damaged.emplace_back(good.begin(), good.begin() + cut);
  damaged.emplace_back(good.begin(), good.end() - 1);
  auto with = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> b = good;
    b[at] = v;
    damaged.push_back(b);
  };
  with(1, 27);  // highlight past the delete key
  with(1, 255);
  with(0, 2);                 // shown flag
  with(2 + 9 * 5 + 6, 'Q');   // key F carries another letter
  with(2 + 9 * 26 + 6, 'A');  // the delete key carries a letter
  with(2 + 9 * 10, 2);        // disabled flag
  with(2 + 9 * 10 + 7, 9);    // highlighted flag

  kb->resetKeys(1, 0, u"ST");
  std::vector<uint8_t> before(CAppGameKeyboard::kRecordSize);
  kb->writeRecord(before.data());
  CAppGadgetKeyboardButton* firstKey = kb->key(0);
  for (const auto& bytes : damaged) {
    QVByteReader r(bytes.data(), bytes.size());
    EXPECT_LT(kb->readRecord(r), 0) << bytes.size();
    QVStream in =
        QVStream::Memory(QVSTREAM_READMEM, const_cast<uint8_t*>(bytes.data()), uint16_t(bytes.size()));
    EXPECT_LT(kb->serialise(&in), 0);
    EXPECT_EQ(in.position, 0);
    std::vector<uint8_t> after(CAppGameKeyboard::kRecordSize);
    kb->writeRecord(after.data());
    EXPECT_EQ(after, before) << bytes.size();
    EXPECT_EQ(kb->key(0), firstKey);
  }
}

TEST_F(KeyboardTest, DrawsThePanelColourThenTheKeys) {
  kb->setActive(1);
  kb->resetKeys(1, 1, u"");
  gfx()->requestFullRedraw();
  kb->draw();
  gfx()->flush();
  EXPECT_EQ(Px(5, kPanelY + 5), CQVFGraphics::makeColour(50, 0, 220));
  const QVRect b = kb->key(1)->rect();
  EXPECT_EQ(Px(b.x + 3, b.y + 3), 0x1111);
  const QVRect a = kb->key(0)->rect();
  EXPECT_EQ(Px(a.x + 3, a.y + 3), 0x3333);  // highlighted
}
