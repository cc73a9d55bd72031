// The puzzle board and its tiles on a started framework application (headless window, memory
// resources, the mode-68 layout table): tiles made from the layout text and placed on the
// cornerless grid, the appear, light and turn timings, the rules' questions over the fixture
// boards, the solve cursor, the automatic reveal with scripted draws, the saved block (a
// hand-written byte fixture, a round trip under another layout table, every cut and every
// out-of-range value refused with nothing changed) and a golden picture of a board drawn
// from synthetic letters.
#include "game/app_game_board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/au_device.h"
#include "audio/au_mixer.h"
#include "content/tool/png_io.h"
#include "content/tool/vz_sample.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_sound.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "game/app_layout.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"
#include "tests/qvf/gfx_test_env.h"
#include "tests/support/vz_gfx_window.h"

namespace {

const QVFLayoutTable* g_table = nullptr;  // the table the test application offers

class BoardApp : public CQVFApplication {
 public:
  uint16_t getScreenModes(const QVScreenMode** table) override {
    static const QVScreenMode kModes[] = {{68, 16, 240, 320, 0, 86, 64}};
    *table = kModes;
    return 1;
  }
  const QVFLayoutTable* selectLayoutTable(uint16_t) override {
    return g_table ? g_table : AppLayoutTable(68);
  }
};

// The board's font: 'A' to 'Z' and a few punctuation marks, glyph i at blob 150 + i.
const WCHAR kCharset[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ-!0123456789";
constexpr uint16_t kLetterColour = 0x0010;  // dark blue letter strokes
constexpr uint16_t kLitColour = 0xFC00;     // orange lit tile
constexpr uint16_t kPunctColour = 0x8010;   // purple punctuation glyphs
constexpr uint16_t kBackground = 0x2104;    // the board's surroundings

// A 6 x 9 letter picture: a frame with the letter's code as bits in the middle rows, so each
// letter looks different and a shifted or swapped letter shows.
vzpack::RgbaImage LetterImage(WCHAR c, uint16_t colour) {
  vzpack::RgbaImage img(6, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool edge = y == 0 || y == 8 || x == 0;
      const int bit = (y - 1) * 5 + (x - 1);
      const bool on = edge || (x > 0 && y > 0 && y < 8 && bit < 35 && ((c * 2654435761u) >> (bit % 32)) & 1);
      if (on) vzpack::FromRgb565(colour, img.at(x, y));
    }
  return img;
}

std::vector<vzpack::BlobInput> BoardArt() {
  std::vector<vzpack::BlobInput> b;
  for (int i = 0; kCharset[i]; ++i) {
    const WCHAR c = kCharset[i];
    const bool letter = c >= u'A' && c <= u'Z';
    b.push_back({uint16_t(150 + i), LetterImage(c, letter ? kLetterColour : kPunctColour)});
  }
  vzpack::RgbaImage lit = vzgfx::Solid(10, 13, kLitColour);
  for (int x = 0; x < 10; ++x) vzpack::FromRgb565(0xFFE0, lit.at(x, 0));
  b.push_back({CAppGameBoardTile::kLitBlob, lit});
  return b;
}

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    g_table = nullptr;
    window = vztest::OpenGfxWindow(240, 320);
    ASSERT_NE(window, nullptr);
    g_instance.mainWindow = window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    source = new vzgfx::MemorySource;
    source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    source->put(CQVFResourceManager::kBlobSetType, 1, vzgfx::SetOf(BoardArt()));
    // The lighting sound: two seconds of a quiet square wave, so it still plays a frame later.
    std::vector<uint8_t> pcm(44100), wave;
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i / 50 % 2 ? 140 : 116);
    std::string err;
    ASSERT_TRUE(VZEncodeWave(22050, 8, pcm, &wave, &err)) << err;
    source->put(QVRES_WAVE, CAppGameBoardTile::kLightSound, wave);
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
    ASSERT_EQ(app.startUp(), 0);
    fonts = std::make_unique<CQVFFontManager>(&app);
    ASSERT_EQ(fonts->setCharacterSet(kCharset), 0);
    app.setFontManager(fonts.get());
    ASSERT_EQ(app.graphics()->loadBlobSet(1, 0, 0), 0);
    SetNow(1000);
  }
  void TearDown() override {
    QVSetRandomSource(nullptr, nullptr);
    (void)app.shutDown();
    app.setFontManager(nullptr);
    fonts.reset();
    (void)QVStopGraphics();
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    vztest::CloseGfxWindow();
    g_instance.mainWindow = nullptr;
    g_table = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  // The tick count becomes t, and the frame clock starts from there.
  void SetNow(uint32_t t) {
    const uint32_t now = QVGetTicks();
    ASSERT_LE(now, t);
    QVHeadlessAdvance(uint64_t(t - now) * 10);
    app.metrics()->update();
  }
  // One frame dt ticks after the previous one.
  void Frame(CAppGameBoard& b, uint32_t dt) {
    QVHeadlessAdvance(uint64_t(dt) * 10);
    app.metrics()->update();
    b.update();
  }
  // Frames of 10 ticks until the board is idle (bounded).
  int Settle(CAppGameBoard& b) {
    int frames = 0;
    do { Frame(b, 10); } while (b.state() != APP_BOARD_IDLE && ++frames < 1000);
    return frames;
  }
  void Puzzle(CAppGameBoard& b, const std::u16string& text) {
    b.setPuzzle(text.c_str());
    Settle(b);
  }
  static std::vector<uint8_t> Saved(CAppGameBoard& b) {
    QVStream count = QVStream::Counting();
    EXPECT_EQ(b.serialise(&count), 0);
    std::vector<uint8_t> out(count.position);
    QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), uint16_t(out.size()));
    EXPECT_EQ(b.serialise(&w), 0);
    EXPECT_EQ(w.position, out.size());
    return out;
  }
  static QVStatus Load(CAppGameBoard& b, std::vector<uint8_t> bytes, uint16_t* used = nullptr) {
    QVStream r = QVStream::Memory(QVSTREAM_READMEM, bytes.data(), uint16_t(bytes.size()));
    const QVStatus st = b.serialise(&r);
    if (used) *used = r.position;
    return st;
  }
  static std::string States(const CAppGameBoard& b) {
    std::string s;
    for (uint32_t i = 0; i < b.tileCount(); ++i) s += char('0' + b.tile(i)->m_state);
    return s;
  }

  HWND window = nullptr;
  vzgfx::MemorySource* source = nullptr;
  BoardApp app;
  std::unique_ptr<CQVFFontManager> fonts;
};

