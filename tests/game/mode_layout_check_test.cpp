// Every screen mode's forms against that mode's layout table: the program runs in this process
// on the headless backend at the mode's window size and is brought to each of its forms (the
// title, the user forms, the alerts and the full-screen choices, the statistics, the sound
// settings, about, the avatar editor, the game form in play with its message box and the pause
// alert, game over). On each form every gadget lies inside the screen, no two gadgets overlap,
// and the texts the game shows fit their fields at the longest of their kind, measured with the
// mode's own fonts through the game's text measuring. On the game form the pictures it places
// itself (board, panels, tokens, bubbles, prize box, power bar, host, keyboard, soft keys) join
// the gadgets, and the overlaps the game form means (its table of parts) are the only ones
// allowed; the loading form's logo, box and bar are checked from the same table.
// A fault names the mode, the form, the parts and their rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/qv_startup.h"
#include "game/Avatar/app_form_avatar_edit.h"
#include "game/app_application.h"
#include "game/app_form_about.h"
#include "game/app_form_alert.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_fullscreen_alert.h"
#include "game/app_form_game.h"
#include "game/app_form_gameover.h"
#include "game/app_form_soundsettings.h"
#include "game/app_form_stats.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "game/app_forms_user_setup.h"
#include "game/app_gadget_boardbutton.h"
#include "game/app_gadget_marquee.h"
#include "game/app_game_board.h"
#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "game/app_layout.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_gadget_textentry.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_menu.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_resource_manager.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// ---- what is checked -------------------------------------------------------------------------

// A placed thing of a form: a gadget (by id) or a picture the form draws itself (by its part).
struct Placed {
  std::string name;
  QVRect r;
  int part = -1;  // the game form's part (AppScreenPart), else -1
  const CQVFGadget* gadget = nullptr;
};

std::string Show(const QVRect& r) {
  return "{" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + "}";
}
bool Empty(const QVRect& r) { return r.w <= 0 || r.h <= 0; }
bool Overlap(const QVRect& a, const QVRect& b) {
  return !Empty(a) && !Empty(b) && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct Checker {
  int mode = 0, width = 0, height = 0;
  std::vector<std::string> faults;
  std::vector<uint16_t> formsChecked;

  void fault(uint16_t formId, const std::string& what) {
    faults.push_back("mode " + std::to_string(mode) + " form " + std::to_string(formId) + ": " + what);
  }
  void inside(uint16_t formId, const Placed& p) {
    if (Empty(p.r)) return;
    if (p.r.x < 0 || p.r.y < 0 || p.r.x + p.r.w > width || p.r.y + p.r.h > height)
      fault(formId, p.name + " " + Show(p.r) + " is outside the " + std::to_string(width) + "x" +
                        std::to_string(height) + " screen");
  }
  void apart(uint16_t formId, const std::vector<Placed>& all) {
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        const Placed &a = all[i], &b = all[j];
        if (!Overlap(a.r, b.r)) continue;
        if (a.part >= 0 && b.part >= 0 &&
            AppScreenPartsMayOverlap(AppScreenPart(a.part), AppScreenPart(b.part))) {
          // Under the soft keys only a bottom rim: an eighth of the part's height.
          const Placed* keys = a.part == APPPART_SOFTKEYS ? &a : b.part == APPPART_SOFTKEYS ? &b : nullptr;
          const Placed* other = keys == &a ? &b : &a;
          if (!keys || (other->r.y + other->r.h - keys->r.y) * 8 <= other->r.h) continue;
        }
        if (a.gadget && b.gadget && AppBoardMenuButtonsMayOverlap(a.gadget, b.gadget)) continue;
        fault(formId, a.name + " " + Show(a.r) + " overlaps " + b.name + " " + Show(b.r));
      }
  }
  // The text in the font fits the width, measured as the game measures what it draws.
  void fits(uint16_t formId, CQVFFontManager* fonts, const std::string& field, const std::u16string& text,
            uint16_t font, int32_t width) {
    if (!fonts) return fault(formId, "no font manager to measure " + field);
    const int32_t w = fonts->textWidth(reinterpret_cast<const WCHAR*>(text.c_str()), font, 0xFFFF);
    if (w > width)
      fault(formId, field + ": '" + std::string(text.begin(), text.end()) + "' is " + std::to_string(w) +
                        " wide in font " + std::to_string(font) + ", its field " + std::to_string(width));
  }
};

