// Every form of the game, in every screen mode, as a picture: the program runs in this process
// on the headless backend with the built content, in a window of the mode's size (shown 1:1),
// and each form is opened directly, as its opener opens it, then written as a PNG once it has
// been drawn. The game form is reached through the choice of opponents and put into its
// situations (the round banner, play, the spinning wheel, the solve keyboard, the bonus round)
// by its own calls.
//
// The pictures go into $VZ_SHOT_DIR/<mode>/<form id>-<name>.png when that setting is given,
// else into the test's temporary folder. Either way every picture must be written, be the
// mode's size, show more than one colour, and (for a form drawn over another) differ from the
// picture of the form beneath it: a form that opens but draws nothing is a fault.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/qv_startup.h"
#include "game/Avatar/app_form_avatar_edit.h"
#include "game/Avatar/app_form_avatar_preview.h"
#include "game/app_application.h"
#include "game/app_form_about.h"
#include "game/app_form_alert.h"
#include "game/app_form_downloading.h"
#include "game/app_form_fullscreen_alert.h"
#include "game/app_form_game.h"
#include "game/app_form_gameover.h"
#include "game/app_form_soundsettings.h"
#include "game/app_form_stats.h"
#include "game/app_form_title.h"
#include "game/app_forms_user_setup.h"
#include "game/app_game_player.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_headless.h"
#include "platform/qv_png.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace {

struct Mode {
  int code, w, h;
};
void PrintTo(const Mode& m, std::ostream* os) {
  *os << "mode " << m.code << " (" << m.w << "x" << m.h << ")";
}
const Mode kModes[] = {{67, 240, 240}, {68, 240, 320}, {69, 320, 240}, {70, 320, 320},
                       {74, 480, 640}, {75, 640, 480}, {90, 480, 800}, {91, 800, 480}};

// The game form with the fields a situation needs.
class ShotGameForm : public CAppGameForm {
 public:
  using CAppGameForm::m_bannerActive;
  using CAppGameForm::m_state;
};

CQVFFormHandler* Forms(CAppApplication& app) { return app.formHandler(); }
ShotGameForm* Game(CAppApplication& app) {
  return Forms(app) ? dynamic_cast<ShotGameForm*>(Forms(app)->findForm(APP_FORM_GAME)) : nullptr;
}
uint16_t TopId(CAppApplication& app) {
  const CQVFForm* top = Forms(app) ? Forms(app)->topForm() : nullptr;
  return top && !top->isClosing() ? top->formId() : 0;
}
// A control event on a form, as its button sends it.
void Press(CQVFForm* form, uint16_t id) {
  CQVFControlEvent e;
  e.id = id;
  e.code = QVFCONTROL_BUTTON;
  if (form) (void)form->onControl(e);
}
// A form made here opened as its opener opens it.
template <typename F>
QVStatus OpenNew(CAppApplication& app, uint16_t id) {
  auto* form = new F();
  form->setParent(Forms(app));
  return Forms(app)->openForm(id, form, 0);
}

using Open = std::function<QVStatus(CAppApplication&)>;
using Ready = std::function<bool(CAppApplication&)>;

// One picture: open (null: the form is there already) puts the form on top; the picture is
// taken once the form with the id has been on top for a few frames and ready (if given)
// holds; then the forms above `closeAbove` close (0: the shot's own form closes).
// `over` names the picture the form is drawn over (empty: none compared).
struct Shot {
  uint16_t id;
  std::string name;
  Open open;
  Ready ready = nullptr;
  uint16_t closeAbove = 0;
  std::string over = "1000-title";
};