// ---------------------------------------------------------------------------------------------
// Tiles and their places.

TEST_F(Board, FixtureBoardsAnswerTheRulesQuestions) {
  const struct {
    const char16_t* layout;
    int tiles, letters, percent;
    bool vowels, consonants, solved;
    const char* states;  // after the appearing
  } cases[] = {
      {u"CAT", 3, 3, 0, true, true, false, "111"},
      {u"BANANA", 6, 6, 0, true, true, false, "111111"},
      {u"A B", 2, 2, 0, true, true, false, "11"},
      {u"I O U", 3, 3, 0, true, false, false, "111"},
      {u"TV", 2, 2, 0, false, true, false, "11"},
      // Punctuation and digits are tiles that show themselves: 3 of 6 shown.
      {u"C-3PO!", 6, 3, 50, true, true, false, "155115"},
      {u"                                                    ", 0, 0, 0, false, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout, c.layout + std::char_traits<char16_t>::length(c.layout)));
    CAppGameBoard b(&app);
    Puzzle(b, c.layout);
    EXPECT_EQ(b.tileCount(), c.tiles);
    EXPECT_EQ(b.letterCount(), c.letters);
    EXPECT_EQ(b.lettersLeft(), c.letters);
    EXPECT_EQ(States(b), c.states);
    EXPECT_EQ(b.percentRevealed(), c.percent);
    EXPECT_EQ(b.hasHiddenVowels(), c.vowels);
    EXPECT_EQ(b.hasHiddenConsonants(), c.consonants);
    EXPECT_EQ(b.isSolved(), c.solved);
    EXPECT_FALSE(b.containsLetter(u'Z'));
    if (c.tiles) { EXPECT_TRUE(b.containsLetter(c.layout[0])); }
    // Finishing every animation shows every letter only through a reveal, never by itself.
    b.finishReveals();
    EXPECT_EQ(b.isSolved(), c.solved);
  }
}

TEST_F(Board, TilesStandOnTheCornerlessGridByTheLayoutTable) {
  // Mode 68: rows 18 apart from y 44, columns 15 apart from x 17, tiles 10 x 13.
  const QVFLayoutTable* t = AppLayoutTable(68);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->entries[170], 18);
  EXPECT_EQ(t->entries[171], 15);
  EXPECT_EQ(t->entries[172], 13);
  EXPECT_EQ(t->entries[173], 10);
  EXPECT_EQ(t->entries[174], 17);
  EXPECT_EQ(t->entries[175], 44);
  std::u16string layout(52, u' ');
  const struct {
    int cell;
    int16_t x, y;
  } spots[] = {{0, 32, 44},  {11, 197, 44}, {12, 17, 62}, {25, 212, 62},
               {26, 17, 80}, {39, 212, 80}, {40, 32, 98}, {51, 197, 98}};
  for (const auto& s : spots) layout[size_t(s.cell)] = u'A' + char16_t(s.cell % 26);
  CAppGameBoard b(&app);
  b.setPuzzle(layout.c_str());
  ASSERT_EQ(b.tileCount(), 8);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(b.tile(i)->m_x, spots[i].x) << "cell " << spots[i].cell;
    EXPECT_EQ(b.tile(i)->m_y, spots[i].y) << "cell " << spots[i].cell;
    EXPECT_EQ(b.tile(i)->rect().w, 10);
    EXPECT_EQ(b.tile(i)->rect().h, 13);
  }
  // "A" and 51 spaces: one tile at row 0, column 1.
  CAppGameBoard one(&app);
  one.setPuzzle((u"A" + std::u16string(51, u' ')).c_str());
  ASSERT_EQ(one.tileCount(), 1);
  EXPECT_EQ(one.tile(0)->m_x, 32);
  EXPECT_EQ(one.tile(0)->m_y, 44);
}

