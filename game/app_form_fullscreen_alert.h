// CAppFullScreenAlertForm ("frmfull"): a full-screen menu of two to four big board-tile buttons
// over the title's stage, chosen by form id:
//   1250 options: sound settings (1251), the avatar editor (1253), reset the player (1252);
//   1260 the choice of game: a normal game (1261, then 1270), toss-ups only (1262), the game
//        of the day (1263);
//   1270 the opponents: two computer players of skill 0, 1 or 2 (1271-1273) or alone (1274);
//   1320 help: how to play (1321), the wheel (1322), the bonus round (1323);
//   1332 a game in progress: continue it (1331) or start a new one (1232).
// The first button has the focus; Up and Down wrap around the column. The soft key 1001
// presses the focused button, 1002 closes the form.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CQVFApplication;
class CAppUserForm;

class CAppFullScreenAlertForm : public CQVFForm {
 public:
  static constexpr uint16_t kOptionsForm = 1250, kGameChoiceForm = 1260, kOpponentsForm = 1270,
                            kHelpForm = 1320, kContinueForm = 1332;
  static constexpr uint16_t kCaptionUnits = 14;
  // The forms the buttons open by form id and type name, their classes living elsewhere:
  // the avatar editor and the download of the game of the day.
  static constexpr uint16_t kAvatarEditorForm = 2001, kDownloadingForm = 1338;
  static constexpr const char* kAvatarEditorType = "frmavedit";
  static constexpr const char* kDownloadingType = "frmdownl";

  CAppFullScreenAlertForm();
  ~CAppFullScreenAlertForm() override = default;

  // The application (missing: -50), the form's own open, then the buttons of the form id
  // from layout entry 196 + entry 195 down; the focus on the first.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Opened: blob set 125 loaded; closing: released. 2.
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;
  [[nodiscard]] QVStatus onDrawBackground() override;

  // A board button: caption string (at most kCaptionUnits), y, up and down neighbours.
  [[nodiscard]] QVStatus addBigButton(uint16_t id, uint16_t textId, int16_t y, uint16_t up, uint16_t down);

 private:
  CAppUserForm* userForm() const;
  // Opens an alert over this form (its failure reported).
  void openAlert(uint16_t formId);

  CQVFApplication* m_app = nullptr;
};

// Opens a new full-screen alert form as formId over the stack of the object's application.
[[nodiscard]] QVStatus AppOpenFullScreenAlert(CQVFObject* anyObject, uint16_t formId);

// Creates a full-screen alert form with no parent (the type registry's factory).
CQVFObject* AppCreateFullScreenAlertForm();
