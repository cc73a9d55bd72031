// CAppTitleForm, the board buttons of the menus, the stage behind them and the start of a
// game (see app_form_title.h).
#include "game/app_form_title.h"

#include <new>

#include "game/app_application.h"
#include "game/app_form_about.h"
#include "game/app_form_alert.h"
#include "game/app_form_fullscreen_alert.h"
#include "game/app_form_stats.h"
#include "game/app_form_user.h"
#include "game/app_gadget_boardbutton.h"
#include "game/app_gadget_mybutton.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_ui.h"

namespace {
constexpr const char* kSource = ".\\app_form_title";
constexpr char kTypeName[] = "frmtitle";
// The game form's type name: the game form is made through the type registry, so the title
// needs nothing of the game form's class.
constexpr char kGameTypeName[] = "frmgame";
constexpr uint16_t kTitleLeft = 607, kTitleRight = 608, kBottomBand = 3318, kFocusImage = 3317;
constexpr uint16_t kBoardFont = 150;
constexpr uint16_t kTitleSet = 125;
constexpr uint16_t kFirstPlayAlert = 2185;
constexpr uint16_t kCommandSelect = 1001;
// Serves both as "no picture" in a button's description and as the id of a press when there is no
// gadget handler to ask for the focus.
constexpr uint16_t kNone = 0xFFFF;
// Layout entries of the menus: the buttons' minimum width, x, step and first y.
constexpr uint8_t kMinWidth = 193, kButtonX = 194, kButtonStep = 195, kFirstButtonY = 196;

// The six buttons from top to bottom: id, caption, up and down neighbours.
struct MenuButton {
  // The links form a ring: up from Play leads to Exit and down from Exit back to Play. They must
  // mirror each other, so a new button also means changing the entries above and below it.
  uint16_t id, text, up, down;
};
constexpr MenuButton kButtons[] = {
    {CAppTitleForm::kButtonPlay, 2008, CAppTitleForm::kButtonExit, CAppTitleForm::kButtonStatistics},
    {CAppTitleForm::kButtonStatistics, 2005, CAppTitleForm::kButtonPlay, CAppTitleForm::kButtonOptions},
    {CAppTitleForm::kButtonOptions, 1103, CAppTitleForm::kButtonStatistics, CAppTitleForm::kButtonHelp},
    {CAppTitleForm::kButtonHelp, 2007, CAppTitleForm::kButtonOptions, CAppTitleForm::kButtonAbout},
    {CAppTitleForm::kButtonAbout, 2150, CAppTitleForm::kButtonHelp, CAppTitleForm::kButtonExit},
    {CAppTitleForm::kButtonExit, 1011, CAppTitleForm::kButtonAbout, CAppTitleForm::kButtonPlay},
};
}  // namespace

// Closes what stands above the user form and opens a game form in its place. The user form is
// found before anything closes, so a bad state leaves the screen as it was; an error after that
// point comes back with those forms already closed.
QVStatus AppStartGame(CQVFApplication* app) {
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  if (!forms) return QVSTATUS_BADSTATE;
  auto* user = dynamic_cast<CAppUserForm*>(forms->findForm(APP_FORM_USER));
  if (!user) return QVSTATUS_BADSTATE;
  // The user form itself stays open, so the pointer to it remains good for setting the flag. The
  // flag is set before the game form is made and opened.
  forms->closeFormsAbove(APP_FORM_USER, false);
  user->setNewGameFlag(1);
  CQVFObject* object = CQVFFormHandler::createByTypeName(app, kGameTypeName);
  if (!object) return QVSTATUS_NOTFOUND;
  // The registry can hand back an object of another kind. The kind is checked before the cast
  // below, which would otherwise treat it as a form, and an unwanted object is deleted because no
  // one else holds it.
  if (object->kind() != QVFKIND_FORM) {
    delete object;
    return QVSTATUS_NOTFOUND;
  }
  return forms->openForm(APP_FORM_GAME, static_cast<CQVFForm*>(object->interface()), 0);
}

