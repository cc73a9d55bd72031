// A game saved in one screen mode and resumed in another: the first run plays a new profile's
// game in the 240x320 mode until the board is partly revealed and leaves it with Escape; the
// next run starts in another mode's window and finds the same game there, its tiles laid out
// by the new mode's table, the letters, the money and the turn as they were, and the game
// plays on into its next round.
#include "tests/game/program_journey.h"
#include "tests/game/program_script.h"

namespace {

using namespace vzjourney;

constexpr int kSavedIn = 68;

const QVFLayoutTable& Table(int mode) {
  static const QVFLayoutTable kNone = {};
  const QVFLayoutTable* t = AppLayoutTable(uint16_t(mode));
  return t ? *t : kNone;
}

// Where a tile of the board stands in a mode: entry 174 plus its column times entry 171
// across, entry 175 plus its row times entry 170 down.
struct Cell {
  int column = 0, row = 0;
};
bool CellOf(const TileSeen& t, int mode, Cell* out) {
  const auto& e = Table(mode).entries;
  const int dx = t.x - e[APP_LAYOUT_TILE_X], dy = t.y - e[APP_LAYOUT_TILE_Y];
  const int cw = e[APP_LAYOUT_TILE_COLUMN_STEP], rh = e[APP_LAYOUT_TILE_ROW_STEP];
  if (cw <= 0 || rh <= 0 || dx < 0 || dy < 0 || dx % cw || dy % rh) return false;
  *out = {dx / cw, dy / rh};
  return out->column < 14 && out->row < 4;
}
TileSeen PlaceIn(const Cell& c, int mode) {
  const auto& e = Table(mode).entries;
  TileSeen t;
  t.x = int16_t(e[APP_LAYOUT_TILE_X] + c.column * e[APP_LAYOUT_TILE_COLUMN_STEP]);
  t.y = int16_t(e[APP_LAYOUT_TILE_Y] + c.row * e[APP_LAYOUT_TILE_ROW_STEP]);
  return t;
}

class ModeRestore : public JourneyFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ModeRestore, AGameSavedInOneModePlaysOnInAnotherWithItsBoardLaidOutAgain) {
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  const int mode = GetParam();
  Driver driver;
  GameSnapshot saved;
  Journey first;
  first.steps = {
      {"the title, the way into a game scripted",
       TopIs(APP_FORM_TITLE),
       [](CAppApplication&) {
         std::string err;
         EXPECT_TRUE(QVHeadlessLoadScript(vzgame::IntoAGame(QVHeadlessNow(), kSavedIn), &err)) << err;
       },
       {2185}},
      {"the game", TopIs(APPFORM_GAME), nullptr, {2185}},
      {"the board partly revealed on the user's turn",
       [&driver](CAppApplication& app) {
         SteeredGameForm* g = Game(app);
         if (!g) return false;
         const uint8_t shown = g->board()->percentRevealed();
         if (UsersQuietTurn(app, *g) && shown > 0 && shown < 100) return true;
         driver.frame(g);
         return false;
       },
       [&saved](CAppApplication& app) {
         saved = Snapshot(*Game(app));
         Queue("key 27");
       }},
  };
  Run(first, "the run in mode 68", kSavedIn);
  ASSERT_EQ(SavedTypes("VantaroVantaro-Save"), (std::vector<std::string>{"frmuser", "frmgame"}));
  ASSERT_FALSE(saved.tiles.empty());
  std::vector<Cell> cells(saved.tiles.size());
  for (size_t i = 0; i < saved.tiles.size(); ++i)
    ASSERT_TRUE(CellOf(saved.tiles[i], kSavedIn, &cells[i]))
        << "tile " << i << " at " << saved.tiles[i].x << "," << saved.tiles[i].y
        << " is on no cell of mode 68";

  const QVFLayoutTable& to = Table(mode);
  const int width = to.entries[QVF_LAYOUT_DESIGN_WIDTH], height = to.entries[QVF_LAYOUT_DESIGN_HEIGHT];
  Journey second;
  second.steps = {
      {"the game resumed in mode " + std::to_string(mode), TopIs(APPFORM_GAME),
       [&](CAppApplication& app) {
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
         const SteeredGameForm* g = Game(app);
         ASSERT_NE(g, nullptr);
         const GameSnapshot now = Snapshot(*g);
         ExpectSameGame(saved, now);
         ASSERT_EQ(now.tiles.size(), saved.tiles.size());
         for (size_t i = 0; i < now.tiles.size(); ++i) {
           const TileSeen want = PlaceIn(cells[i], mode);
           EXPECT_EQ(now.tiles[i].x, want.x) << "tile " << i << " in column " << cells[i].column;
           EXPECT_EQ(now.tiles[i].y, want.y) << "tile " << i << " in row " << cells[i].row;
           const QVRect r = g->board()->tile(uint32_t(i))->rect();
           EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= width && r.y + r.h <= height)
               << "tile " << i << " off the screen";
         }
       }},
      {"the game played on into its next round",
       [&driver, &saved](CAppApplication& app) {
         SteeredGameForm* g = Game(app);
         if (!g) return false;
         if (g->roundNumber() > saved.roundNumber && g->state() != APPSTATE_BANNER && !g->openMessageBox() &&
             TopId(app) == APPFORM_GAME)
           return true;
         driver.frame(g);
         return false;
       },
       [](CAppApplication&) { Queue("key 27"); }},
  };
  Run(second, "the run in mode " + std::to_string(mode), mode);
  EXPECT_EQ(SavedTypes("VantaroVantaro-Save"), (std::vector<std::string>{"frmuser", "frmgame"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeRestore, ::testing::Values(91, 67),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "From68To" + std::to_string(info.param);
                         });

}  // namespace
