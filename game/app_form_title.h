// CAppTitleForm ("frmtitle", form 1000): the title menu that stands over the user form
// whenever no game is on screen. A full-screen picture (the stage, the two halves of the
// logo, the logo strip and the bottom band) with six buttons spelt as board tiles in a
// column; Up and Down move the focus with wrap-around, Enter or the soft key 1001 presses the
// focused one. Each button opens its form over the title:
//   1001 the way into a game: alert 2185 on the first play, else the full-screen form 1332
//        (continue the saved game or start a new one) when a game is in progress, else 1260
//        (the choice of game);
//   1006 the statistics form 1257 with the overall statistics;
//   1002 the full-screen options form 1250;  1003 the full-screen help form 1320;
//   1004 the about form 1100;  1005 the exit question 1330.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CQVFGadget;

class CQVFApplication;
class CQVFGraphics;

class CAppTitleForm : public CQVFForm {
 public:
  static constexpr uint16_t kButtonPlay = 1001, kButtonOptions = 1002, kButtonHelp = 1003,
                            kButtonAbout = 1004, kButtonExit = 1005, kButtonStatistics = 1006;
  static constexpr uint16_t kCaptionUnits = 13;

  CAppTitleForm();
  ~CAppTitleForm() override = default;

  // The application (missing: -50), the form's own open, then the six buttons from layout
  // entry 196 down, each entry 195 lower; the focus on 1001.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus setActive(bool on) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  // Button events 1001-1006 open their forms (1); others 2.
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  [[nodiscard]] QVStatus onKey(const CQVFKeyEvent& event) override;
  [[nodiscard]] QVStatus onPen(const CQVFPenEvent& event) override;
  // Chosen 1001 presses the focused button; every menu event then goes to the application's
  // fallback, whose answer is returned (its 1000 asks whether to leave).
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;
  [[nodiscard]] QVStatus onTick() override;
  // Opened: blob set 125 loaded; closing: released. 1.
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onDrawBackground() override;
  [[nodiscard]] QVStatus onDrawOverlay() override;

  // Adds a board button: caption string textId (at most kCaptionUnits), focus image 3317,
  // font 150, x layout entry 194, minimum width entry 193.
  [[nodiscard]] QVStatus addMenuButton(uint16_t id, uint16_t textId, int16_t y, uint16_t up, uint16_t down);

  CQVFApplication* app() const { return m_app; }

 private:
  CQVFApplication* m_app = nullptr;
};

// The board button of the title and the full-screen menus, added to form: id, the caption
// string (at most maxUnits units), y, the up and down neighbours. The gadget handler's status.
[[nodiscard]] QVStatus AppAddBoardMenuButton(CQVFForm* form, uint16_t id, uint16_t textId, uint16_t maxUnits,
                                             int16_t y, uint16_t up, uint16_t down);
// The board menu's buttons stand a step (entry 195) apart that is shorter than their focus
// picture: each overlaps the next by the picture's rim, on purpose. True for two such buttons.
bool AppBoardMenuButtonsMayOverlap(const CQVFGadget* a, const CQVFGadget* b);

// The stage behind the title and the full-screen menus, where dirty: plane 0, the logo's two
// halves (607, 608), the game application's logo strip and the bottom band (3318).
void AppDrawTitleBackground(CQVFApplication* app, CQVFGraphics* g);

// Starts the game: every form above the user form closes, the user form's new-game flag is
// set, and a new game form opens as 1010 (a new game, or with the resume flag the saved
// one). -50 without a UI or a user form; otherwise the game form's open status.
[[nodiscard]] QVStatus AppStartGame(CQVFApplication* app);

// Opens a new form of a registered type over the stack of the object's application, as
// formId with the parameter: -50 without a form handler, -5 for a type that nobody
// registered, else the open's status (a form whose record is missing fails to open and is
// deleted by the form handler).
[[nodiscard]] QVStatus AppOpenFormOfType(CQVFObject* anyObject, const char* typeName, uint16_t formId,
                                         uint32_t parameter);

// Creates a title form with no parent (the type registry's factory).
CQVFObject* AppCreateTitleForm();