QVStatus AppOpenFormOfType(CQVFObject* anyObject, const char* typeName, uint16_t formId, uint32_t parameter) {
  CQVFApplication* app = nullptr;
  // Any object may be passed: the application is used directly, and from anything else it is
  // searched for. A null object leaves app null and ends in the bad state below.
  if (anyObject)
    app = anyObject->kind() == QVFKIND_APPLICATION
              ? static_cast<CQVFApplication*>(anyObject->interface())
              : anyObject->findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  if (!forms) return QVSTATUS_BADSTATE;
  CQVFObject* object = CQVFFormHandler::createByTypeName(app, typeName);
  if (!object) return QVSTATUS_NOTFOUND;
  if (object->kind() != QVFKIND_FORM) {
    delete object;
    return QVSTATUS_NOTFOUND;
  }
  auto* form = static_cast<CQVFForm*>(object->interface());
  // The parent is set before opening, as a form's open() may need to find the application, which
  // the title form's does with findByKind().
  form->setParent(forms);
  return forms->openForm(formId, form, parameter);
}

// Builds one menu button from a string resource and hands it to the form's gadget handler. The
// caller supplies y and the neighbours; x, width, font and pictures are the same for each button,
// which keeps the menus alike.
QVStatus AppAddBoardMenuButton(CQVFForm* form, uint16_t id, uint16_t textId, uint16_t maxUnits, int16_t y,
                               uint16_t up, uint16_t down) {
  CQVFGadgetHandler* gadgets = form ? form->gadgets() : nullptr;
  if (!gadgets) return QVSTATUS_BADSTATE;
  // The buffer is zeroed, so without a resource manager the caption is an empty text and the
  // button is still added.
  WCHAR* caption = new (std::nothrow) WCHAR[size_t(maxUnits) + 1]();
  if (!caption) return QVSTATUS_NOMEMORY;
  if (CQVFResourceManager* res = form->resources()) res->getString(textId, caption, uint16_t(maxUnits + 1));
  QVFButtonDesc part{};
  part.caption = caption;
  part.normal = {kFocusImage, kNone, kNone};
  part.pressed = {kNone, kNone, kNone};
  part.focused = {kNone, kNone, kNone};
  part.normalAlpha = part.pressedAlpha = part.focusedAlpha = 255;
  part.font = kBoardFont;
  part.minWidth = uint16_t(QVFLayout(kMinWidth));
  CQVFGadgetDesc desc;
  desc.id = id;
  desc.type = QVFGADGET_CUSTOM;
  desc.x.position = QVFLayout(kButtonX);
  desc.x.alignment = 0;
  desc.y.position = y;
  desc.y.alignment = 3;
  desc.alignment = 0;
  desc.padding = 0;
  // Entry 0 takes the button above and entry 2 the one below; the other directions keep the
  // description's defaults.
  desc.neighbours[0] = up;
  desc.neighbours[2] = down;
  // The description points at a local variable, so part has to stay in scope until addGadget() has
  // returned.
  desc.part.custom = &part;
  // Starting from the memory error lets a failed allocation run on to the same clean-up, so the
  // caption is freed on both paths.
  QVStatus r = QVSTATUS_NOMEMORY;
  if (auto* button = new (std::nothrow) CAppGadgetBoardButton) r = gadgets->addGadget(&desc, button);
  delete[] caption;  // the button keeps a copy
  return r;
}

bool AppBoardMenuButtonsMayOverlap(const CQVFGadget* a, const CQVFGadget* b) {
  // Both must be board buttons. A null pointer fails the cast and gives false.
  return dynamic_cast<const CAppGadgetBoardButton*>(a) && dynamic_cast<const CAppGadgetBoardButton*>(b);
}