// The gadgets of a form's root handler that are shown, by id, at their screen rectangles, and
// the bar of soft keys its menu shows along the screen's edge.
std::vector<Placed> Gadgets(const CQVFForm& form) {
  std::vector<Placed> out;
  if (const CQVFMenuHandler* menus = form.menus())
    if (const CQVFMenu* bar = menus->rootMenu();
        bar && (bar->getType() == QVFMENU_QUICK || bar->getType() == QVFMENU_BARQUICK))
      out.push_back({"the soft keys", bar->rect()});
  const CQVFGadgetHandler* h = form.gadgets();
  for (QVFGadgetNode* n = h ? h->firstChild() : nullptr; n; n = n->next)
    if (n->gadget && n->gadget->visible())
      out.push_back({"gadget " + std::to_string(n->gadget->id()), n->gadget->screenRect(), -1, n->gadget});
  return out;
}

// The longest texts of each kind the game shows.
const std::u16string kLongestName = u"WWWWWWWWWW";  // a user's name: ten of the widest letter
std::u16string LongestCategory() {
  // The shipped puzzles' categories, the longest of them.
  std::u16string best;
  for (const char* c :
       {"AROUND THE HOUSE", "SPORT & LEISURE", "FOOD AND DRINK", "LIVING THING", "OCCUPATION"}) {
    const std::string s = c;
    if (s.size() > best.size()) best.assign(s.begin(), s.end());
  }
  return best;
}
// A contestant's money: the game totals reach five digits; the jackpot's pot saturates at 32767.
const std::u16string kLargestMoney = u"$99999", kLargestPot = u"$32767";

// Every font the forms and the game screen write lines of text with; each glyph's cell fits the
// line height. (The banner's letters, font 741, are pictures placed by the banner's own entries.)
constexpr uint16_t kFonts[] = {0, 150, 300, 3162, 3450};

void CheckFontCells(Checker& c, uint16_t formId, CQVFApplication& app) {
  CQVFFontManager* fonts = app.fontManager();
  CQVFGraphics* g = app.graphics();
  if (!fonts || !g) return c.fault(formId, "no fonts to measure");
  const int16_t line = QVFLayout(252);
  for (uint16_t font : kFonts)
    for (WCHAR ch = 32; ch < 127; ++ch) {
      const uint16_t blob = fonts->glyphBlob(ch, font);
      if (blob == CQVFFontManager::kNoGlyph) continue;
      if (g->blobHeight(blob) > line) {
        c.fault(formId, "font " + std::to_string(font) + " glyph '" + char(ch) + "' is " +
                            std::to_string(g->blobHeight(blob)) + " high, the line (entry 252) " +
                            std::to_string(line));
        break;
      }
    }
}