TEST_F(Board, ALayoutLongerThan52CellsChangesNothing) {
  CAppGameBoard b(&app);
  Puzzle(b, u"CAT");
  b.setPuzzle(std::u16string(53, u'X').c_str());
  EXPECT_EQ(b.tileCount(), 3);
  EXPECT_EQ(std::u16string(b.layout()), u"CAT");
  EXPECT_EQ(b.state(), APP_BOARD_IDLE);
  // Exactly 52 cells is a full board.
  b.setPuzzle(std::u16string(52, u'X').c_str());
  EXPECT_EQ(b.tileCount(), 52);
  EXPECT_EQ(b.letterCount(), 52);
}

TEST_F(Board, TilesAppearTenTicksApartAndTheEmptyBoardIsIdleAtOnce) {
  CAppGameBoard b(&app);
  b.setPuzzle(u"C-T");
  EXPECT_EQ(b.state(), APP_BOARD_APPEARING);
  EXPECT_EQ(States(b), "000");
  // The frame delta is clamped to 10 ticks, so one long frame shows one tile more.
  Frame(b, 10);
  EXPECT_EQ(States(b), "100");
  Frame(b, 500);
  EXPECT_EQ(States(b), "150");
  Frame(b, 9);
  EXPECT_EQ(States(b), "150");
  EXPECT_EQ(b.state(), APP_BOARD_APPEARING);
  Frame(b, 1);
  EXPECT_EQ(States(b), "151");
  EXPECT_EQ(b.state(), APP_BOARD_IDLE);

  // Asked right after the puzzle is set, punctuation still appearing is no consonant.
  CAppGameBoard vowels(&app);
  vowels.setPuzzle(u"I O U!");
  EXPECT_TRUE(vowels.hasHiddenVowels());
  EXPECT_FALSE(vowels.hasHiddenConsonants());

  CAppGameBoard empty(&app);
  empty.setPuzzle(std::u16string(52, u' ').c_str());
  Frame(empty, 0);
  EXPECT_EQ(empty.state(), APP_BOARD_IDLE);
  EXPECT_TRUE(empty.isSolved());
  EXPECT_EQ(empty.percentRevealed(), 0);
  EXPECT_EQ(empty.revealLetter(u'A', 0), 0);
  EXPECT_EQ(empty.state(), APP_BOARD_IDLE);
}

// ---------------------------------------------------------------------------------------------
// Reveals.

TEST_F(Board, RevealChainsLightEightyTicksApartAndContinue) {
  CAppGameBoard b(&app);
  b.setPuzzle(u"BANANA");
  b.finishReveals();
  SetNow(1000);
  EXPECT_EQ(b.revealLetter(u'A', 0), 3);
  EXPECT_EQ(b.state(), APP_BOARD_LIGHTING);
  EXPECT_EQ(b.tile(1)->m_tick, 1030);
  EXPECT_EQ(b.tile(3)->m_tick, 1110);
  EXPECT_EQ(b.tile(5)->m_tick, 1190);
  EXPECT_EQ(b.nextRevealTick(), 1270u);
  EXPECT_EQ(b.lettersLeft(), 3);
  // Waiting tiles count as shown.
  EXPECT_EQ(b.percentRevealed(), 50);
  EXPECT_FALSE(b.hasHiddenVowels());
  // A call 50 ticks later continues after the first chain.
  SetNow(1050);
  EXPECT_EQ(b.revealLetter(u'N', 0), 2);
  EXPECT_EQ(b.tile(2)->m_tick, 1270);
  EXPECT_EQ(b.tile(4)->m_tick, 1350);
  EXPECT_EQ(b.nextRevealTick(), 1430u);
  // With restart the chain starts from now.
  EXPECT_EQ(b.revealLetter(u'B', 1), 1);
  EXPECT_EQ(b.tile(0)->m_tick, 1080);
  // A letter not on the board changes nothing but the next tick.
  EXPECT_EQ(b.revealLetter(u'Z', 1), 0);
  EXPECT_EQ(b.lettersLeft(), 0);
}

