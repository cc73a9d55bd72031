// Contestants: skill levels from scripted draws, the computer's letter choice on boards that
// leave it little or nothing to call (never an unbounded run of draws), its frame decisions
// with the draws they consume, the bubble and flash timers, and the 20-byte saved record
// (byte-exact, and a damaged record changing nothing).
#include "game/app_game_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/qv_system.h"
#include "game/app_form_game.h"
#include "game/app_game_board.h"
#include "qvf/qvf_stream.h"

namespace {

// A random source that answers a script, then a fallback value (or an LCG when none is
// given), and counts its draws.
struct ScriptedDraws {
  std::deque<uint32_t> script;
  bool constant = false;
  uint32_t value = 0;
  uint32_t lcg = 12345;
  uint32_t draws = 0;

  static uint32_t Next(void* user) {
    auto* self = static_cast<ScriptedDraws*>(user);
    ++self->draws;
    if (!self->script.empty()) {
      const uint32_t v = self->script.front();
      self->script.pop_front();
      return v;
    }
    if (self->constant) return self->value;
    self->lcg = self->lcg * 1103515245u + 12345u;
    return (self->lcg >> 16) & 0x7FFF;
  }
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { QVSetRandomSource(&ScriptedDraws::Next, &m_draws); }
  void TearDown() override { QVSetRandomSource(nullptr, nullptr); }
  void Script(std::vector<uint32_t> values) {
    m_draws.script.assign(values.begin(), values.end());
    m_draws.draws = 0;
  }
  ScriptedDraws m_draws;
};

CAppLetterMask Mask(const char* letters) {
  CAppLetterMask m = 0;
  for (; *letters; ++letters) m |= AppLetterBit(WCHAR(*letters));
  return m;
}

constexpr const char* kVowels = "AEIOU";
constexpr const char* kConsonants = "BCDFGHJKLMNPQRSTVWXYZ";

}  // namespace

TEST_F(PlayerTest, SkillLevelsComeFromTwoDrawsOfTen) {
  struct Case {
    uint32_t level;
    uint32_t a, b;  // the subtracted draw, then the added one
    uint8_t skill;
  };
  const Case cases[] = {
      {0, 9, 0, 6}, {0, 0, 9, 24}, {1, 9, 0, 31}, {1, 0, 9, 49}, {2, 9, 0, 56}, {2, 0, 9, 74}, {2, 4, 4, 65},
  };
  for (const Case& c : cases) {
    CAppGamePlayer p(nullptr);
    Script({c.a, c.b});
    p.setup(1, 0, c.level);
    EXPECT_EQ(p.skill(), c.skill) << "level " << c.level;
    EXPECT_EQ(m_draws.draws, 2u);
    EXPECT_EQ(p.seat(), 1u);
    EXPECT_EQ(p.human(), 0);
  }
  CAppGamePlayer other(nullptr);
  Script({});
  other.setup(2, 0, 3);
  EXPECT_EQ(other.skill(), 30);
  EXPECT_EQ(m_draws.draws, 0u);
}

TEST_F(PlayerTest, FirstPickIsAmongTheFirstFiveOfEitherList) {
  // r(5) = k picks the k-th letter; a skill draw below the skill takes it when it is good.
  for (uint32_t k = 0; k < 5; ++k) {
    Script({k, 0});
    EXPECT_EQ(CAppGamePlayer::chooseLetter(APP_LETTERS_CONSONANTS, 50, 0, Mask(kConsonants)),
              WCHAR(kConsonants[k]));
    EXPECT_EQ(m_draws.draws, 2u);
    Script({k, 0});
    EXPECT_EQ(CAppGamePlayer::chooseLetter(APP_LETTERS_VOWELS, 50, 0, Mask(kVowels)), WCHAR(kVowels[k]));
    EXPECT_EQ(m_draws.draws, 2u);
  }
}

