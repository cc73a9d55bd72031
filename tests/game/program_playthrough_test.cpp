// The whole game played through its forms in each screen mode, in this process on the
// headless backend (tests/game/program_journey.h): from an empty save folder the title, a new
// user with a typed name and an avatar drawn in the editor, a game against two computer
// contestants through every kind of round, the results and the statistics, the sound
// settings kept over a restart, Escape in mid-game and the next run resuming and finishing
// that game, a pack's download and the game of the day's. Every mode also takes the short way:
// the title, a new user, the scripted way into a game, its first turns, Escape, and the next
// run resuming that game.
#include "tests/game/program_journey.h"
#include "tests/game/program_script.h"

namespace {

using namespace vzjourney;

// Parameterized over the screen mode number, which the tests read with GetParam() and hand to Run,
// so one test body covers each listed mode. The two suites below derive from it only to be
// instantiated with different mode lists while sharing NewUser.
class Playthrough : public JourneyFixture, public ::testing::WithParamInterface<int> {
 protected:
  // From the title to the user list, a new user of that name typed and made current, and
  // back to the title.
  std::vector<Step> NewUser(const std::string& name) {
    // Widens the name one char at a time into UTF-16 units for comparison with the gadget text and
    // the current user's name. This is right for plain ASCII such as "Ann" (three units); a
    // multi-byte character would become several wrong units and the waits below would never match.
    const std::u16string wide(name.begin(), name.end());
    // The returned steps run only after NewUser has returned, so the lambdas hold copies of name
    // and wide; a reference to either would dangle. Only the fixture is captured by pointer, and
    // it outlives the run.
    return {
        {"the title", TopIs(APP_FORM_TITLE),
         [](CAppApplication& app) {
           EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE}));
           // The title has no way to the user list; it opens as after a user error.
           ASSERT_EQ(app.formHandler()->openForm(APP_FORM_SELECT_USER, new CAppSelectUserForm(), 0), 0);
         }},
        {"the user list", TopIs(APP_FORM_SELECT_USER), [](CAppApplication& app) { TapGadget(app, 1207); }},
        {"the new user's name", TopIs(APP_FORM_CREATE_USER),
         [name](CAppApplication&) { Queue("text " + name); }},
        {"the name typed",
         [wide](CAppApplication& app) {
           // Waits for the complete text, not just for the form: while only "An" of "Ann" has
           // arrived the step stays unfinished, so gadget 1206 can't be tapped on a half-typed
           // name. The form id is tested first, so gadget 1210 is only asked of the form that is
           // meant.
           return TopId(app) == APP_FORM_CREATE_USER && std::u16string(Top(app)->getGadgetText(1210)) == wide;
         },
         [](CAppApplication& app) { TapGadget(app, 1206); }},
        {"back at the user list with the new user",
         [wide](CAppApplication& app) {
           // The list was already on screen before the name form, so its id alone doesn't prove
           // the new user was made. Requiring the current user's name as well holds the journey
           // until the switch has taken place.
           return TopId(app) == APP_FORM_SELECT_USER && CurrentUserName(app) == wide;
         },
         [this, name](CAppApplication& app) {
           // The new user's own database must exist as soon as the list is back, before any game
           // or Escape. Its name is the typed name followed by a fixed ending, for example
           // "AnnVantaro-Save.pdb".
           EXPECT_TRUE(SaveFolder().count(name + "Vantaro-Save.pdb"));
           TapGadget(app, 1202);
         }},
    };
  }
};

// The whole journey.
class WholeGame : public Playthrough {};
// The short way in every mode.
class ShortWay : public Playthrough {};

}  // namespace