TEST_F(Board, LitTilesTurnOverThirtyTicksApartThenTheBoardIsIdle) {
  CAppGameBoard b(&app);
  b.setPuzzle(u"BANANA");
  b.finishReveals();
  SetNow(1000);
  ASSERT_EQ(b.revealLetter(u'A', 0), 3);
  Frame(b, 29);  // 1029
  EXPECT_EQ(States(b), "121212");
  Frame(b, 1);  // 1030: the first lights
  EXPECT_EQ(States(b), "131212");
  Frame(b, 80);  // 1110
  EXPECT_EQ(States(b), "131312");
  // 1190: the last lights; no tile waits any more, so in the same frame the lit tiles are
  // given their turning ticks from 1220.
  Frame(b, 80);
  EXPECT_EQ(b.state(), APP_BOARD_TURNING);
  EXPECT_EQ(States(b), "141414");
  EXPECT_EQ(b.tile(1)->m_tick, 1220);
  EXPECT_EQ(b.tile(3)->m_tick, 1250);
  EXPECT_EQ(b.tile(5)->m_tick, 1280);
  Frame(b, 30);  // 1220
  EXPECT_EQ(States(b), "151414");
  Frame(b, 60);  // 1280
  EXPECT_EQ(States(b), "151515");
  EXPECT_EQ(b.state(), APP_BOARD_IDLE);
  EXPECT_EQ(b.percentRevealed(), 50);
}

// The voices of the effect device that are playing the lighting sound, by their pan.
int LightingVoices() {
  AuMultichannelAudioDevice* device = QVGetMultichannelDevice();
  if (!device || !device->getMixer()) return -1;
  int playing = 0;
  for (int i = 0; i < 4; ++i) {
    AuMixerVoice* v = device->getMixer()->voice(i);
    if (v->isPlaying() && v->pan == 8) ++playing;
  }
  return playing;
}

TEST_F(Board, EachTileLightsWithTheRevealSound) {
  CAppGameBoard b(&app);
  Puzzle(b, u"BANANA");
  ASSERT_EQ(LightingVoices(), 0) << "the effect device is there and quiet";
  SetNow(2000);
  ASSERT_EQ(b.revealLetter(u'A', 0), 3);
  Frame(b, 29);
  EXPECT_EQ(LightingVoices(), 0) << "nothing before the first lighting tick";
  Frame(b, 1);
  EXPECT_EQ(LightingVoices(), 1);
  Frame(b, 80);
  EXPECT_EQ(LightingVoices(), 2) << "the second tile's sound starts beside the first";
}

TEST_F(Board, CallingALetterTwiceCountsAgainAndLeavesShownTiles) {
  CAppGameBoard b(&app);
  Puzzle(b, u"BANANA");
  ASSERT_EQ(b.revealLetter(u'N', 0), 2);
  Settle(b);
  EXPECT_EQ(States(b), "115151");
  EXPECT_EQ(b.lettersLeft(), 4);
  EXPECT_EQ(b.revealLetter(u'N', 0), 2);
  EXPECT_EQ(b.lettersLeft(), 2);
  EXPECT_EQ(States(b), "115151") << "shown tiles stay shown";
  // Letters left never falls below 0.
  EXPECT_EQ(b.revealLetter(u'N', 0), 2);
  EXPECT_EQ(b.revealLetter(u'N', 0), 2);
  EXPECT_EQ(b.lettersLeft(), 0);
}

TEST_F(Board, RevealLettersLightsEveryMatchInCellOrder) {
  CAppGameBoard b(&app);
  Puzzle(b, u"CAT NEST");
  SetNow(2000);
  // RSTLNE: T, N, E, S, T in cell order, each 80 ticks after the previous match.
  EXPECT_EQ(b.revealLetters(u"RSTLNE"), 5);
  EXPECT_EQ(States(b), "1122222");
  EXPECT_EQ(b.tile(2)->m_tick, 2030);
  EXPECT_EQ(b.tile(3)->m_tick, 2110);
  EXPECT_EQ(b.tile(4)->m_tick, 2190);
  EXPECT_EQ(b.tile(5)->m_tick, 2270);
  EXPECT_EQ(b.tile(6)->m_tick, 2350);
  EXPECT_EQ(b.nextRevealTick(), 2430u);
  EXPECT_EQ(b.lettersLeft(), 2);
  EXPECT_EQ(b.revealLetters(u"XYZ"), 0);
  EXPECT_EQ(b.revealLetters(nullptr), 0);
}

// Scripted draws for the automatic reveal.
struct Draws {
  std::vector<uint32_t> values;
  size_t next = 0;
  static uint32_t Next(void* user) {
    auto* d = static_cast<Draws*>(user);
    const uint32_t v = d->values[d->next % d->values.size()];
    ++d->next;
    return v;
  }
};

TEST_F(Board, AutoRevealLightsOneHiddenTileAtATimeWithBoundedDraws) {
  CAppGameBoard b(&app);
  Puzzle(b, u"C-AT");
  b.m_autoReveal = 1;
  // Draw 1 lands on the shown '-', so the next draw (2, the A) is taken.
  Draws d{{1, 2}};
  QVSetRandomSource(&Draws::Next, &d);
  SetNow(3000);
  b.update();
  EXPECT_EQ(b.state(), APP_BOARD_LIGHTING);
  EXPECT_EQ(States(b), "1521");
  EXPECT_EQ(b.tile(2)->m_tick, 3080);
  EXPECT_EQ(b.lettersLeft(), 2);
  Settle(b);
  EXPECT_EQ(States(b), "1551");
  // A generator stuck on shown tiles: the first hidden tile is taken after a bounded number.
  Draws stuck{{1}};
  QVSetRandomSource(&Draws::Next, &stuck);
  b.update();
  EXPECT_EQ(States(b), "2551");
  EXPECT_LE(stuck.next, 100u);
  Settle(b);
  b.update();
  Settle(b);
  EXPECT_TRUE(b.isSolved());
  b.update();
  EXPECT_EQ(b.state(), APP_BOARD_IDLE) << "a solved board reveals nothing more";
}