// Draws the stage shared by the menus: logo, strip and bottom band, each when its own area is
// dirty. Without graphics it does nothing. An app that is null or not a CAppApplication costs just
// the strip.
void AppDrawTitleBackground(CQVFApplication* app, CQVFGraphics* g) {
  if (!g) return;
  g->restoreDirty(0);
  const int16_t width = QVFLayout(QVF_LAYOUT_DESIGN_WIDTH), height = QVFLayout(QVF_LAYOUT_DESIGN_HEIGHT);
  const int16_t half = int16_t(width / 2);
  // With a width of 1024 and 300 for entry 217, the logo runs from 212 to 812 and its two pictures
  // meet at 512.
  const int16_t logoX = int16_t(half - QVFLayout(217)), logoY = QVFLayout(219);
  if (g->isDirty(logoX, logoY, int16_t(2 * QVFLayout(217)), QVFLayout(218))) {
    g->drawBlob(kTitleLeft, logoX, logoY, 0, 255);
    g->drawBlob(kTitleRight, half, logoY, 0, 255);
  }
  auto* game = dynamic_cast<CAppApplication*>(app);
  // The strip's area is four times entry 198 wide: an entry of 60 makes 240 pixels to test.
  if (game && g->isDirty(QVFLayout(200), QVFLayout(199), int16_t(4 * QVFLayout(198)), QVFLayout(197)))
    game->drawLogoStrip(QVFLayout(200), QVFLayout(199));
  const int16_t band = int16_t(g->blobHeight(kBottomBand));
  // A band picture without height is skipped. One 40 high on a screen of 768 is drawn at 728,
  // flush with the lower edge.
  if (band > 0 && g->isDirty(0, int16_t(height - band), width, band))
    g->drawBlob(kBottomBand, 0, int16_t(height - band), 0, 255);
}

CAppTitleForm::CAppTitleForm() { setName(kTypeName); }

QVStatus CAppTitleForm::open(uint16_t formId, uint32_t parameter) {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  // The base open comes before the buttons, which need the form's gadget handler. If a button then
  // fails, the error goes back to the caller with the earlier buttons already added.
  QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Each button stands one step below the last: a first y of 100 and a step of 50 put the six at
  // 100, 150, 200, 250, 300 and 350.
  int16_t y = QVFLayout(kFirstButtonY);
  for (const MenuButton& b : kButtons) {
    r = addMenuButton(b.id, b.text, y, b.up, b.down);
    if (r < 0) return QVF_REPORT(kSource, r);
    y = int16_t(y + QVFLayout(kButtonStep));
  }
  // The focus is set last, because its button must exist first.
  if (CQVFGadgetHandler* g = gadgets()) g->setFocus(kButtonPlay);
  return QVSTATUS_OK;
}

QVStatus CAppTitleForm::addMenuButton(uint16_t id, uint16_t textId, int16_t y, uint16_t up, uint16_t down) {
  return AppAddBoardMenuButton(this, id, textId, kCaptionUnits, y, up, down);
}

// The base is not called, so its own handling of activation does not run for this form.
QVStatus CAppTitleForm::setActive(bool) { return QVSTATUS_OK; }

QVStatus CAppTitleForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