TEST_F(PlayerTest, SkillDrawDecidesBetweenGoodAndAbsentLetters) {
  // Board "CAT": C and T are good, the other consonants absent.
  const CAppLetterMask board = Mask("CAT");
  // Skill draw 10 < 50: the good branch redraws r(21) until a good letter (index 15 = T).
  Script({0, 10, 3, 15});
  EXPECT_EQ(CAppGamePlayer::chooseLetter(APP_LETTERS_CONSONANTS, 50, 0, board), WCHAR('T'));
  EXPECT_EQ(m_draws.draws, 4u);
  // Skill draw 50 is not below 50: the first pick B is absent and taken at once.
  Script({0, 50});
  EXPECT_EQ(CAppGamePlayer::chooseLetter(APP_LETTERS_CONSONANTS, 50, 0, board), WCHAR('B'));
  EXPECT_EQ(m_draws.draws, 2u);
  // A failed skill draw with the first pick good redraws to an absent letter.
  Script({1, 99, 1, 2});
  EXPECT_EQ(CAppGamePlayer::chooseLetter(APP_LETTERS_CONSONANTS, 50, 0, board), WCHAR('D'));
  // Every remaining candidate on the board: even a failed skill draw yields a good letter.
  Script({3, 99, 0});
  EXPECT_EQ(CAppGamePlayer::chooseLetter(APP_LETTERS_VOWELS, 0, Mask("EIOU"), Mask("A")), WCHAR('A'));
  EXPECT_EQ(m_draws.draws, 3u);
}