// ---------------------------------------------------------------------------------------------
// Solving.

TEST_F(Board, SolveCursorTypesBacksUpAndCancels) {
  CAppGameBoard b(&app);
  Puzzle(b, u"C-AT");
  ASSERT_EQ(b.revealLetter(u'A', 0), 1);
  Settle(b);
  ASSERT_EQ(States(b), "1551");
  b.beginSolve();
  EXPECT_EQ(b.state(), APP_BOARD_SOLVING);
  EXPECT_EQ(b.cursor(), 0);
  EXPECT_EQ(States(b), "6551");
  EXPECT_FALSE(b.solveBackspace()) << "nothing before tile 0";
  EXPECT_EQ(States(b), "6551");
  EXPECT_TRUE(b.enterSolveLetter(u'K'));
  EXPECT_EQ(b.cursor(), 3);
  EXPECT_EQ(States(b), "7556");
  EXPECT_EQ(b.tile(0)->m_typedLetter, u'K');
  // Back to the C: the T is clear again, the C takes the cursor and keeps its letter until
  // one is typed; no typed tile remains before it.
  EXPECT_TRUE(b.solveBackspace());
  EXPECT_EQ(b.cursor(), 0);
  EXPECT_EQ(States(b), "6551");
  EXPECT_EQ(b.tile(3)->m_typedLetter, u' ');
  EXPECT_TRUE(b.enterSolveLetter(u'C'));
  EXPECT_FALSE(b.enterSolveLetter(u'T')) << "the last hidden tile is filled";
  EXPECT_EQ(b.cursor(), 3);
  EXPECT_EQ(States(b), "7557");
  EXPECT_TRUE(b.isSolved());
  EXPECT_EQ(b.percentRevealed(), 100);
  // A wrong letter does not count as shown.
  EXPECT_FALSE(b.enterSolveLetter(u'X'));
  EXPECT_FALSE(b.isSolved());
  EXPECT_EQ(b.percentRevealed(), 75);
  b.cancelSolve();
  EXPECT_EQ(b.state(), APP_BOARD_IDLE);
  EXPECT_EQ(States(b), "1551");
  EXPECT_EQ(b.tile(0)->m_typedLetter, u' ');
  EXPECT_EQ(b.tile(3)->m_typedLetter, u' ');
  EXPECT_EQ(b.tile(1)->m_typedLetter, u'-') << "a punctuation tile keeps itself";
}

TEST_F(Board, BackspaceWithShownTilesBeforeTheFirstHiddenOneStays) {
  CAppGameBoard b(&app);
  Puzzle(b, u"ABC");
  ASSERT_EQ(b.revealLetter(u'A', 0), 1);
  Settle(b);
  b.beginSolve();
  EXPECT_EQ(b.cursor(), 1);
  EXPECT_TRUE(b.enterSolveLetter(u'B'));
  EXPECT_EQ(b.cursor(), 2);
  EXPECT_TRUE(b.solveBackspace());
  EXPECT_EQ(b.cursor(), 1);
  EXPECT_EQ(States(b), "561");
  // From the first hidden tile no typed tile lies behind: the cursor stays.
  EXPECT_TRUE(b.solveBackspace());
  EXPECT_EQ(b.cursor(), 1);
  EXPECT_EQ(States(b), "561");
}

TEST_F(Board, SolvingABoardWithNothingHiddenTypesNothing) {
  for (const char16_t* layout : {u"CAT", u"", u"!-!"}) {
    CAppGameBoard b(&app);
    Puzzle(b, layout);
    b.finishReveals();
    (void)b.revealLetters(u"CAT");
    b.finishReveals();
    const std::string before = States(b);
    b.beginSolve();
    EXPECT_LE(b.cursor(), b.tileCount() ? b.tileCount() - 1 : 0);
    EXPECT_FALSE(b.enterSolveLetter(u'Q'));
    EXPECT_FALSE(b.enterSolveLetter(u'Q'));
    EXPECT_EQ(States(b), before);
    EXPECT_TRUE(b.isSolved());
  }
}