// The game form: its gadgets and the pictures it places, each with its part.
std::vector<Placed> GameParts(const CAppGameForm& game) {
  std::vector<Placed> out;
  const auto add = [&out](const std::string& name, const QVRect& r, AppScreenPart part) {
    if (!Empty(r)) out.push_back({name, r, int(part)});
  };
  for (const Placed& p : Gadgets(game)) {
    if (!p.gadget) {
      add(p.name, p.r, APPPART_SOFTKEYS);
      continue;
    }
    const uint16_t id = uint16_t(std::stoi(p.name.substr(7)));
    AppScreenPart part = APPPART_BUTTON;
    if (id == APPGADGET_MARQUEE) part = APPPART_MARQUEE;
    if (id == APPGADGET_WHEEL || id == APPGADGET_SMALLWHEEL) part = APPPART_BAND;
    if (id >= APPGADGET_AVATAR0 && id < APPGADGET_AVATAR0 + 3) part = APPPART_AVATAR;
    add(p.name, p.r, part);
  }
  // The board: every cell of its grid, whichever the puzzle fills.
  QVRect board{0, 0, 0, 0};
  for (int cell = 0; cell < 52; ++cell) {
    int16_t x = 0, y = 0;
    CAppGameBoard::cellPosition(cell, &x, &y);
    const QVRect t{x, y, QVFLayout(173), QVFLayout(172)};
    if (Empty(board)) {
      board = t;
      continue;
    }
    const int right = std::max(board.x + board.w, t.x + t.w), bottom = std::max(board.y + board.h, t.y + t.h);
    board.x = std::min(board.x, t.x);
    board.y = std::min(board.y, t.y);
    board.w = int16_t(right - board.x);
    board.h = int16_t(bottom - board.y);
  }
  add("the board", board, APPPART_BOARD);
  if (const CAppGameKeyboard* k = game.keyboard()) add("the keyboard", k->panelRect(), APPPART_BAND);
  for (uint8_t s = 0; s < game.playerCount(); ++s) {
    const CAppGamePlayer* p = game.player(s);
    if (!p) continue;
    const std::string seat = " of seat " + std::to_string(s);
    add("the panel" + seat, p->panelRect(), APPPART_PANEL);
    add("the bubble" + seat, p->bubbleRect(), APPPART_BUBBLE);
    add("the free-spin token" + seat, p->tokenRect(601), APPPART_TOKEN);
    add("the wild-card token" + seat, p->tokenRect(600), APPPART_TOKEN);
    if (game.playerCount() == 1) add("the turns line", p->turnsLineRect(), APPPART_TURNS);
  }
  if (CQVFGraphics* g = game.graphics())
    add("the prize box", QVRect{QVFLayout(87), QVFLayout(86), QVFLayout(85), int16_t(g->blobHeight(593))},
        APPPART_PRIZE);
  add("the power bar", QVRect{QVFLayout(149), QVFLayout(148), QVFLayout(146), QVFLayout(147)}, APPPART_POWER);
  add("the host", game.hostRect(), APPPART_HOST);
  return out;
}

// ---- the program, steered through its forms ---------------------------------------------------

struct Step {
  std::string what;
  std::function<bool(CAppApplication&)> ready;
  std::function<void(CAppApplication&)> act;
};

struct Journey {
  std::vector<Step> steps;
  size_t next = 0;
  int frames = 0;
  uint16_t lastTop = 0;
  int topFrames = 0;  // frames the top form has been on top
};
Journey* g_journey = nullptr;

CQVFFormHandler* Forms(const CAppApplication& app) { return app.formHandler(); }
CQVFForm* Top(const CAppApplication& app) { return Forms(app) ? Forms(app)->topForm() : nullptr; }
uint16_t TopId(const CAppApplication& app) {
  const CQVFForm* t = Top(app);
  return t && !t->isClosing() ? t->formId() : 0;
}
CAppGameForm* Game(const CAppApplication& app) {
  return Forms(app) ? dynamic_cast<CAppGameForm*>(Forms(app)->findForm(APP_FORM_GAME)) : nullptr;
}

class CheckApp : public CAppApplication {
 public:
  QVStatus frameUpdate() override {
    Journey& j = *g_journey;
    ++j.frames;
    const uint16_t top = TopId(*this);
    j.topFrames = top == j.lastTop ? j.topFrames + 1 : 0;
    j.lastTop = top;
    if (j.next < j.steps.size() && j.steps[j.next].ready(*this)) {
      const Step& step = j.steps[j.next++];
      if (step.act) step.act(*this);
    }
    if (j.next == j.steps.size()) QVHeadlessClose();
    return CAppApplication::frameUpdate();
  }
};
CQVFApplication* MakeCheckApp() { return new CheckApp; }

// Ready once the form has stood on top for a few frames with nothing pending.
std::function<bool(CAppApplication&)> Settled(uint16_t formId) {
  return [formId](CAppApplication& app) {
    return TopId(app) == formId && g_journey->topFrames >= 3 && app.pendingAction() == APP_ACTION_NONE;
  };
}