Open Alert(uint16_t id) {
  return [id](CAppApplication& app) { return AppOpenAlert(&app, id, 0); };
}
Open FullScreen(uint16_t id) {
  return [id](CAppApplication& app) { return AppOpenFullScreenAlert(&app, id); };
}
Open OfType(const char* type, uint16_t id) {
  return [type, id](CAppApplication& app) { return AppOpenFormOfType(&app, type, id, 0); };
}
// The forms opened over the title, in turn.
std::vector<Shot> TitleShots() {
  std::vector<Shot> s = {
      {APP_FORM_TITLE, "title", nullptr, nullptr, APP_FORM_TITLE, ""},
      {APP_FORM_SELECT_USER, "select-user", OfType("frmselu", APP_FORM_SELECT_USER)},
      {APP_FORM_CREATE_USER, "create-user", OfType("frmcrtu", APP_FORM_CREATE_USER)},
      {APP_FORM_RENAME_USER, "rename-user", OfType("frmrenu", APP_FORM_RENAME_USER)},
      {APP_FORM_DELETE_USER, "delete-user", OfType("frmdelu", APP_FORM_DELETE_USER)},
      {CAppAvatarEditForm::kFormId, "avatar-editor", OfType("frmavedit", CAppAvatarEditForm::kFormId)},
      // The preview has no record of its own; it opens on the editor's.
      {CAppAvatarEditForm::kFormId, "avatar-preview",
       [](CAppApplication& app) { return OpenNew<CAppAvatarPreviewForm>(app, CAppAvatarEditForm::kFormId); }},
      {CAppFullScreenAlertForm::kOptionsForm, "options", FullScreen(CAppFullScreenAlertForm::kOptionsForm)},
      {CAppFullScreenAlertForm::kGameChoiceForm, "choice-of-game",
       FullScreen(CAppFullScreenAlertForm::kGameChoiceForm)},
      {CAppFullScreenAlertForm::kOpponentsForm, "opponents",
       FullScreen(CAppFullScreenAlertForm::kOpponentsForm)},
      {CAppFullScreenAlertForm::kHelpForm, "help", FullScreen(CAppFullScreenAlertForm::kHelpForm)},
      {CAppFullScreenAlertForm::kContinueForm, "continue-or-new",
       FullScreen(CAppFullScreenAlertForm::kContinueForm)},
      // Through the title's button, which fills the table before it shows.
      {CAppFormStats::kFormId, "statistics",
       [](CAppApplication& app) {
         Press(Forms(app)->findForm(APP_FORM_TITLE), CAppTitleForm::kButtonStatistics);
         return QVSTATUS_OK;
       }},
      {CAppSoundSettingsForm::kFormId, "sound-settings",
       [](CAppApplication& app) {
         return OpenNew<CAppSoundSettingsForm>(app, CAppSoundSettingsForm::kFormId);
       }},
      {CAppAboutForm::kFormId, "about",
       [](CAppApplication& app) { return OpenNew<CAppAboutForm>(app, CAppAboutForm::kFormId); }},
  };
  // Every alert of the title's stack, each by the id its opener gives it.
  const std::pair<uint16_t, const char*> alerts[] = {
      {APP_FORM_ERROR_ALERT, "user-error"},
      {APP_FORM_FATAL_ALERT, "fatal-error"},
      {APP_FORM_EXIT_ALERT, "exit"},
      {1280, "gotd-offer"},
      {APP_FORM_GOTD_READY, "gotd-ready"},
      {1324, "help-how-to-play"},
      {1325, "help-wheel"},
      {1326, "help-bonus-round"},
      {1333, "new-game-over-saved"},
      {1334, "save-and-leave"},
      {1336, "play-puzzles-again"},
      {APP_FORM_DOWNLOAD_FAILED, "download-failed"},
      {1340, "gotd-played"},
      {2185, "first-play"},
      {2186, "reset-player"},
  };
  for (const auto& [id, name] : alerts) s.push_back({id, name, Alert(id)});
  return s;
}