TEST_F(Board, OneHiddenTileTakesOneLetterAndTypeSolutionShowsAll) {
  CAppGameBoard b(&app);
  Puzzle(b, u"TV");
  ASSERT_EQ(b.revealLetter(u'T', 0), 1);
  Settle(b);
  b.beginSolve();
  EXPECT_EQ(b.cursor(), 1);
  EXPECT_FALSE(b.enterSolveLetter(u'V'));
  EXPECT_TRUE(b.isSolved());
  b.cancelSolve();
  EXPECT_FALSE(b.isSolved());
  b.typeSolution();
  EXPECT_EQ(States(b), "77");
  EXPECT_TRUE(b.isSolved());
  EXPECT_EQ(b.tile(0)->m_typedLetter, u'T');
}

// ---------------------------------------------------------------------------------------------
// The saved block.

void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, uint16_t(x >> 16));
  Put16(v, uint16_t(x));
}

// The saved "CAT" board, its A called and shown, the T in solve mode typed 'X', written out
// field by field: u32 state, u8 count, cursor, auto reveal, letters, letters left, 53 units
// of layout, then per tile u32 state, u16 x, y, letter, typed letter, u8 reserved,
// punctuation.
std::vector<uint8_t> CatFixture() {
  std::vector<uint8_t> v;
  Put32(v, 4);
  v.insert(v.end(), {3, 2, 1, 3, 2});
  const char16_t* layout = u"CAT";
  for (int i = 0; i < 53; ++i) Put16(v, i < 3 ? uint16_t(layout[i]) : 0);
  const struct {
    uint32_t state;
    uint16_t x, letter, typed;
  } tiles[] = {{1, 32, 'C', ' '}, {5, 47, 'A', ' '}, {7, 62, 'T', 'X'}};
  for (const auto& t : tiles) {
    Put32(v, t.state);
    Put16(v, t.x);
    Put16(v, 44);
    Put16(v, t.letter);
    Put16(v, t.typed);
    v.push_back(0);
    v.push_back(0);
  }
  return v;
}

TEST_F(Board, SavedBlockIsByteExact) {
  CAppGameBoard b(&app);
  Puzzle(b, u"CAT");
  ASSERT_EQ(b.revealLetter(u'A', 0), 1);
  Settle(b);
  b.m_autoReveal = 1;
  b.beginSolve();
  ASSERT_TRUE(b.enterSolveLetter(u'K'));
  ASSERT_FALSE(b.enterSolveLetter(u'X'));
  b.tile(0)->setCursor(false);  // the C cleared again, the cursor left on the T
  const std::vector<uint8_t> bytes = Saved(b);
  EXPECT_EQ(bytes.size(), APP_BOARD_SAVED_HEAD + 3 * APP_TILE_SAVED_SIZE);
  EXPECT_EQ(bytes, CatFixture());
}

TEST_F(Board, RestoreReplacesTheTilesAndPlacesThemByTheCurrentTable) {
  // A table of another mode: columns 20 apart from x 22, rows 24 apart from y 17.
  QVFLayoutTable other = *AppLayoutTable(68);
  other.entries[170] = 24;
  other.entries[171] = 20;
  other.entries[172] = 18;
  other.entries[173] = 14;
  other.entries[174] = 22;
  other.entries[175] = 17;

  CAppGameBoard b(&app);
  Puzzle(b, u"BANANA");
  ASSERT_EQ(b.revealLetter(u'N', 0), 2);  // restored while waiting to light
  const std::vector<uint8_t> bytes = Saved(b);

  g_layoutTable = &other;
  CAppGameBoard fresh(&app);
  Puzzle(fresh, u"TV");
  uint16_t used = 0;
  ASSERT_EQ(Load(fresh, bytes, &used), 0);
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(fresh.tileCount(), 6);
  EXPECT_EQ(fresh.state(), APP_BOARD_LIGHTING);
  EXPECT_EQ(std::u16string(fresh.layout()), u"BANANA");
  EXPECT_EQ(States(fresh), "112121");
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(fresh.tile(i)->m_x, 22 + int(i + 1) * 20) << i;
    EXPECT_EQ(fresh.tile(i)->m_y, 17) << i;
    EXPECT_EQ(fresh.tile(i)->m_tick, 0) << i;
  }
  // Ticks are not saved: the waiting tiles light at the first frame and start turning.
  Frame(fresh, 10);
  EXPECT_EQ(States(fresh), "114141");
  Settle(fresh);
  EXPECT_EQ(States(fresh), "115151");
  // Written again under the other table, only the positions differ from the first block.
  g_layoutTable = AppLayoutTable(68);
  fresh.layoutTiles();
  fresh.finishReveals();
  b.finishReveals();
  EXPECT_EQ(Saved(fresh), Saved(b));
}