class ModeLayout : public ::testing::TestWithParam<QVScreenMode> {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    ASSERT_TRUE(vzpuzzles::InstallBuiltContent(dirs.installDir()));
    ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
    const QVScreenMode& m = GetParam();
    check.mode = m.modeCode;
    check.width = m.width;
    check.height = m.height;
    setenv("VZ_WINDOW", (std::to_string(m.width) + "x" + std::to_string(m.height)).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZ_WINDOW");
    g_journey = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  // The board menus (the title's and the full-screen choices'): every button, its tiles and its
  // focus frame inside the logo strip's panel, the panel clear of the bottom
  // band and below the logo.
  void CheckMenuPanel(CAppApplication& app, uint16_t id, const std::vector<Placed>& gadgets) {
    CQVFGraphics* g = app.graphics();
    bool any = false;
    const QVRect panel{QVFLayout(200), QVFLayout(199), int16_t(4 * QVFLayout(198)), QVFLayout(197)};
    for (const Placed& p : gadgets) {
      if (!dynamic_cast<const CAppGadgetBoardButton*>(p.gadget)) continue;
      any = true;
      const QVRect focus{p.r.x, p.r.y, int16_t(g ? g->blobWidth(3317) : 0),
                         int16_t(g ? g->blobHeight(3317) : 0)};
      for (const QVRect& r : {p.r, focus})
        if (r.x < panel.x || r.y < panel.y || r.x + r.w > panel.x + panel.w || r.y + r.h > panel.y + panel.h)
          check.fault(id, p.name + " (or its focus frame) " + Show(r) + " is not inside the menu panel " +
                              Show(panel));
      // The frame goes round the button and its tiles: no tile outside it, no frame wider.
      const int tiles = static_cast<const CAppGadgetBoardButton*>(p.gadget)->tilesWidth();
      if (focus.w != p.r.w || tiles > focus.w)
        check.fault(id, p.name + "'s focus frame is " + std::to_string(focus.w) + " wide, the button " +
                            std::to_string(p.r.w) + ", its tiles " + std::to_string(tiles));
    }
    if (!any || !g) return;
    const int band = check.height - g->blobHeight(3318);
    if (panel.y + panel.h > band)
      check.fault(id, "the menu panel " + Show(panel) + " reaches into the bottom band from y " +
                          std::to_string(band));
    if (QVFLayout(219) + QVFLayout(218) > panel.y)
      check.fault(id, "the logo reaches down to y " + std::to_string(QVFLayout(219) + QVFLayout(218)) +
                          ", into the menu panel " + Show(panel));
  }

  // Checks the top form: its frame and gadgets inside the screen and apart, its name fields.
  void CheckForm(CAppApplication& app) {
    CQVFForm* f = Top(app);
    if (!f) return;
    const uint16_t id = f->formId();
    check.formsChecked.push_back(id);
    // The message box is marked as standing over its soft keys, its frame reaching below.
    const bool overKeys = dynamic_cast<const CAppDinkyForm*>(f) && CAppDinkyForm::kStandsOverSoftKeys;
    QVRect frame = f->formRect();
    if (overKeys) frame.h = int16_t(std::min<int>(frame.h, check.height - frame.y));
    check.inside(id, {"the form", frame});
    std::vector<Placed> gadgets = Gadgets(*f);
    if (overKeys)
      gadgets.erase(std::remove_if(gadgets.begin(), gadgets.end(), [](const Placed& p) { return !p.gadget; }),
                    gadgets.end());
    for (const Placed& p : gadgets) check.inside(id, p);
    check.apart(id, gadgets);
    CheckMenuPanel(app, id, gadgets);
    // Every name field shows a name of the longest kind whole.
    const CQVFGadgetHandler* h = f->gadgets();
    for (QVFGadgetNode* n = h ? h->firstChild() : nullptr; n; n = n->next)
      if (auto* entry = dynamic_cast<CQVFGadgetTextEntry*>(n->gadget)) {
        entry->setText(reinterpret_cast<const WCHAR*>(kLongestName.c_str()));
        if (entry->firstVisible() != 0 || entry->length() != kLongestName.size())
          check.fault(id, "gadget " + std::to_string(entry->id()) + " " + Show(entry->screenRect()) +
                              " shows a name of ten W from its character " +
                              std::to_string(entry->firstVisible()) + " of " +
                              std::to_string(entry->length()));
        entry->setText(nullptr);
      }
  }

  void CheckGame(CAppApplication& app) {
    CAppGameForm* game = Game(app);
    if (!game) return check.fault(APP_FORM_GAME, "no game form");
    check.formsChecked.push_back(APP_FORM_GAME);
    const std::vector<Placed> parts = GameParts(*game);
    // A game in play shows these kinds at least: the check looks at them, not past them.
    for (AppScreenPart kind : {APPPART_BOARD, APPPART_BAND, APPPART_MARQUEE, APPPART_BUTTON, APPPART_AVATAR,
                               APPPART_PANEL, APPPART_POWER, APPPART_PRIZE})
      if (std::none_of(parts.begin(), parts.end(), [kind](const Placed& p) { return p.part == kind; }))
        check.fault(APP_FORM_GAME, "no part of kind " + std::to_string(kind) + " to check");
    for (const Placed& p : parts) check.inside(APP_FORM_GAME, p);
    check.apart(APP_FORM_GAME, parts);
    CQVFFontManager* fonts = app.fontManager();
    if (const CQVFGadgetMarquee* m = game->marquee())
      check.fits(APP_FORM_GAME, fonts, "the category in the marquee", LongestCategory(), m->font(),
                 m->screenRect().w);
    check.fits(APP_FORM_GAME, fonts, "a contestant's money", kLargestMoney, 300, QVFLayout(157));
    check.fits(APP_FORM_GAME, fonts, "the prize", kLargestPot, 0, QVFLayout(85));
    // A game alone starts with five turns, the most the line shows.
    WCHAR turns[48] = {};
    if (app.resources()) app.resources()->getString(2273, turns, 40);
    check.fits(APP_FORM_GAME, fonts, "the turns left",
               std::u16string(reinterpret_cast<const char16_t*>(turns)) + u"5", 0, QVFLayout(154));
    // The round banner's lines, in the banner's letters, across its text width.
    for (const char16_t* line : {u"TOSS-UP", u"JACKPOT", u"MYSTERY", u"BONUS", u"ROUND", u"BEST", u"$2000"})
      check.fits(APP_FORM_GAME, fonts, "a line of the round banner", line, 741, QVFLayout(82));
    CheckFontCells(check, APP_FORM_GAME, app);
    CheckLoading(app);
  }

  // The loading form that stands over the game while its pictures load, drawn from the table:
  // the logo, the box (its frame may run past the sides, as the box spans the width) and the bar
  // inside the box.
  void CheckLoading(CAppApplication& app) {
    CQVFGraphics* g = app.graphics();
    if (!g) return;
    const int16_t half = int16_t(QVFLayout(255) / 2), frame = int16_t(g->blobHeight(535));
    const Placed logo{"the logo", QVRect{int16_t(half - QVFLayout(217)), QVFLayout(219),
                                         int16_t(2 * QVFLayout(217)), QVFLayout(218)}};
    const Placed box{"the box", QVRect{QVFLayout(187), QVFLayout(186), QVFLayout(185), QVFLayout(184)}};
    const Placed framed{"the box's frame",
                        QVRect{box.r.x, int16_t(box.r.y - frame), box.r.w, int16_t(box.r.h + 2 * frame)}};
    const int16_t barW = int16_t(g->blobWidth(519)), barH = int16_t(g->blobHeight(519));
    const Placed bar{"the bar", QVRect{int16_t((QVFLayout(255) - barW) / 2), QVFLayout(183), barW, barH}};
    for (const Placed& p : {logo, framed, bar}) check.inside(APPFORM_LOADING, p);
    check.apart(APPFORM_LOADING, {logo, framed});
    const QVRect& b = box.r;
    if (bar.r.x < b.x || bar.r.y < b.y || bar.r.x + bar.r.w > b.x + b.w || bar.r.y + bar.r.h > b.y + b.h)
      check.fault(APPFORM_LOADING, "the bar " + Show(bar.r) + " is not inside the box " + Show(b));
  }

  // A form opened over the title, checked once settled, then closed.
  void Visit(std::vector<Step>& steps, uint16_t formId, std::function<void(CAppApplication&)> open,
             uint16_t over = APP_FORM_TITLE) {
    steps.push_back(
        {"back on " + std::to_string(over) + " to open " + std::to_string(formId), Settled(over), open});
    steps.push_back({"form " + std::to_string(formId), Settled(formId), [this, formId](CAppApplication& app) {
                       CheckForm(app);
                       Forms(app)->closeForm(formId);
                     }});
  }

  void Run() {
    Journey j;
    std::vector<Step>& s = j.steps;
    s.push_back({"the title", Settled(APP_FORM_TITLE), [this](CAppApplication& app) { CheckForm(app); }});
    const auto alert = [](uint16_t id) {
      return [id](CAppApplication& app) { EXPECT_GE(AppOpenAlert(Top(app), id, 0), 0) << id; };
    };
    for (uint16_t id :
         {uint16_t(1194), uint16_t(1196), uint16_t(1330), uint16_t(1335), uint16_t(1336), uint16_t(1337),
          uint16_t(1280), uint16_t(1281), uint16_t(1333), uint16_t(1334), uint16_t(1340), uint16_t(1324),
          uint16_t(1325), uint16_t(1326), uint16_t(2185), uint16_t(2186)})
      Visit(s, id, alert(id));
    for (uint16_t id : {CAppFullScreenAlertForm::kOptionsForm, CAppFullScreenAlertForm::kGameChoiceForm,
                        CAppFullScreenAlertForm::kOpponentsForm, CAppFullScreenAlertForm::kHelpForm,
                        CAppFullScreenAlertForm::kContinueForm})
      Visit(s, id, [id](CAppApplication& app) { EXPECT_GE(AppOpenFullScreenAlert(Top(app), id), 0) << id; });
    const auto open = [](uint16_t id, std::function<CQVFForm*()> make) {
      return [id, make](CAppApplication& app) {
        CQVFForm* f = make();
        f->setParent(Forms(app));
        EXPECT_GE(Forms(app)->openForm(id, f, 0), 0) << id;
      };
    };
    Visit(s, APP_FORM_SELECT_USER, open(APP_FORM_SELECT_USER, [] { return new CAppSelectUserForm(); }));
    Visit(s, APP_FORM_CREATE_USER, open(APP_FORM_CREATE_USER, [] { return new CAppCreateUserForm(); }));
    Visit(s, APP_FORM_RENAME_USER, open(APP_FORM_RENAME_USER, [] { return new CAppRenameUserForm(); }));
    Visit(s, APP_FORM_DELETE_USER, open(APP_FORM_DELETE_USER, [] { return new CAppDeleteUserForm(); }));
    Visit(s, CAppFormStats::kFormId, [](CAppApplication& app) {
      auto* stats = new CAppFormStats;
      stats->setParent(Forms(app));
      EXPECT_GE(Forms(app)->openForm(CAppFormStats::kFormId, stats, 0), 0);
      (void)stats->fillTable(0);
    });
    Visit(s, CAppAboutForm::kFormId, open(CAppAboutForm::kFormId, [] { return new CAppAboutForm(); }));
    Visit(s, CAppSoundSettingsForm::kFormId,
          open(CAppSoundSettingsForm::kFormId, [] { return new CAppSoundSettingsForm(); }));
    Visit(s, CAppFullScreenAlertForm::kAvatarEditorForm,
          [](CAppApplication& app) { EXPECT_GE(AppOpenAvatarEditor(Forms(app)), 0); });

    // The game: in play once its banner is over and the user's turn has come.
    // Chosen as a player does: a normal game against the easiest rivals.
    const auto press = [](uint16_t button) {
      return [button](CAppApplication& app) {
        CQVFControlEvent e;
        e.id = button;
        e.code = QVFCONTROL_BUTTON;
        (void)Top(app)->onControl(e);
      };
    };
    s.push_back({"the choice of game opens", Settled(APP_FORM_TITLE), [](CAppApplication& app) {
                   EXPECT_GE(AppOpenFullScreenAlert(Top(app), CAppFullScreenAlertForm::kGameChoiceForm), 0);
                 }});
    s.push_back({"a normal game", Settled(CAppFullScreenAlertForm::kGameChoiceForm), press(1261)});
    s.push_back({"the easiest rivals", Settled(CAppFullScreenAlertForm::kOpponentsForm), press(1271)});
    s.push_back({"the game in play",
                 [](CAppApplication& app) {
                   const CAppGameForm* g = Game(app);
                   return TopId(app) == APP_FORM_GAME && g && g->state() == APPSTATE_ACTION &&
                          g_journey->topFrames >= 30;
                 },
                 [this](CAppApplication& app) {
                   CheckGame(app);
                   Game(app)->showMessageBox(2377, APPMENU_PLAY, nullptr);  // the longest text boxed
                 }});
    s.push_back({"the message box", Settled(APPFORM_MESSAGEBOX), [this](CAppApplication& app) {
                   CheckForm(app);
                   Forms(app)->closeForm(APPFORM_MESSAGEBOX);
                 }});
    Visit(s, APP_FORM_PAUSE_ALERT, alert(APP_FORM_PAUSE_ALERT), APP_FORM_GAME);
    Visit(s, APPFORM_GAMEOVER, open(APPFORM_GAMEOVER, [] { return new CAppGameOverForm(); }), APP_FORM_GAME);

    g_journey = &j;
    AppRegisterExecutableResources();
    const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, MakeCheckApp);
    QVSetAppCallbacks(&t);
    setenv("VZ_FRAMES", "6000", 1);
    EXPECT_EQ(WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL), 0);
    unsetenv("VZ_FRAMES");
    g_journey = nullptr;
    EXPECT_EQ(j.next, j.steps.size())
        << "mode " << check.mode
        << " stopped before: " << (j.next < j.steps.size() ? j.steps[j.next].what : "") << " (top form "
        << j.lastTop << ")";
  }

  vztest::ScopedTestDirs dirs{"modelayout"};
  Checker check;
};