TEST_F(PlayerTest, LetterChoiceEndsOnEveryBoardAtEverySkill) {
  struct Board {
    const char* name;
    const char* onBoard;
    const char* called;
  };
  const Board boards[] = {
      {"I O U", "IOU", ""},
      {"A", "A", ""},
      {"all consonants called", "BCDFGHJKLMNPQRSTVWXYZAE", kConsonants},
      {"one consonant left", "CAT", "BCDFGHJKLMNPQRSVWXYZ"},
      {"all vowels called", "AEIOU", kVowels},
      {"nothing on the board", "", ""},
      {"everything called", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  struct Source {
    bool constant;
    uint32_t value;
  };
  // Constant sources hit one index for ever: the redraws must still end.
  const Source sources[] = {{true, 0}, {true, 4}, {true, 20}, {true, 32767}, {false, 0}};
  const uint8_t skills[] = {0, 6, 24, 31, 49, 56, 74, 100};
  for (const Board& b : boards) {
    const CAppLetterMask onBoard = Mask(b.onBoard), called = Mask(b.called);
    for (CAppLetterClass cls : {APP_LETTERS_VOWELS, APP_LETTERS_CONSONANTS}) {
      const char* list = cls == APP_LETTERS_VOWELS ? kVowels : kConsonants;
      bool anyLeft = false, anyGood = false, anyAbsent = false;
      for (const char* c = list; *c; ++c) {
        const CAppLetterMask bit = AppLetterBit(WCHAR(*c));
        anyLeft |= !(called & bit);
        anyGood |= !(called & bit) && (onBoard & bit);
        anyAbsent |= !(called & bit) && !(onBoard & bit);
      }
      EXPECT_EQ(CAppGamePlayer::canChoose(cls, called), anyLeft) << b.name;
      for (const Source& src : sources)
        for (uint8_t skill : skills) {
          m_draws.script.clear();
          m_draws.constant = src.constant;
          m_draws.value = src.value;
          m_draws.draws = 0;
          const WCHAR letter = CAppGamePlayer::chooseLetter(cls, skill, called, onBoard);
          const std::string where = std::string(b.name) + " skill " + std::to_string(skill) + " source " +
                                    std::to_string(src.value) + (cls ? " consonant" : " vowel");
          EXPECT_LE(m_draws.draws, uint32_t(2 + CAppGamePlayer::kMaxRedraws)) << where;
          if (!anyLeft) {
            EXPECT_EQ(letter, 0) << where;
            continue;
          }
          ASSERT_NE(letter, 0) << where;
          EXPECT_NE(std::strchr(list, char(letter)), nullptr) << where;
          EXPECT_FALSE(called & AppLetterBit(letter)) << where;
          // A skill of 100 always finds a good letter when there is one.
          // A skill of 100 always finds a good letter when there is one, a skill of 0 an absent one.
          if (skill == 100 && anyGood) { EXPECT_TRUE(onBoard & AppLetterBit(letter)) << where; }
          if (skill == 0 && anyAbsent) { EXPECT_FALSE(onBoard & AppLetterBit(letter)) << where; }
        }
    }
  }
  m_draws.constant = false;
}

TEST_F(PlayerTest, TossUpBuzzNeedsSkillAboveTheHiddenShareAndADrawOfSix) {
  CAppGamePlayer p(nullptr);
  p.setHuman(0);
  p.setSkill(65);
  CAppPlayerSituation s;
  s.state = APPSTATE_ACTION;
  s.tossUp = 1;
  struct Case {
    uint32_t shown;
    std::vector<uint32_t> draws;
    CAppPlayerAction action;
    uint32_t used;
  };
  const Case cases[] = {
      {35, {9}, APP_PLAYER_WAIT, 0},  // 65 is not above 100 - 35: no draw at all
      {36, {6}, APP_PLAYER_BUZZ, 1},  {36, {5}, APP_PLAYER_WAIT, 1},
      {100, {9}, APP_PLAYER_BUZZ, 1}, {0, {9}, APP_PLAYER_WAIT, 0},
  };
  for (const Case& c : cases) {
    s.percentShown = c.shown;
    Script(c.draws);
    EXPECT_EQ(p.decide(s).action, c.action) << c.shown;
    EXPECT_EQ(m_draws.draws, c.used) << c.shown;
  }
  // The user never decides, whatever the seat.
  p.setHuman(1);
  s.percentShown = 100;
  Script({9});
  EXPECT_EQ(p.decide(s).action, APP_PLAYER_WAIT);
  EXPECT_EQ(m_draws.draws, 0u);
}

TEST_F(PlayerTest, TurnDecisionsAndTheDrawsTheyMake) {
  CAppPlayerSituation s;
  s.state = APPSTATE_ACTION;
  s.formActive = 1;
  s.marqueeIdle = 1;
  s.vowelsLeft = 1;
  s.consonantsLeft = 1;
  s.percentShown = 50;
  struct Case {
    const char* what;
    uint8_t skill;
    uint32_t money;
    uint8_t vowels, consonants;
    std::vector<uint32_t> draws;
    CAppPlayerAction action;
    uint32_t used;
    uint8_t power;
  };
  const Case cases[] = {
      {"251 buys with a draw below 5", 40, 251, 1, 1, {4}, APP_PLAYER_BUY_VOWEL, 1, 0},
      {"250 exactly does not buy: spins", 40, 250, 1, 1, {77}, APP_PLAYER_SPIN, 1, 77},
      {"skill 60 never buys", 60, 5000, 1, 1, {5, 42}, APP_PLAYER_SPIN, 2, 42},
      {"buy draw 5 fails: spins", 40, 1000, 1, 1, {5, 3}, APP_PLAYER_SPIN, 2, 3},
      {"no vowels left: spins", 40, 1000, 0, 1, {0, 12}, APP_PLAYER_SPIN, 2, 12},
      {"skill above hidden: draw 6 solves", 60, 0, 1, 1, {6}, APP_PLAYER_SOLVE, 1, 0},
      {"skill above hidden: draw 5 spins", 60, 0, 1, 1, {5, 99}, APP_PLAYER_SPIN, 2, 99},
      {"no consonants left: solves", 40, 0, 1, 0, {}, APP_PLAYER_SOLVE, 0, 0},
  };
  for (const Case& c : cases) {
    CAppGamePlayer p(nullptr);
    p.setHuman(0);
    p.setSkill(c.skill);
    p.setRoundMoney(c.money);
    p.setTurn(1);
    s.vowelsLeft = c.vowels;
    s.consonantsLeft = c.consonants;
    Script(c.draws);
    const CAppPlayerDecision d = p.decide(s);
    EXPECT_EQ(d.action, c.action) << c.what;
    EXPECT_EQ(m_draws.draws, c.used) << c.what;
    if (c.action == APP_PLAYER_SPIN) { EXPECT_EQ(d.power, c.power) << c.what; }
  }

  CAppGamePlayer p(nullptr);
  p.setHuman(0);
  p.setSkill(40);
  // Without the turn, or while the marquee still runs, nothing happens.
  s.state = APPSTATE_CONSONANT;
  EXPECT_EQ(p.decide(s).action, APP_PLAYER_WAIT);
  p.setTurn(1);
  EXPECT_EQ(p.decide(s).action, APP_PLAYER_CALL_CONSONANT);
  s.marqueeIdle = 0;
  EXPECT_EQ(p.decide(s).action, APP_PLAYER_WAIT);
  s.state = APPSTATE_ACTION;
  EXPECT_EQ(p.decide(s).action, APP_PLAYER_WAIT);
  s.marqueeIdle = 1;
  s.state = APPSTATE_VOWEL;
  EXPECT_EQ(p.decide(s).action, APP_PLAYER_CALL_VOWEL);
  s.state = APPSTATE_SOLVING;
  EXPECT_EQ(p.decide(s).action, APP_PLAYER_TYPE);
  s.state = APPSTATE_SPINNING;
  EXPECT_EQ(p.decide(s).action, APP_PLAYER_WAIT);
}

TEST_F(PlayerTest, BubbleShowsTwoHundredTicksThenClosesInThreeFrames) {
  CAppGamePlayer p(nullptr);
  p.sayLetter('T');
  EXPECT_TRUE(p.isSpeaking());
  EXPECT_EQ(p.saidLetter()[0], u'T');
  int frames = 0;
  while (p.bubbleState() == 1 && frames < 1000) {
    EXPECT_TRUE(p.advanceTimers(50));  // clamped to 10 a frame
    ++frames;
  }
  EXPECT_EQ(frames, 20);
  std::vector<uint16_t> closing;
  int ticks = 0;
  while (p.isSpeaking() && ticks < 1000) {
    if (p.bubbleState() == 2) closing.push_back(p.bubbleFrame());
    EXPECT_FALSE(p.advanceTimers(1));
    ++ticks;
  }
  EXPECT_EQ(ticks, 30);  // three frames of ten ticks each
  EXPECT_EQ(closing.front(), 0);
  EXPECT_EQ(closing.back(), 2);
  EXPECT_EQ(p.bubbleFrame(), 0);
}

TEST_F(PlayerTest, FlashesRunEightyTicksAndTypingEveryTwentyOne) {
  CAppGamePlayer p(nullptr);
  p.bankrupt();
  EXPECT_EQ(p.bankruptFlash(), 1);
  for (int i = 0; i < 8; ++i) (void)p.advanceTimers(10);
  EXPECT_EQ(p.bankruptFlash(), 0);
  EXPECT_EQ(p.flashTimer(), 0u);

  int letters = 0;
  for (int i = 0; i < 21; ++i) letters += p.advanceTyping(1);
  EXPECT_EQ(letters, 1);  // the 21st tick is above 20
  EXPECT_EQ(p.typingTimer(), 0u);
  EXPECT_TRUE(p.advanceTyping(200));  // clamped to 50, still above 20
}

TEST_F(PlayerTest, MoneyTurnsAndTokens) {
  CAppGamePlayer p(nullptr);
  p.setRoundMoney(1200);
  p.setWildCard(1);
  p.bankrupt();
  EXPECT_EQ(p.roundMoney(), 0u);
  EXPECT_EQ(p.wildCard(), 0);
  p.setRoundMoney(800);
  p.bankRoundScore();
  p.setRoundMoney(300);
  p.bankRoundScore();
  EXPECT_EQ(p.gameTotal(), 1100u);
  EXPECT_EQ(p.roundMoney(), 0u);
  const uint8_t turns[][2] = {{99, 99}, {0, 0}, {1, 0}, {5, 4}};
  for (const auto& t : turns) {
    p.setTurnsLeft(t[0]);
    p.useTurn();
    EXPECT_EQ(p.turnsLeft(), t[1]);
  }
}

namespace {
// Seat 2, total 0x01020304, round 1500, 7 turns, computer, turn on, free spin, no wild card,
// skill 65, not the winner.
const uint8_t kRecord[CAppGamePlayer::kRecordSize] = {
    1, 0, 0, 0, 2, 0x01, 0x02, 0x03, 0x04, 0, 0, 0x05, 0xDC, 7, 0, 1, 1, 0, 65, 0,
};

void Fill(CAppGamePlayer& p) {
  p.setup(2, 0, 3);
  p.setGameTotal(0x01020304);
  p.setRoundMoney(1500);
  p.setTurnsLeft(7);
  p.setTurn(1);
  p.setFreeSpin(1);
  p.setSkill(65);
}
}  // namespace

TEST_F(PlayerTest, SavedRecordIsByteExactThroughTheStream) {
  CAppGamePlayer p(nullptr);
  Fill(p);
  QVStream count = QVStream::Counting();
  ASSERT_EQ(p.serialise(&count), 0);
  EXPECT_EQ(count.position, CAppGamePlayer::kRecordSize);

  uint8_t buffer[CAppGamePlayer::kRecordSize + 3] = {};
  QVStream out = QVStream::Memory(QVSTREAM_WRITEMEM, buffer, sizeof buffer);
  ASSERT_EQ(p.serialise(&out), 0);
  EXPECT_EQ(out.position, CAppGamePlayer::kRecordSize);
  EXPECT_EQ(std::memcmp(buffer, kRecord, sizeof kRecord), 0);

  CAppGamePlayer back(nullptr);
  QVStream in = QVStream::Memory(QVSTREAM_READMEM, buffer, sizeof buffer);
  ASSERT_EQ(back.serialise(&in), 0);
  EXPECT_EQ(in.position, CAppGamePlayer::kRecordSize);
  uint8_t again[CAppGamePlayer::kRecordSize];
  back.writeRecord(again);
  EXPECT_EQ(std::memcmp(again, kRecord, sizeof kRecord), 0);
  EXPECT_EQ(back.seat(), 2u);
  EXPECT_EQ(back.skill(), 65);
  EXPECT_EQ(back.human(), 0);
}

TEST_F(PlayerTest, DamagedRecordAnswersAStatusAndChangesNothing) {
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t cut = 0; cut < sizeof kRecord; ++cut) damaged.emplace_back(kRecord, kRecord + cut);
  for (uint32_t seat : {3u, 255u, 0x01000000u}) {
    std::vector<uint8_t> bad(kRecord, kRecord + sizeof kRecord);
    bad[1] = uint8_t(seat >> 24), bad[2] = uint8_t(seat >> 16), bad[3] = uint8_t(seat >> 8),
    bad[4] = uint8_t(seat);
    damaged.push_back(bad);
  }
  for (const auto& bytes : damaged) {
    CAppGamePlayer p(nullptr);
    p.setup(1, 1, 3);
    p.setRoundMoney(42);
    uint8_t before[CAppGamePlayer::kRecordSize];
    p.writeRecord(before);

    QVByteReader r(bytes.data(), bytes.size());
    EXPECT_LT(p.readRecord(r), 0) << bytes.size();
    QVStream in =
        QVStream::Memory(QVSTREAM_READMEM, const_cast<uint8_t*>(bytes.data()), uint16_t(bytes.size()));
    EXPECT_LT(p.serialise(&in), 0) << bytes.size();
    EXPECT_EQ(in.position, 0);

    uint8_t after[CAppGamePlayer::kRecordSize];
    p.writeRecord(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << bytes.size();
  }
}

namespace {
// A game form with its parts set by the test: a board of a layout and three contestants, seat
// 0 the user. The test's parts are deleted here, before the form's own destructor runs.
class PartsForm : public CAppGameForm {
 public:
  explicit PartsForm(const char16_t* layout) {
    m_board = new CAppGameBoard(this);
    m_board->setPuzzle(layout);
    for (uint8_t seat = 0; seat < 3; ++seat) {
      m_players[seat] = new CAppGamePlayer(this);
      m_players[seat]->setup(seat, seat == 0, 3);
    }
    m_playerCount = 3;
    m_current = 0;
    m_players[0]->setTurn(1);
  }
  ~PartsForm() override {
    for (CAppGamePlayer*& p : m_players) {
      delete p;
      p = nullptr;
    }
    delete m_board;
    m_board = nullptr;
  }
  void call(const char16_t* letters) {
    for (; *letters && m_lettersCalledCount < 26; ++letters)
      m_lettersCalled[m_lettersCalledCount++] = *letters;
    m_lettersCalled[m_lettersCalledCount] = 0;
  }
  void setRound(uint32_t type) { m_roundType = type; }
};
}  // namespace

TEST_F(PlayerTest, ComputerChoosesFromTheFormsBoardAndLettersCalled) {
  struct Case {
    const char16_t* board;
    const char16_t* called;
    CAppLetterClass cls;
    const char* allowed;  // the letters the choice may give ("" for none)
  };
  const Case cases[] = {
      {u"I O U", u"", APP_LETTERS_CONSONANTS, "BCDFGHJKLMNPQRSTVWXYZ"},
      {u"I O U", u"IOU", APP_LETTERS_VOWELS, "AE"},
      {u"I O U", u"AEIOU", APP_LETTERS_VOWELS, ""},
      {u"A", u"A", APP_LETTERS_VOWELS, "EIOU"},
      {u"CAT", u"BCDFGHJKLMNPQRSTVWXYZ", APP_LETTERS_CONSONANTS, ""},
      {u"CAT", u"BCDFGHJKLMNPQRSVWXYZ", APP_LETTERS_CONSONANTS, "T"},
  };
  for (const Case& c : cases)
    for (uint8_t skill : {0, 50, 100}) {
      PartsForm form(c.board);
      form.call(c.called);
      CAppGamePlayer* p = form.player(1);
      p->setSkill(skill);
      m_draws.script.clear();
      m_draws.draws = 0;
      const WCHAR letter = c.cls == APP_LETTERS_VOWELS ? p->chooseVowel() : p->chooseConsonant();
      EXPECT_LE(m_draws.draws, uint32_t(2 + CAppGamePlayer::kMaxRedraws));
      if (!*c.allowed) {
        EXPECT_EQ(letter, 0);
        continue;
      }
      ASSERT_NE(letter, 0);
      EXPECT_NE(std::strchr(c.allowed, char(letter)), nullptr) << char(letter);
      EXPECT_EQ(p->saidLetter()[0], letter);
    }
}

TEST_F(PlayerTest, TossUpBuzzTakesTheTurnFromTheCurrentContestant) {
  PartsForm form(u"CAT");
  form.setRound(APPROUND_TOSSUP);
  form.setState(APPSTATE_ACTION);
  CAppGamePlayer* p = form.player(2);
  p->setSkill(101);  // above 100 - 0 shown
  p->setTypingTimer(7);
  Script({5});
  p->think();
  EXPECT_EQ(form.currentSeat(), 0);
  Script({6});
  p->think();
  EXPECT_EQ(form.currentSeat(), 2);
  EXPECT_EQ(p->turnFlag(), 1);
  EXPECT_EQ(form.player(0)->turnFlag(), 0);
  EXPECT_EQ(p->typingTimer(), 0u);
  // The user in seat 0 never acts by itself, nor does a contestant that is not shown.
  form.player(0)->setSkill(101);
  Script({9});
  form.player(0)->think();
  EXPECT_EQ(m_draws.draws, 0u);
  form.player(1)->setSkill(101);
  form.player(1)->setShown(0);
  form.player(1)->think();
  EXPECT_EQ(m_draws.draws, 0u);
  EXPECT_EQ(form.currentSeat(), 2);
}