TEST_F(Board, DamagedBlocksAnswerAStatusAndChangeNothing) {
  CAppGameBoard source(&app);
  Puzzle(source, u"C-3PO!");
  ASSERT_EQ(source.revealLetter(u'O', 0), 1);
  const std::vector<uint8_t> good = Saved(source);
  ASSERT_EQ(good.size(), APP_BOARD_SAVED_HEAD + 6 * APP_TILE_SAVED_SIZE);

  CAppGameBoard target(&app);
  Puzzle(target, u"TV");
  const std::vector<uint8_t> before = Saved(target);
  // Every cut short of the whole block.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
    EXPECT_LT(Load(target, cut), 0) << "cut at " << n;
    ASSERT_EQ(Saved(target), before) << "cut at " << n;
  }
  // Values out of range.
  const struct {
    const char* name;
    size_t offset;
    std::vector<uint8_t> value;
  } bad[] = {
      {"tile count 53", 4, {53}},
      {"tile count 255", 4, {255}},
      {"board state 5", 0, {0, 0, 0, 5}},
      {"first tile state 8", APP_BOARD_SAVED_HEAD, {0, 0, 0, 8}},
      {"last tile state 0x100", APP_BOARD_SAVED_HEAD + 5 * 14, {0, 0, 1, 0}},
      {"punctuation flag 2", APP_BOARD_SAVED_HEAD + 13, {2}},
  };
  for (const auto& c : bad) {
    std::vector<uint8_t> v = good;
    std::copy(c.value.begin(), c.value.end(), v.begin() + long(c.offset));
    EXPECT_EQ(Load(target, v), QVSTATUS_BADSTATE) << c.name;
    ASSERT_EQ(Saved(target), before) << c.name;
  }
  // A count larger than the tiles present is a short block.
  std::vector<uint8_t> more = good;
  more[4] = 7;
  EXPECT_EQ(Load(target, more), QVSTATUS_NODATA);
  EXPECT_EQ(Saved(target), before);
  QVByteReader probe(good.data(), good.size());
  EXPECT_EQ(CAppGameBoard::checkSaved(probe), 0);
  EXPECT_EQ(probe.pos(), good.size());
}

TEST_F(Board, RestoreClampsTheCursorAndTerminatesTheLayout) {
  std::vector<uint8_t> v = CatFixture();
  v[5] = 200;  // cursor
  for (int i = 0; i < 53; ++i) {
    v[9 + 2 * size_t(i)] = 0;
    v[10 + 2 * size_t(i)] = 'Q';  // no terminator, and more cells than tiles
  }
  CAppGameBoard b(&app);
  ASSERT_EQ(Load(b, v), 0);
  EXPECT_EQ(b.cursor(), 2);
  EXPECT_EQ(b.layout()[52], 0);
  EXPECT_EQ(std::u16string(b.layout()).size(), 52u);
  ASSERT_EQ(b.tileCount(), 3);
  // Only the three tiles are placed, on the first three cells.
  EXPECT_EQ(b.tile(2)->m_x, 62);
  // Solving over the restored block stays on the board's tiles.
  b.beginSolve();
  EXPECT_EQ(b.cursor(), 0);
  EXPECT_FALSE(b.enterSolveLetter(u'C')) << "the C was the only hidden tile";
  EXPECT_EQ(b.cursor(), 2);
}

TEST_F(Board, FuzzSeedsAreBlocksTheBoardWrites) {
  // The game_board fuzz target's seeds: a fresh board, one lighting, one solving, a full one.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks;
  {
    CAppGameBoard b(&app);
    b.setPuzzle(u"C-3PO!");
    blocks.push_back({"appearing", Saved(b)});
    Settle(b);
    ASSERT_EQ(b.revealLetter(u'O', 0), 1);
    blocks.push_back({"lighting", Saved(b)});
  }
  blocks.push_back({"solving", CatFixture()});
  {
    CAppGameBoard b(&app);
    Puzzle(b, std::u16string(52, u'E'));
    blocks.push_back({"full", Saved(b)});
  }
  std::string text =
      "# Seeds of the game_board target: each line is a file name and its bytes in hex, a saved\n"
      "# board as tests/game/app_game_board_test.cpp writes it. fz_seeds writes them into the\n"
      "# corpus at build time.\n";
  for (const auto& [name, bytes] : blocks) {
    text += name + " ";
    for (uint8_t v : bytes) {
      static const char kHex[] = "0123456789abcdef";
      text += kHex[v >> 4];
      text += kHex[v & 15];
    }
    text += "\n";
  }
  const std::string path = std::string(VZ_SOURCE_DIR) + "/fuzz/seeds/game_board.hex";
  if (std::getenv("VZ_UPDATE_GOLDEN")) { std::ofstream(path, std::ios::binary) << text; }
  std::ifstream in(path, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, text) << "write it again with VZ_UPDATE_GOLDEN=1";
}

// ---------------------------------------------------------------------------------------------
// The picture.

// The back buffer's pixel.
uint16_t Px(int x, int y) { return g_screenPlane.colour[y * g_screenPlane.stride + x]; }