TEST_P(ModeLayout, EveryFormFitsTheScreenWithItsPartsApartAndItsTextsWhole) {
  Run();
  std::string all;
  for (const std::string& f : check.faults) all += "\n  " + f;
  EXPECT_TRUE(check.faults.empty()) << "layout faults:" << all;
  EXPECT_NE(std::find(check.formsChecked.begin(), check.formsChecked.end(), APP_FORM_GAME),
            check.formsChecked.end());
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ModeLayout, ::testing::ValuesIn(g_appScreenModes),
                         [](const ::testing::TestParamInfo<QVScreenMode>& info) {
                           return "Mode" + std::to_string(info.param.modeCode);
                         });

}  // namespace

namespace {

TEST(ModeLayoutCheck, FindsPartsOutsideTheScreenAndOverlapsToThePixel) {
  const struct {
    const char* what;
    QVRect a, b;
    bool overlap;
  } pairs[] = {
      {"side by side", {0, 0, 10, 10}, {10, 0, 10, 10}, false},
      {"one above the other", {0, 0, 10, 10}, {0, 10, 10, 10}, false},
      {"a pixel's overlap", {0, 0, 10, 10}, {9, 9, 10, 10}, true},
      {"one inside the other", {0, 0, 10, 10}, {2, 2, 3, 3}, true},
      {"an empty part", {0, 0, 10, 10}, {2, 2, 0, 5}, false},
  };
  for (const auto& c : pairs) {
    Checker check;
    check.apart(1, {{"a", c.a}, {"b", c.b}});
    EXPECT_EQ(check.faults.size(), c.overlap ? 1u : 0u) << c.what;
  }
  const struct {
    QVRect r;
    bool inside;
  } places[] = {{{0, 0, 240, 240}, true},  {{-1, 0, 10, 10}, false},  {{0, -1, 10, 10}, false},
                {{231, 0, 10, 10}, false}, {{0, 231, 10, 10}, false}, {{230, 230, 10, 10}, true},
                {{-50, -50, 0, 0}, true}};  // nothing drawn
  for (const auto& c : places) {
    Checker check;
    check.width = check.height = 240;
    check.inside(1, {"p", c.r});
    EXPECT_EQ(check.faults.empty(), c.inside) << Show(c.r);
  }
}

TEST(ModeLayoutCheck, TheGameScreensMeantOverlapsHoldEitherWayRound) {
  const struct {
    AppScreenPart a, b;
    bool meant;
  } cases[] = {
      {APPPART_HOST, APPPART_BOARD, true},     {APPPART_AVATAR, APPPART_BAND, true},
      {APPPART_BAND, APPPART_BAND, true},      {APPPART_PANEL, APPPART_PANEL, false},
      {APPPART_BOARD, APPPART_PANEL, false},   {APPPART_MARQUEE, APPPART_PRIZE, false},
      {APPPART_BOARD, APPPART_MARQUEE, false}, {APPPART_SOFTKEYS, APPPART_PANEL, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppScreenPartsMayOverlap(c.a, c.b), c.meant) << int(c.a) << " " << int(c.b);
    EXPECT_EQ(AppScreenPartsMayOverlap(c.b, c.a), c.meant) << int(c.b) << " " << int(c.a);
  }
}

}  // namespace