// Two runs over one save folder: the first ends with Escape in the mystery round, the second must
// pick the game up there and finish it. The driver is shared by both runs, so what it has seen
// adds up across the restart and is checked in two parts, after each run for the rounds that run
// reaches.
TEST_P(WholeGame, ANewUserPlaysAWholeGameAcrossARestart) {
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  // The exact comparison of the folder's contents further down relies on this: a file left from
  // elsewhere would make it fail.
  EXPECT_TRUE(SaveFolder().empty());
  Driver driver;
  Journey first;
  first.steps = NewUser("Ann");
  first.steps = Then(first.steps, FirstPlay());
  first.steps = Then(first.steps, {
                                      {"the choice of game", TopIs(CAppFullScreenAlertForm::kGameChoiceForm),
                                       [](CAppApplication& app) { TapGadget(app, 1261); }},
                                      {"the opponents", TopIs(CAppFullScreenAlertForm::kOpponentsForm),
                                       [](CAppApplication& app) { TapGadget(app, 1271); }},
                                      {"the game", TopIs(APPFORM_GAME),
                                       [](CAppApplication& app) {
                                         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
                                       }},
                                      {"the game played into the mystery round",
                                       [&driver](CAppApplication& app) {
                                         // This condition also plays the game. Each time it is
                                         // asked and the goal is not reached, it lets the driver
                                         // act once and answers false, so the game moves on until
                                         // the goal holds. The game is looked up anew on each call
                                         // and may be null, which simply means waiting.
                                         SteeredGameForm* g = Game(app);
                                         if (!g) return false;
                                         // Besides the round type, the stop needs seat 0 in the
                                         // action state, no message box and the game form on top.
                                         // Stopping on the round type alone could send Escape into
                                         // a banner, another seat's turn or an open box, where the
                                         // key may not reach the game form.
                                         if (g->roundType() == APPROUND_MYSTERY && g->currentSeat() == 0 &&
                                             g->state() == APPSTATE_ACTION && !g->openMessageBox() &&
                                             TopId(app) == APPFORM_GAME)
                                           return true;
                                         driver.frame(g);
                                         return false;
                                       },
                                       [](CAppApplication&) { Queue("key 27"); }},
                                  });
  Run(first, "first run", GetParam());
  SCOPED_TRACE("the game went through" + driver.seen.trail);
  // These must have happened before the Escape. The mystery wedge, the bonus round and the right
  // solve are left until after the second run, since the first stops as soon as seat 0 can act in
  // the mystery round. On a failure the trace above prints the driver's path.
  EXPECT_TRUE(driver.seen.rounds.count(APPROUND_TOSSUP));
  EXPECT_TRUE(driver.seen.rounds.count(APPROUND_REGULAR));
  EXPECT_TRUE(driver.seen.jackpotWedge);
  EXPECT_TRUE(driver.seen.wrongSolve);
  // Escape saved the user with the game, and the preferences.
  // (The lock file stays; the puzzle databases were seeded from the starter at the first game.)
  const std::set<std::string> kept = {
      "AnnVantaro-Save.pdb", "VantaroVantaro-Save.pdb", "Vantaro Zelvo-Settings.pdb",
      "Vantaro_Zelvo.lock",  "xMqJ-GOTD.pdb",           "xMqJ-Puzzles.pdb"};
  // Compares whole sets, so an unexpected extra file fails just as a missing one does. Both Ann's
  // database and the default user's belong to it.
  EXPECT_EQ(SaveFolder(), kept);
  EXPECT_EQ(SavedTypes("AnnVantaro-Save"), (std::vector<std::string>{"frmuser", "frmgame"}));

  // The next run starts in that game and plays it to its end; the results lead to the title,
  // and the title to the statistics.
  Journey second;
  second.steps = {
      {"the game resumed", TopIs(APPFORM_GAME),
       [](CAppApplication& app) {
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
         EXPECT_EQ(CurrentUserName(app), u"Ann");
         // An ASSERT inside a step returns from that lambda only, not from the test. Here it keeps
         // the next line from dereferencing a null game.
         ASSERT_NE(Game(app), nullptr);
         EXPECT_EQ(Game(app)->roundType(), uint32_t(APPROUND_MYSTERY)) << "the game as it was left";
       }},
      {"the game played to its end",
       [&driver](CAppApplication& app) {
         SteeredGameForm* g = Game(app);
         if (!g) return false;
         // Both parts are needed: the game must report that it is over and the results form must
         // already be on top, because the soft key tapped next is meant for that form. Until then
         // the driver keeps playing.
         if (g->gameOverDone() && TopId(app) == CAppGameOverForm::kFormId) return true;
         driver.frame(g);
         return false;
       },
       [](CAppApplication& app) { TapLeftSoftKey(app); }},
      {"the last game's statistics", TopIs(CAppFormStats::kFormId),
       [](CAppApplication& app) {
         // The title now stands under the statistics where the game form was, so the finished game
         // is off the stack. The right soft key then has to uncover that title.
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE, CAppFormStats::kFormId}));
         EXPECT_EQ(Top(app)->menuId(), CAppFormStats::kMenuLastGame);
         TapRightSoftKey(app);
       }},
      {"the title after the results", TopIs(APP_FORM_TITLE),
       [](CAppApplication& app) {
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE}));
         TapGadget(app, CAppTitleForm::kButtonStatistics);
       }},
      {"the overall statistics", TopIs(CAppFormStats::kFormId), [](CAppApplication&) { Queue("key 27"); }},
  };
  Run(second, "second run", GetParam());
  EXPECT_EQ(SaveFolder(), kept);
  // The vector keeps order, so this checks the saved forms from the bottom of the stack up. Escape
  // was pressed in the statistics opened from the title, hence those two and no "frmgame".
  EXPECT_EQ(SavedTypes("AnnVantaro-Save"), (std::vector<std::string>{"frmuser", "frmtitle", "frmstats"}))
      << "the forms as they were left, and no game to resume";
  EXPECT_TRUE(driver.seen.mysteryWedge);
  EXPECT_TRUE(driver.seen.rounds.count(APPROUND_BONUS));
  EXPECT_TRUE(driver.seen.rightSolve);
}