TEST_F(Board, OnlyTilesMarkedDirtyDrawAgain) {
  CAppGameBoard b(&app);
  Puzzle(b, u"CAT");
  CQVFGraphics& g = *app.graphics();
  auto paint = [&] {
    g.drawToScreen();
    g.fillRect(0, 0, 240, 320, 0, 255, kBackground);
    // As the form handler does before a form draws: no overlay covers the board.
    (void)g.computeUncoveredMasks();
    b.draw();
    g.flush();
    g.resetUpdateRegion();
  };
  g.requestFullRedraw();
  paint();
  EXPECT_EQ(Px(33, 45), 0xFFFF);
  EXPECT_EQ(Px(48, 45), 0xFFFF);
  // Nothing changed: no tile draws over the background painted since.
  paint();
  EXPECT_EQ(Px(33, 45), kBackground);
  // The cursor marks its own tile only.
  g.requestFullRedraw();
  paint();
  b.beginSolve();
  paint();
  EXPECT_EQ(Px(33, 50), 0xFFFF) << "the cursor tile drew again";
  // The region is kept in cells, so the A beside it may draw too; the T two cells on does not.
  EXPECT_EQ(Px(64, 50), kBackground) << "a tile away from it did not";
}

TEST_F(Board, GoldenPictureOfABoardFromSyntheticLetters) {
  // Row 0: shown, typed, hidden, cursor and punctuation tiles; row 1: lit tiles.
  std::u16string layout =
      u"SPIN-WHEEL! "
      u"  BUY A VOWEL ";
  layout.resize(52, u' ');
  layout.replace(26, 6, u"3 DOTS");
  CAppGameBoard b(&app);
  Puzzle(b, layout);
  ASSERT_EQ(b.revealLetter(u'E', 0), 3);
  Settle(b);
  SetNow(QVGetTicks() + 100);
  ASSERT_EQ(b.revealLetter(u'O', 0), 2);
  Frame(b, 30);
  Frame(b, 80);  // both O tiles lit
  b.beginSolve();
  ASSERT_TRUE(b.enterSolveLetter(u'S'));
  ASSERT_TRUE(b.enterSolveLetter(u'Q'));  // a wrong letter is drawn as typed
  CQVFGraphics& g = *app.graphics();
  g.drawToScreen();
  g.requestFullRedraw();
  g.fillRect(0, 0, 240, 320, 0, 255, kBackground);
  b.draw();
  g.flush();
  g.presentDirty();
  g.resetUpdateRegion();

  std::vector<uint16_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(QVHeadlessFramebuffer(&shown, &w, &h));
  ASSERT_EQ(w, 240);
  ASSERT_EQ(h, 320);
  auto at = [&](int x, int y) { return shown[size_t(y) * size_t(w) + size_t(x)]; };
  // Pixels worked out by hand. The S (cell 0) typed at (32, 44): white with its letter 6 wide
  // at x + 2, y + 2 (13 - 9 = 4, halved), its left column a stroke.
  EXPECT_EQ(at(32, 44), 0xFFFF);
  EXPECT_EQ(at(34, 46), kLetterColour);
  EXPECT_EQ(at(34, 54), kLetterColour);
  EXPECT_EQ(at(34, 55), 0xFFFF);
  // The cursor on the I (cell 2, x 62): a green frame in (0, 200, 0) at alpha 200 over white.
  const uint16_t frame = at(62, 44);
  EXPECT_NE(frame, 0xFFFF);
  EXPECT_EQ(frame, at(71, 56));
  EXPECT_EQ(at(64, 50), 0xFFFF) << "nothing inside the cursor's frame";
  // The O tiles (cell 21: row 1, column 9; cell 29: row 2, column 3) are lit.
  EXPECT_EQ(at(17 + 9 * 15 + 3, 62 + 5), kLitColour);
  EXPECT_EQ(at(17 + 3 * 15 + 9, 80 + 12), kLitColour);
  // Empty cells (cell 11: row 0, column 12) show what lies beneath.
  EXPECT_EQ(at(17 + 12 * 15 + 3, 44 + 3), kBackground);
  EXPECT_EQ(at(5, 5), kBackground);

  vzpack::RgbaImage actual(w, h);
  for (int i = 0; i < w * h; ++i) vzpack::FromRgb565(shown[size_t(i)], actual.at(i % w, i / w));
  const std::string goldenPath = std::string(VZ_SOURCE_DIR) + "/tests/game/golden/board.png";
  const std::string outPath = std::string(VZ_BINARY_DIR) + "/tests/board.actual.png";
  std::string err;
  if (std::getenv("VZ_UPDATE_GOLDEN")) { ASSERT_TRUE(vzpack::WritePng(goldenPath, actual, &err)) << err; }
  vzpack::RgbaImage golden;
  if (!vzpack::ReadPng(goldenPath, &golden, &err)) {
    (void)vzpack::WritePng(outPath, actual, &err);
    FAIL() << "no golden picture at " << goldenPath << "; this run's picture is " << outPath;
  }
  ASSERT_EQ(golden.width, w);
  ASSERT_EQ(golden.height, h);
  // Everything is drawn from blobs and fills: every pixel must match.
  int misses = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        if (actual.at(x, y)[c] != golden.at(x, y)[c]) ++misses;
  if (misses) (void)vzpack::WritePng(outPath, actual, &err);
  EXPECT_EQ(misses, 0) << "this run's picture is " << outPath;
}

}  // namespace
