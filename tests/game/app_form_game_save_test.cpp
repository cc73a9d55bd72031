// The game form's saved block: the bytes of a known game, a round trip of every field through a
// fresh form, damage (every cut, every bad count) answered with a status and nothing changed, a
// read under another layout table placing the tiles by it, and the message box carried in the
// block's tail.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/qv_bytes.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_game.h"
#include "qvf/qvf_stream.h"
#include "tests/game/game_forms_env.h"

namespace {

using vzgame::TestGameForm;

// The board of the fixture: "CAT" in row 1.
const WCHAR kCat[] = u"             CAT";

constexpr size_t kHead = 283, kKeyboard = 245, kSeat = 20;

class SavedGame : public vzgame::GameFormsEnv {
 protected:
  void SetUp() override {
    vzgame::GameFormsEnv::SetUp();
    OpenUser();
  }
  // The form's block as the stream counts and writes it.
  static std::vector<uint8_t> Save(CAppGameForm* form) {
    QVStream count = QVStream::Counting();
    EXPECT_EQ(form->serialise(&count), 0);
    std::vector<uint8_t> bytes(count.position);
    QVStream out = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(bytes.size()));
    EXPECT_EQ(form->serialise(&out), 0);
    EXPECT_EQ(out.position, bytes.size());
    return bytes;
  }
  static QVStatus Restore(CAppGameForm* form, std::vector<uint8_t> bytes, uint16_t* used = nullptr) {
    QVStream in = QVStream::Memory(QVSTREAM_READMEM, bytes.data(), uint16_t(bytes.size()));
    const QVStatus r = form->serialise(&in);
    if (used) *used = in.position;
    return r;
  }
  // The game of the fixture: three seats, "CAT", T and A called, state 1.
  static void SetUpCat(TestGameForm* f) {
    f->board()->setPuzzle(kCat);
    f->board()->finishReveals();
    f->m_state = APPSTATE_ACTION;
    f->m_current = 1;
    std::memcpy(f->m_lettersCalled, u"TA", 3 * sizeof(WCHAR));
    f->m_lettersCalledCount = 2;
    f->m_roundType = APPROUND_REGULAR;
    f->m_roundNumber = 3;
    f->m_vowelsLeft = 0;
    f->m_consonantsLeft = 1;
    f->m_result = 0;
    f->m_solveCountdown = 0;
    std::memcpy(f->m_category, u"THING", 6 * sizeof(WCHAR));
    f->m_prize = 0;
    f->m_bestRoundCelebration = 0;
    f->player(0)->setGameTotal(1000);
    if (f->player(1)) f->player(1)->setRoundMoney(700);
    f->m_hostX = 120;
  }
  // Where the growing card (sub-state 6) of the form's host picture stands in the current
  // table: its left half ends at the middle, its bottom where picture 800's is, two walking
  // steps (106) below the host's first row (108).
  static QVPoint16 CardHostPlace(TestGameForm* f) {
    CQVFGraphics* g = f->graphics();
    const int w = g ? g->blobWidth(f->m_hostImage) : 0;
    const int grow = g ? g->blobHeight(800) - g->blobHeight(f->m_hostImage) : 0;
    return {int16_t(QVFLayout(QVF_LAYOUT_DESIGN_WIDTH) / 2 - w),
            int16_t(QVFLayout(108) + 2 * QVFLayout(106) + grow)};
  }
  // A busier game: every tail field away from its opening value and a box open over the game.
  void SetUpBusy(TestGameForm* f) {
    SetUpCat(f);
    f->m_state = APPSTATE_SOLVING;
    f->m_solveCountdown = 4321;
    f->m_roundType = APPROUND_JACKPOT;
    f->m_roundNumber = 4;
    f->m_prize = -2;  // stored as its 16 bits
    f->m_result = APPRESULT_NONE;
    f->m_bonusVowels = 1;
    f->m_bonusConsonants = 3;
    f->m_bestRoundCelebration = 1;
    f->m_hostSubState = 6;
    f->m_hostTimer = 55;
    f->m_hostImage = 802;
    f->m_hostFrame = 3;
    const QVPoint16 host = CardHostPlace(f);
    f->m_hostX = host.x;
    f->m_hostY = host.y;
    f->m_jackpotClaimed = 1;
    f->m_mysteryLetter = 'N';
    f->m_pictureWildCard = 1;
    f->m_gameOverDone = 0;
    f->showMessageBox(2295, 5, nullptr);
  }
};