// The game and the forms over it, in turn.
std::vector<Shot> GameShots() {
  return {
      // Two computer contestants of the lowest skill, as the opponents' first button starts.
      // The first round, a toss-up, once its banner has landed.
      {APP_FORM_GAME, "game-tossup",
       [](CAppApplication& app) {
         const QVStatus r = AppOpenFullScreenAlert(&app, CAppFullScreenAlertForm::kOpponentsForm);
         Press(Forms(app)->topForm(), 1271);
         return r;
       },
       [](CAppApplication& app) {
         const ShotGameForm* g = Game(app);
         return g && g->m_state != APPSTATE_BANNER && !g->m_bannerActive;
       },
       APP_FORM_GAME, ""},
      // The first regular round started: its banner flies in.
      {APP_FORM_GAME, "game-banner",
       [](CAppApplication& app) {
         ShotGameForm* g = Game(app);
         g->setCurrentSeat(0);
         g->setRoundNumber(3);
         g->startRound();
         return QVSTATUS_OK;
       },
       [](CAppApplication& app) { return Game(app)->m_bannerActive != 0; }, APP_FORM_GAME, ""},
      // Then the user's turn, the board at rest.
      {APP_FORM_GAME, "game", nullptr,
       [](CAppApplication& app) {
         const ShotGameForm* g = Game(app);
         return g->m_state == APPSTATE_ACTION && !g->m_bannerActive && g->boardIdle() &&
                g->currentSeat() == 0;
       },
       APP_FORM_GAME, ""},
      {APP_FORM_GAME, "game-spinning",
       [](CAppApplication& app) {
         ShotGameForm* g = Game(app);
         g->startTurn();
         g->setState(APPSTATE_ACTION);
         g->setPower(99);
         g->startSpin();
         return QVSTATUS_OK;
       },
       [](CAppApplication& app) { return Game(app)->m_state == APPSTATE_SPINNING; }, APP_FORM_GAME, ""},
      {APP_FORM_GAME, "game-solving",
       [](CAppApplication& app) {
         ShotGameForm* g = Game(app);
         g->setState(APPSTATE_ACTION);
         g->startTurn();
         Press(g, APPGADGET_SOLVE);
         return QVSTATUS_OK;
       },
       [](CAppApplication& app) { return Game(app)->m_state == APPSTATE_SOLVING; }, APP_FORM_GAME, ""},
      {APPFORM_MESSAGEBOX, "message-box",
       [](CAppApplication& app) {
         Game(app)->showMessageBox(0, 11, u"You solved the puzzle!");
         return QVSTATUS_OK;
       },
       nullptr, APP_FORM_GAME, ""},
      {APP_FORM_PAUSE_ALERT, "pause", Alert(APP_FORM_PAUSE_ALERT), nullptr, APP_FORM_GAME, ""},
      {APP_FORM_NO_PUZZLE_ALERT, "no-puzzle", Alert(APP_FORM_NO_PUZZLE_ALERT), nullptr, APP_FORM_GAME, ""},
      // The download of a pack, as the "no puzzle left" alert's yes opens it; pictured while
      // it is under way.
      {APP_FORM_DOWNLOADING, "downloading", OfType("frmdownl", APP_FORM_DOWNLOADING), nullptr, APP_FORM_GAME,
       ""},
      {CAppGameOverForm::kFormId, "game-over",
       [](CAppApplication& app) { return OpenNew<CAppGameOverForm>(app, CAppGameOverForm::kFormId); },
       nullptr, APP_FORM_GAME, ""},
      // The last round, the bonus round, started afresh with the user in the lead: it opens
      // with the host's box over the board.
      {APPFORM_MESSAGEBOX, "bonus-round",
       [](CAppApplication& app) {
         ShotGameForm* g = Game(app);
         if (CAppGamePlayer* user = g->player(0)) user->setGameTotal(100000);
         g->setRoundNumber(6);
         g->startRound();
         return QVSTATUS_OK;
       },
       [](CAppApplication& app) {
         const ShotGameForm* g = Game(app);
         return g->roundType() == APPROUND_BONUS && g->boardIdle();
       },
       APP_FORM_USER, ""},
  };
}

// Frames a form stays on top before its picture: its opening animations have run by then.
constexpr int kSettleFrames = 6;
// Frames a shot may wait for its form before it counts as missing.
constexpr int kShotTimeoutFrames = 3000;

struct Session {
  std::vector<Shot> shots;
  std::string folder;  // the mode's folder of pictures
  size_t next = 0;
  bool opened = false, closing = false;
  int onTop = 0, waited = 0;
  std::vector<std::string> failures;
};
Session* g_session = nullptr;

class ShotApp : public CAppApplication {
 public:
  QVStatus registerFactories() override {
    // The first factory of a name is the one the forms use.
    QVStatus r = addTypeFactory("frmgame", [] { return static_cast<CQVFObject*>(new ShotGameForm); });
    if (r >= 0) r = CAppApplication::registerFactories();
    return r;
  }
  QVStatus frameUpdate() override {
    step();
    return CAppApplication::frameUpdate();
  }