// The first run mutes the effects and leaves from the options form; the second must start on that
// same form, still muted, and then goes on to download and open the game of the day.
TEST_P(WholeGame, TheSoundSettingsAreKeptAndTheGameOfTheDayDownloads) {
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  Journey first;
  first.steps = {
      {"the title", TopIs(APP_FORM_TITLE),
       [](CAppApplication& app) {
         EXPECT_FALSE(app.audioManager()->isMasterMuted());
         TapGadget(app, CAppTitleForm::kButtonOptions);
       }},
      {"the options", TopIs(CAppFullScreenAlertForm::kOptionsForm),
       [](CAppApplication& app) { TapGadget(app, 1251); }},
      {"the sound settings", TopIs(CAppSoundSettingsForm::kFormId),
       [](CAppApplication& app) { TapGadget(app, CAppSoundSettingsForm::kEffectsOff); }},
      {"the effects turned off",
       [](CAppApplication& app) {
         // Waits until the audio manager itself reports the mute, so the form isn't closed before
         // the tap has taken effect.
         return TopId(app) == CAppSoundSettingsForm::kFormId && app.audioManager()->isMasterMuted();
       },
       [](CAppApplication& app) { TapGadget(app, 1); }},
      {"back at the options", TopIs(CAppFullScreenAlertForm::kOptionsForm),
       [](CAppApplication&) { Queue("key 27"); }},
  };
  Run(first, "first run", GetParam());
  const std::string settings = dirs.saveDir() + "/Vantaro Zelvo-Settings.pdb";
  EXPECT_TRUE(SaveFolder().count("Vantaro Zelvo-Settings.pdb"));

  // The next run starts with the effects off, and the game of the day downloads and is played.
  Journey second;
  // Then joins the lists in order: close the restored options, go through the first play, then
  // take the download. The options must be closed first, because FirstPlay sets out from the
  // title, as it does after NewUser.
  second.steps = Then(
      {{"the options as they were left, the effects off", TopIs(CAppFullScreenAlertForm::kOptionsForm),
        [](CAppApplication& app) {
          EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE, CAppFullScreenAlertForm::kOptionsForm}));
          EXPECT_TRUE(app.audioManager()->isMasterMuted());
          TapRightSoftKey(app);
        }}},
      Then(FirstPlay(), {
                            {"the choice of game", TopIs(CAppFullScreenAlertForm::kGameChoiceForm),
                             [](CAppApplication& app) { TapGadget(app, 1263); }},
                            {"the game of the day's offer",
                             TopIs(1280),
                             [](CAppApplication& app) { TapLeftSoftKey(app); },
                             {1280}},
                            {"the game of the day's message",
                             TopIs(APP_FORM_GOTD_READY),
                             [this](CAppApplication& app) {
                               EXPECT_EQ(server->builder().idCount(), 1u) << "one request reached the server";
                               const std::string count = Record(dirs.saveDir() + "/xMqJ-GOTD.pdb",
                                                                QV_FOURCC('a', 'P', 'C', 'T'), 0);
                               // Guards the index below: Record may give fewer bytes. The count is
                               // two bytes, high byte first, and the next check reads the low one.
                               ASSERT_EQ(count.size(), 2u);
                               EXPECT_GT(uint8_t(count[1]), 0) << "the game of the day's puzzles stored";
                               TapLeftSoftKey(app);
                             },
                             {APP_FORM_GOTD_READY}},
                            {"the game of the day", TopIs(APPFORM_GAME),
                             [](CAppApplication& app) {
                               EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
                               auto* user =
                                   dynamic_cast<CAppUserForm*>(app.formHandler()->findForm(APP_FORM_USER));
                               // The cast gives null both when no such form is found and when it
                               // is of another class, so this one check covers both cases before
                               // gameMode() is called.
                               ASSERT_NE(user, nullptr);
                               EXPECT_EQ(user->gameMode(), 2u);
                               Queue("key 27");
                             }},
                        }));
  Run(second, "second run", GetParam());
}