TEST_F(SavedGame, TheBlockOfAKnownGameByteForByte) {
  TestGameForm* f = OpenGame();
  SetUpCat(f);
  const std::vector<uint8_t> bytes = Save(f);
  const size_t board = APP_BOARD_SAVED_HEAD + 14 * 3;
  ASSERT_EQ(bytes.size(), kHead + board + kKeyboard + 3 * kSeat + 28);

  QVByteWriter head;
  head.u32be(1);  // state
  head.u8(3);     // contestants
  head.u8(1);     // current
  for (WCHAR c : {u'T', u'A'}) head.u16be(c);
  head.zeros(25 * 2);
  head.u8(2);     // letters called
  head.u32be(1);  // round type
  head.u16be(3);  // round number
  head.u8(0);     // vowels left
  head.u8(1);     // consonants left
  head.u8(0);     // bonus vowels
  head.u8(0);     // bonus consonants
  head.u32be(0);  // result
  head.u32be(0);  // countdown
  head.u8(0);     // reserved
  for (WCHAR c : {u'T', u'H', u'I', u'N', u'G'}) head.u16be(c);
  head.zeros(95 * 2);
  head.u16be(0);  // prize
  head.u8(0);     // best round
  ASSERT_EQ(head.size(), kHead);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + kHead), head.buffer());

  // The board's, the keyboard's and the contestants' parts are their own records.
  std::vector<uint8_t> own(board);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, own.data(), uint16_t(own.size()));
  ASSERT_EQ(f->board()->serialise(&s), 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kHead, bytes.begin() + kHead + board), own);
  size_t at = kHead + board;
  uint8_t keyboard[kKeyboard];
  f->keyboard()->writeRecord(keyboard);
  EXPECT_EQ(std::memcmp(bytes.data() + at, keyboard, kKeyboard), 0);
  at += kKeyboard;
  for (uint8_t seat = 0; seat < 3; ++seat, at += kSeat) {
    uint8_t rec[kSeat];
    f->player(seat)->writeRecord(rec);
    EXPECT_EQ(std::memcmp(bytes.data() + at, rec, kSeat), 0) << int(seat);
  }

  QVByteWriter tail;
  tail.u32be(9);    // no host
  tail.u32be(0);    // host timer
  tail.u16be(782);  // host image
  tail.u8(0);       // host frame
  tail.u16be(120);  // host x
  tail.u16be(100);  // host y
  tail.u8(0);       // jackpot claimed
  tail.u16be(0);    // mystery letter
  tail.zeros(3);    // pictures
  tail.u8(0);       // game over done
  tail.u16be(0);    // no box
  tail.u16be(0);
  tail.u16be(0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.end()), tail.buffer());
}