QVStatus CAppTitleForm::onControl(const CQVFControlEvent& event) {
  // The range goes by id and not by place on the screen: kButtonStatistics is the upper bound
  // although its button stands second. A new button needs an id inside the range as well as a case
  // below.
  if (event.code != QVFCONTROL_BUTTON || event.id < kButtonPlay || event.id > kButtonStatistics)
    return QVSTATUS_NOTHANDLED;
  CQVFFormHandler* forms = m_app && m_app->ui() ? m_app->ui()->forms() : nullptr;
  if (!forms) return QVSTATUS_HANDLED;
  QVStatus r = QVSTATUS_OK;
  switch (event.id) {
    case kButtonPlay: {
      auto* user = dynamic_cast<CAppUserForm*>(forms->findForm(APP_FORM_USER));
      if (!user) return QVSTATUS_HANDLED;
      // The first-play flag comes before the saved game. Once it is clear, a saved game of any
      // length leads to the continue form and a length of 0 to the choice of games.
      if (user->firstPlayFlag())
        r = AppOpenAlert(this, kFirstPlayAlert, 0);
      else
        r = AppOpenFullScreenAlert(this, user->savedGameLength() != 0
                                             ? CAppFullScreenAlertForm::kContinueForm
                                             : CAppFullScreenAlertForm::kGameChoiceForm);
      break;
    }
    case kButtonStatistics: {
      auto* stats = new (std::nothrow) CAppFormStats;
      if (!stats) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
      stats->setParent(forms);
      r = forms->openForm(CAppFormStats::kFormId, stats, 0);
      // The pointer is used after a successful open and only while the handler still lists this
      // very form under its id; otherwise it might point to a form already gone. The table can be
      // filled now because opening has made its gadgets.
      if (r >= 0 && forms->findForm(CAppFormStats::kFormId) == stats) {
        (void)stats->fillTable(0);
        // Over the title there is no game to play again: only the way back.
        stats->setMenuId(CAppFormStats::kMenuDailyGame);
      }
      break;
    }
    case kButtonOptions: r = AppOpenFullScreenAlert(this, CAppFullScreenAlertForm::kOptionsForm); break;
    case kButtonHelp: r = AppOpenFullScreenAlert(this, CAppFullScreenAlertForm::kHelpForm); break;
    case kButtonAbout: {
      auto* about = new (std::nothrow) CAppAboutForm;
      if (!about) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
      about->setParent(forms);
      r = forms->openForm(CAppAboutForm::kFormId, about, 0);
      break;
    }
    case kButtonExit: r = AppOpenAlert(this, APP_FORM_EXIT_ALERT, 0); break;
    default: break;
  }
  // A failure is reported here and goes no further: the press still counts as handled.
  if (r < 0) (void)QVF_REPORT(kSource, r);
  return QVSTATUS_HANDLED;
}

QVStatus CAppTitleForm::onKey(const CQVFKeyEvent&) { return QVSTATUS_NOTHANDLED; }

QVStatus CAppTitleForm::onPen(const CQVFPenEvent&) { return QVSTATUS_NOTHANDLED; }

QVStatus CAppTitleForm::onTick() { return QVSTATUS_NOTHANDLED; }

QVStatus CAppTitleForm::onMenu(const CQVFMenuEvent& event) {
  // The select command acts as a press of the focused button and takes the same path through
  // onControl() as a real one. Its result is dropped, and the menu event still goes on to the
  // application below.
  if (event.code == QVFMENU_CHOSEN && event.itemId == kCommandSelect) {
    CQVFGadgetHandler* g = gadgets();
    CQVFControlEvent press;
    press.id = g ? g->focusedId() : kNone;
    press.code = QVFCONTROL_BUTTON;
    (void)onControl(press);
  }
  if (!m_app) return QVSTATUS_NOTHANDLED;
  // The application takes control events, so the menu item's id and code are copied into one. Its
  // answer becomes this method's answer, even after a select.
  CQVFControlEvent fallback;
  fallback.id = event.itemId;
  fallback.code = event.code;
  return m_app->controlFallback(&fallback);
}

QVStatus CAppTitleForm::onFormEvent(const CQVFFormEvent& event) {
  CQVFGraphics* g = graphics();
  // The picture set is loaded on opening and released on closing, so the two events must stay
  // paired. All other event types are accepted without any work.
  if (g && event.type == QVFFORM_OPENED) (void)g->loadBlobSet(kTitleSet, 0, 0);  // the menu shows without it
  if (g && event.type == QVFFORM_CLOSING) g->unloadBlobSet(kTitleSet);
  return QVSTATUS_HANDLED;
}

QVStatus CAppTitleForm::onDrawBackground() {
  AppDrawTitleBackground(m_app, graphics());
  return QVSTATUS_HANDLED;
}

QVStatus CAppTitleForm::onDrawOverlay() { return QVSTATUS_HANDLED; }

// Gives null when memory runs out. The form has no parent yet, and its open() fails if it can't
// find the application.
CQVFObject* AppCreateTitleForm() { return new (std::nothrow) CAppTitleForm(); }