// InstallStarter is deliberately absent here: with no starter puzzles, the same two taps that open
// a game in the first test lead to the download offer instead.
TEST_P(WholeGame, AnInstallWithoutTheStarterDownloadsAPackForTheFirstGame) {
  Journey run;
  run.steps =
      Then(FirstPlay(), {
                            {"the choice of game", TopIs(CAppFullScreenAlertForm::kGameChoiceForm),
                             [](CAppApplication& app) { TapGadget(app, 1261); }},
                            {"the opponents", TopIs(CAppFullScreenAlertForm::kOpponentsForm),
                             [](CAppApplication& app) { TapGadget(app, 1271); }},
                            {"the download's offer",
                             TopIs(APPFORM_NOPUZZLE),
                             [](CAppApplication& app) { TapLeftSoftKey(app); },
                             {APPFORM_NOPUZZLE}},
                            {"the first round of the pack",
                             [](CAppApplication& app) {
                               const SteeredGameForm* g = Game(app);
                               // Waits past the banner, so the run ends only once a round from the
                               // downloaded pack has really begun. The null test has to come
                               // before state().
                               return TopId(app) == APPFORM_GAME && g && g->state() != APPSTATE_BANNER;
                             },
                             [](CAppApplication& app) {
                               EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
                               Queue("key 27");
                             }},
                        });
  Run(run, "the run", GetParam());
  EXPECT_EQ(server->builder().idCount(), 1u) << "one request reached the server";
  const std::string puzzles = dirs.saveDir() + "/xMqJ-Puzzles.pdb";
  // The explicit length 4 is needed because the text holds zero bytes, at which a plain literal
  // would be cut off. Read as two 16-bit numbers, high byte first, 00 0a is 10 and 00 01 is 1; in
  // the count below, 00 3c is 60.
  EXPECT_EQ(Record(puzzles, QV_FOURCC('a', 'N', 'X', 'T'), 0), std::string("\0\x0a\0\x01", 4))
      << "ten games, the first taken";
  EXPECT_EQ(Record(puzzles, QV_FOURCC('a', 'P', 'C', 'T'), 0), std::string("\0\x3c", 2));
}