TEST_F(SavedGame, EveryFieldComesBackInAFreshForm) {
  TestGameForm* f = OpenGame();
  SetUpBusy(f);
  const std::vector<uint8_t> bytes = Save(f);
  f->close();
  forms()->closeFormsAbove(APP_USER_FORM_ID, false);
  forms()->tick();

  TestGameForm* g = OpenGame();
  uint16_t used = 0;
  ASSERT_EQ(Restore(g, bytes, &used), 0);
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(g->m_state, uint32_t(APPSTATE_SOLVING));
  EXPECT_EQ(g->m_solveCountdown, 4321);
  EXPECT_EQ(g->m_current, 1);
  EXPECT_EQ(Narrow(g->m_lettersCalled), "TA");
  EXPECT_EQ(g->m_lettersCalledCount, 2);
  EXPECT_EQ(g->m_roundType, uint32_t(APPROUND_JACKPOT));
  EXPECT_EQ(g->m_roundNumber, 4);
  EXPECT_EQ(g->m_prize, -2);
  EXPECT_EQ(g->m_bonusVowels, 1);
  EXPECT_EQ(g->m_bonusConsonants, 3);
  EXPECT_EQ(Narrow(g->m_category), "THING");
  EXPECT_EQ(g->m_bestRoundCelebration, 1);
  EXPECT_EQ(g->m_hostSubState, 6u);
  EXPECT_EQ(g->m_hostTimer, 55u);
  EXPECT_EQ(g->m_hostImage, 802);
  EXPECT_EQ(g->m_hostFrame, 3);
  EXPECT_EQ(g->m_hostX, CardHostPlace(g).x);
  EXPECT_EQ(g->m_hostY, CardHostPlace(g).y);
  EXPECT_EQ(g->m_jackpotClaimed, 1);
  EXPECT_EQ(g->m_mysteryLetter, 'N');
  EXPECT_EQ(g->m_pictureWildCard, 1);
  EXPECT_EQ(g->player(0)->gameTotal(), 1000u);
  EXPECT_EQ(g->player(1)->roundMoney(), 700u);
  EXPECT_EQ(g->board()->tileCount(), 3);
  // The box is pending, not yet open; the form opens it with its text id.
  EXPECT_EQ(g->m_boxPending, 1);
  EXPECT_EQ(g->m_boxTextId, 2295);
  EXPECT_EQ(g->m_boxMenuId, 5);
  EXPECT_EQ(forms()->findForm(APPFORM_MESSAGEBOX), nullptr);
  // Saved again before the box is back, the block is the same.
  EXPECT_EQ(Save(g), bytes);
  g->reopenPendingBox();
  auto* box = dynamic_cast<CAppDinkyForm*>(forms()->findForm(APPFORM_MESSAGEBOX));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->textId(), 2295);
  EXPECT_EQ(box->menuId(), 5);
  EXPECT_EQ(Save(g), bytes);
}

TEST_F(SavedGame, AComposedBoxTextIsCarriedAndAnIdsTextIsNot) {
  TestGameForm* f = OpenGame();
  SetUpCat(f);
  f->showMessageBox(0, 11, u"Ann solved the puzzle");
  std::vector<uint8_t> bytes = Save(f);
  const size_t boxAt = bytes.size() - 2 * 21 - 6;
  QVByteReader r(bytes.data() + boxAt, bytes.size() - boxAt);
  EXPECT_EQ(r.u16be(), 0);
  EXPECT_EQ(r.u16be(), 11);
  EXPECT_EQ(r.u16be(), 21);
  EXPECT_EQ(r.u16be(), 'A');

  TestGameForm* g = OpenGame();
  ASSERT_EQ(Restore(g, bytes), 0);
  EXPECT_EQ(Narrow(g->m_boxText), "Ann solved the puzzle");
  EXPECT_EQ(g->m_boxTextId, 0);
}