 private:
  void fail(const std::string& why) {
    Session& s = *g_session;
    s.failures.push_back(s.shots[s.next].name + ": " + why + " (top form " + std::to_string(TopId(*this)) +
                         ")");
    advance();
  }
  void advance() {
    Session& s = *g_session;
    ++s.next;
    s.opened = s.closing = false;
    s.onTop = s.waited = 0;
    if (s.next == s.shots.size()) QVHeadlessClose();
  }
  void step() {
    Session& s = *g_session;
    if (s.next >= s.shots.size()) return;
    const Shot& shot = s.shots[s.next];
    if (++s.waited > kShotTimeoutFrames) return fail("timed out");
    if (s.closing) {
      // On to the next picture once the closed forms are gone.
      if (shot.closeAbove ? TopId(*this) == shot.closeAbove : TopId(*this) != shot.id) advance();
      return;
    }
    if (!s.opened) {
      // The first picture waits for the start-up to show the title.
      if (TopId(*this) != APP_FORM_TITLE && s.next == 0) return;
      if (pendingAction() != APP_ACTION_NONE) return;
      s.opened = true;
      if (shot.open && shot.open(*this) < 0) return fail("did not open");
      return;
    }
    if (TopId(*this) != shot.id || (shot.ready && !shot.ready(*this))) {
      s.onTop = 0;
      return;
    }
    if (++s.onTop < kSettleFrames) return;
    // The framebuffer holds the last frame drawn: this form on top for several frames.
    const std::string path = s.folder + "/" + std::to_string(shot.id) + "-" + shot.name + ".png";
    if (!QVHeadlessWritePNG(path)) return fail("no picture written");
    if (shot.closeAbove == shot.id) return advance();  // the form stays for the next picture
    s.closing = true;
    if (shot.closeAbove)
      Forms(*this)->closeFormsAbove(shot.closeAbove, false);
    else
      Forms(*this)->closeForm(shot.id);
  }
};
CQVFApplication* MakeShotApp() { return new ShotApp; }

struct Picture {
  std::vector<uint16_t> pixels;
  int w = 0, h = 0;
};

class ProgramShots : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    const Mode m = GetParam();
    setenv("VZ_WINDOW", (std::to_string(m.w) + "x" + std::to_string(m.h)).c_str(), 1);
    QVHeadlessReset();
    QVCoreReset();
    ASSERT_TRUE(vzpuzzles::InstallBuiltContent(dirs.installDir()));
    ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
    // A puzzle server on loopback that takes the connection and never answers: the download
    // pictured stays under way for as long as the picture needs.
    listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    setenv("VZ_PUZZLE_SERVER", ("127.0.0.1:" + std::to_string(ntohs(addr.sin_port))).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZ_PUZZLE_SERVER");
    unsetenv("VZ_WINDOW");
    if (listener >= 0) close(listener);
    g_session = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  // The folder the pictures of this mode go into.
  std::string Folder() const {
    const char* chosen = std::getenv("VZ_SHOT_DIR");
    const std::string root = chosen && *chosen ? std::string(chosen) : dirs.root() + "/shots";
    return root + "/" + std::to_string(GetParam().code);
  }

  // One run of the program through the shots; answers the pictures by file name.
  void Run(Session& s) {
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    ASSERT_FALSE(ec) << s.folder;
    g_session = &s;
    AppRegisterExecutableResources();
    const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, MakeShotApp);
    QVSetAppCallbacks(&t);
    setenv("VZ_FRAMES", "60000", 1);
    EXPECT_EQ(WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL), 0);
    unsetenv("VZ_FRAMES");
    g_session = nullptr;
    for (const QVMessageBoxRecord& m : QVHeadlessMessageBoxes())
      ADD_FAILURE() << "message box " << std::string(m.text.begin(), m.text.end());
    for (const std::string& f : s.failures) ADD_FAILURE() << f;
    EXPECT_EQ(s.next, s.shots.size())
        << "stopped before " << (s.next < s.shots.size() ? s.shots[s.next].name : "");
  }

  vztest::ScopedTestDirs dirs{"shots"};
  int listener = -1;
};

}  // namespace

TEST_P(ProgramShots, EveryFormIsPicturedAtTheModesSize) {
  const Mode m = GetParam();
  Session s;
  s.folder = Folder();
  s.shots = TitleShots();
  for (const Shot& shot : GameShots()) s.shots.push_back(shot);
  Run(s);

  std::map<std::string, Picture> pictures;
  for (const Shot& shot : s.shots) {
    const std::string file = std::to_string(shot.id) + "-" + shot.name;
    SCOPED_TRACE(file);
    Picture p;
    ASSERT_TRUE(QVPngRead565(s.folder + "/" + file + ".png", &p.pixels, &p.w, &p.h)) << "not written";
    EXPECT_EQ(p.w, m.w);
    EXPECT_EQ(p.h, m.h);
    const std::set<uint16_t> colours(p.pixels.begin(), p.pixels.end());
    EXPECT_GT(colours.size(), 1u) << "a blank picture";
    if (!shot.over.empty()) {
      ASSERT_TRUE(pictures.count(shot.over));
      EXPECT_NE(p.pixels, pictures[shot.over].pixels) << "the form drew nothing over " << shot.over;
    }
    pictures[file] = std::move(p);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgramShots, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return "Mode" + std::to_string(info.param.code);
                         });