// Takes a snapshot just before Escape and compares it with the game the next run brings up. The
// snapshot is declared outside both journeys because a step of the first fills it and a step of
// the second reads it.
TEST_P(ShortWay, ANewUsersFirstGameIsSavedOnEscapeAndResumedInTheNextRun) {
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  const uint16_t mode = uint16_t(GetParam());
  Driver driver;
  GameSnapshot saved;
  Journey first;
  first.steps = Then(NewUser("Bea"),
                     {
                         {"the title, the way into a game scripted for the mode", TopIs(APP_FORM_TITLE),
                          [this, mode](CAppApplication& app) {
                            EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE}));
                            EXPECT_EQ(SavedTypes("BeaVantaro-Save"), (std::vector<std::string>{"frmuser"}))
                                << "a new user has no game saved";
                            std::string err;
                            // The script is built from the current virtual time, so its taps fall
                            // after this moment however long creating the user took. From here it
                            // supplies the input: the following steps without an action only
                            // confirm that each form comes up in turn.
                            EXPECT_TRUE(QVHeadlessLoadScript(vzgame::IntoAGame(QVHeadlessNow(), mode), &err))
                                << err;
                          }},
                         {"the first play's alert", TopIs(2185), nullptr, {2185}},
                         {"the avatar editor", TopIs(2001), nullptr},
                         {"the choice of game", TopIs(CAppFullScreenAlertForm::kGameChoiceForm), nullptr},
                         {"the opponents", TopIs(CAppFullScreenAlertForm::kOpponentsForm), nullptr},
                         {"the game", TopIs(APPFORM_GAME),
                          [](CAppApplication& app) {
                            EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
                            EXPECT_EQ(Game(app)->roundType(), uint32_t(APPROUND_TOSSUP));
                          }},
                         {"the first turns, to the user's turn in the first regular round",
                          [&driver](CAppApplication& app) {
                            SteeredGameForm* g = Game(app);
                            if (!g) return false;
                            if (UsersQuietTurn(app, *g)) return true;
                            driver.frame(g);
                            return false;
                          },
                          [&saved](CAppApplication& app) {
                            // The snapshot is taken in the same action that queues Escape, and
                            // before it, so no turn can be played between the recorded state and
                            // the key.
                            saved = Snapshot(*Game(app));
                            Queue("key 27");
                          }},
                     });
  Run(first, "first run", mode);
  // Escape saved the user with the game, and the preferences; the lock file stays, and the
  // puzzle databases were seeded from the starter at the first game.
  const std::set<std::string> kept = {
      "BeaVantaro-Save.pdb", "VantaroVantaro-Save.pdb", "Vantaro Zelvo-Settings.pdb",
      "Vantaro_Zelvo.lock",  "xMqJ-GOTD.pdb",           "xMqJ-Puzzles.pdb"};
  EXPECT_EQ(SaveFolder(), kept);
  EXPECT_EQ(SavedTypes("BeaVantaro-Save"), (std::vector<std::string>{"frmuser", "frmgame"}));
  EXPECT_EQ(saved.roundType, uint32_t(APPROUND_REGULAR));

  Journey second;
  second.steps = {
      {"the game resumed", TopIs(APPFORM_GAME),
       [&saved](CAppApplication& app) {
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
         EXPECT_EQ(CurrentUserName(app), u"Bea");
         ASSERT_NE(Game(app), nullptr);
         const GameSnapshot now = Snapshot(*Game(app));
         ExpectSameGame(saved, now);
         // Positions are compared apart from ExpectSameGame, since that check must also hold when
         // a game is resumed in another mode, where the tiles are laid out anew. In the same mode
         // they must match exactly.
         EXPECT_TRUE(now.tiles == saved.tiles) << "the tiles where they were, in the same mode";
         Queue("key 27");
       }},
  };
  Run(second, "second run", mode);
  EXPECT_EQ(SaveFolder(), kept);
  EXPECT_EQ(SavedTypes("BeaVantaro-Save"), (std::vector<std::string>{"frmuser", "frmgame"}))
      << "the game still there to resume";
}

// The whole journey where it has been checked through, the short way in every mode.
INSTANTIATE_TEST_SUITE_P(Modes, WholeGame, ::testing::Values(68, 74),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Mode" + std::to_string(info.param);
                         });
// Each value makes a separate test named after its mode, such as Mode67, so a failure shows the
// mode at once. That gives eight short runs, against six for the three whole-game tests in two
// modes; 68 and 74 are in both lists.
INSTANTIATE_TEST_SUITE_P(Modes, ShortWay, ::testing::Values(67, 68, 69, 70, 74, 75, 90, 91),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Mode" + std::to_string(info.param);
                         });