TEST_F(SavedGame, ACutOrDamagedBlockAnswersAStatusAndChangesNothing) {
  TestGameForm* f = OpenGame();
  SetUpBusy(f);
  const std::vector<uint8_t> good = Save(f);
  forms()->closeFormsAbove(APPFORM_GAME, false);
  forms()->tick();

  TestGameForm* g = OpenGame();
  SetUpCat(g);
  const std::vector<uint8_t> before = Save(g);
  // Every cut, inside every field.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    ASSERT_LT(Restore(g, cut), 0) << n;
  }
  EXPECT_EQ(Save(g), before);

  // Values out of their ranges: (offset, width, value).
  const size_t tail = good.size() - 28;
  const size_t boardAt = kHead;
  const struct {
    const char* what;
    size_t at;
    int width;
    uint32_t value;
  } bad[] = {
      {"state 14", 0, 4, 14},
      {"no contestants", 4, 1, 0},
      {"two contestants", 4, 1, 2},
      {"one contestant where three were opened", 4, 1, 1},
      {"current seat past the count", 5, 1, 3},
      {"27 letters called", 60, 1, 27},
      {"count longer than the letters", 60, 1, 3},
      {"count shorter than the letters", 60, 1, 1},
      {"a letter called that is no letter", 6, 2, '3'},
      {"round type 5", 61, 4, 5},
      {"result 6", 71, 4, 6},
      {"a board of 53 tiles", boardAt + 4, 1, 53},
      {"host sub-state 10", tail, 4, 10},
      {"host frame 9", tail + 10, 1, 9},
      {"host image 781", tail + 8, 2, 781},
      {"jackpot claimed 2", tail + 15, 1, 2},
      {"mystery letter a", tail + 16, 2, 'a'},
      {"picture flag 2", tail + 18, 1, 2},
      {"game over 2", tail + 21, 1, 2},
      {"box text of 118 units", tail + 26, 2, 118},
  };
  for (const auto& c : bad) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < c.width; ++i) b[c.at + i] = uint8_t(c.value >> (8 * (c.width - 1 - i)));
    EXPECT_EQ(Restore(g, b), QVSTATUS_BADSTATE) << c.what;
  }
  EXPECT_EQ(Save(g), before);
  // The block itself is good.
  EXPECT_EQ(Restore(g, good), 0);
}

TEST_F(SavedGame, ALoneContestantsBlockNeedsALoneContestantsForm) {
  TestGameForm* f = OpenGame(1);
  SetUpCat(f);
  f->m_current = 0;
  const std::vector<uint8_t> alone = Save(f);
  EXPECT_EQ(alone.size(), kHead + APP_BOARD_SAVED_HEAD + 14 * 3 + kKeyboard + kSeat + 28);
  forms()->closeFormsAbove(APP_USER_FORM_ID, false);
  forms()->tick();
  TestGameForm* three = OpenGame(3);
  EXPECT_EQ(Restore(three, alone), QVSTATUS_BADSTATE);
  forms()->closeFormsAbove(APP_USER_FORM_ID, false);
  forms()->tick();
  TestGameForm* one = OpenGame(1);
  EXPECT_EQ(Restore(one, alone), 0);
}

TEST_F(SavedGame, TheTilesTakeTheirPlacesFromTheLayoutTableOfTheRead) {
  TestGameForm* f = OpenGame();
  SetUpCat(f);
  const std::vector<uint8_t> bytes = Save(f);
  const int16_t x68 = int16_t(f->board()->tile(0)->rect().x);
  QVFLayoutTable moved = *g_layoutTable;
  moved.entries[174] = int16_t(moved.entries[174] + 9);
  moved.entries[175] = int16_t(moved.entries[175] + 4);
  const QVFLayoutTable* saved = g_layoutTable;
  g_layoutTable = &moved;
  TestGameForm* g = OpenGame();
  ASSERT_EQ(Restore(g, bytes), 0);
  EXPECT_EQ(int16_t(g->board()->tile(0)->rect().x), x68 + 9);
  g_layoutTable = saved;
}

// The host's place is stored in the units of the mode the game was saved in; a read places
// the host again for its sub-state, frame and picture by the table in force.
TEST_F(SavedGame, TheHostTakesItsPlaceFromTheLayoutTableOfTheRead) {
  enum Across { kCentred, kLeftHalf, kQuarters };
  struct Case {
    uint32_t subState;
    uint8_t frame;
    uint16_t image;
    int stepsDown;  // walking steps (106) below the first row (108)
    Across across;
    bool card;  // kept bottom-aligned with picture 800
  } const cases[] = {
      {0, 0, 782, 0, kCentred, false},  {0, 7, 790, 0, kLeftHalf, false}, {1, 8, 792, 0, kLeftHalf, false},
      {2, 1, 794, 1, kLeftHalf, false}, {2, 3, 797, 3, kCentred, false},  {3, 5, 799, 5, kCentred, false},
      {4, 1, 796, 4, kCentred, false},  {4, 2, 794, 3, kLeftHalf, false}, {5, 3, 792, 2, kLeftHalf, false},
      {6, 2, 802, 2, kLeftHalf, true},  {7, 0, 806, 2, kQuarters, true},  {8, 0, 806, 2, kQuarters, true},
  };
  // Host pictures of sizes all different, so that every way of placing them shows.
  std::vector<vzpack::BlobInput> pictures;
  for (uint16_t id = 782; id <= 809; ++id)
    pictures.push_back({id, vzgfx::Solid(10 + 2 * (id - 782), 20 + (id - 782), 0x1234)});
  source->put(CQVFResourceManager::kBlobSetType, 31, vzgfx::SetOf(pictures));
  ASSERT_EQ(app.graphics()->loadBlobSet(31, 0, 0), 0);
  QVFLayoutTable moved = *g_layoutTable;
  moved.entries[106] = int16_t(moved.entries[106] + 2);
  moved.entries[108] = int16_t(moved.entries[108] + 6);
  moved.entries[QVF_LAYOUT_DESIGN_WIDTH] = int16_t(moved.entries[QVF_LAYOUT_DESIGN_WIDTH] + 40);
  const QVFLayoutTable* saved = g_layoutTable;
  for (const Case& c : cases) {
    SCOPED_TRACE("sub-state " + std::to_string(c.subState) + " frame " + std::to_string(c.frame));
    g_layoutTable = saved;
    TestGameForm* f = OpenGame();
    SetUpCat(f);
    f->m_hostSubState = c.subState;
    f->m_hostFrame = c.frame;
    f->m_hostImage = c.image;
    f->m_hostX = -7;
    f->m_hostY = 130;
    const std::vector<uint8_t> bytes = Save(f);
    f->close();
    forms()->closeFormsAbove(APP_USER_FORM_ID, false);
    forms()->tick();
    g_layoutTable = &moved;
    TestGameForm* g = OpenGame();
    ASSERT_EQ(Restore(g, bytes), 0);
    CQVFGraphics* gfx = g->graphics();
    ASSERT_NE(gfx, nullptr);
    const int width = moved.entries[QVF_LAYOUT_DESIGN_WIDTH], w = gfx->blobWidth(c.image);
    const int x = c.across == kCentred    ? (width - w) / 2
                  : c.across == kLeftHalf ? width / 2 - w
                                          : width / 2 - 2 * w;
    const int y = moved.entries[108] + c.stepsDown * moved.entries[106] +
                  (c.card ? gfx->blobHeight(800) - gfx->blobHeight(c.image) : 0);
    EXPECT_EQ(g->m_hostX, x);
    EXPECT_EQ(g->m_hostY, y);
    g->close();
    forms()->closeFormsAbove(APP_USER_FORM_ID, false);
    forms()->tick();
  }
  g_layoutTable = saved;
}

TEST_F(SavedGame, ABonusRoundComesBackWithOnlyTheWinnersPanel) {
  TestGameForm* f = OpenGame();
  SetUpCat(f);
  f->m_roundType = APPROUND_BONUS;
  f->m_roundNumber = 6;
  const std::vector<uint8_t> bytes = Save(f);
  TestGameForm* g = OpenGame();
  ASSERT_EQ(g->player(1)->shown(), 1);
  ASSERT_EQ(Restore(g, bytes), 0);
  EXPECT_EQ(g->player(0)->shown(), 1);
  EXPECT_EQ(g->player(1)->shown(), 0);
  EXPECT_EQ(g->player(2)->shown(), 0);
}

}  // namespace
