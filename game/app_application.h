// CAppApplication: the game's application object. It offers the game's eight screen modes
// and, for the chosen mode, its layout table and the four coordinate scalers; it starts the
// game's services and long-lived objects around the framework's start-up with a progress bar,
// keeps the frame pacing, carries out the user actions that forms ask for on the next frame
// (switching, renaming, creating users; the user errors), and saves the current user and the
// preferences at shut-down.
#pragma once

#include <cstdint>
#include <memory>

#include "core/qv_controls.h"
#include "game/app_preferences.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_application.h"

class CAppBigWheel;
class CAppFontManager;
class CAppLoadScreen;
class CAppMinimise;
class CAppSmallWheel;
class CQVFFormHandler;
class CQVFHighscores;

// The form ids the application opens and looks for.
constexpr uint16_t APP_FORM_TITLE = 1000;
constexpr uint16_t APP_FORM_GAME = 1010;
constexpr uint16_t APP_FORM_USER = 1190;
constexpr uint16_t APP_FORM_SELECT_USER = 1191;
constexpr uint16_t APP_FORM_ERROR_ALERT = 1194;
constexpr uint16_t APP_FORM_FATAL_ALERT = 1196;
constexpr uint16_t APP_FORM_PAUSE_ALERT = 1296;
constexpr uint16_t APP_FORM_EXIT_ALERT = 1330;
constexpr uint16_t APP_FORM_NO_PUZZLE_ALERT = 1335;

// The pending user actions, carried out at the start of the next frame.
enum AppUserAction : uint32_t {
  APP_ACTION_NONE = 0,
  APP_ACTION_SWITCH = 1,
  APP_ACTION_RENAME = 2,
  APP_ACTION_IMPORT = 3,  // create or import
};

// The fonts' glyph order handed to the font manager (146 characters).
extern const WCHAR g_appCharacterSet[];
// The name of the music module in the content folder.
extern const WCHAR g_appMusicFile[];  // "Vantaro-Music.it"
// The start-up's blob sets in load order, one group per load-screen step (-1 ends a group,
// -2 stands for the plane 0, -3 ends the list).
extern const int16_t g_appStartupSets[];

class CAppApplication : public CQVFApplication {
 public:
  CAppApplication();
  ~CAppApplication() override;

  uint16_t getScreenModes(const QVScreenMode** table) override;
  // Installs the mode's scalers (128 on both axes for an unknown code) and answers its
  // table, or null for a mode without one.
  const QVFLayoutTable* selectLayoutTable(uint16_t modeCode) override;
  // Idle-frame pacing: (2, 2) while something moved in the last 25 frames, (10, 10) after.
  void preFrame() override;
  // A pending user error, else a pending user action (0 after a successful one, so the form
  // tick runs; a failed one answers its status); then one more lookup row of each wheel.
  [[nodiscard]] QVStatus frameUpdate() override;
  // The framework's gadget types, then the game's forms and objects (app_registry.cpp).
  [[nodiscard]] QVStatus registerFactories() override;
  // The load screen, the framework, controls, music, the start-up blob sets, fonts, the
  // minimise button, high scores, preferences, the wheel renderers and the users, in that
  // order; the first failure ends the start with its status.
  [[nodiscard]] QVStatus startUp() override;
  // Saves the current user and the preferences, then releases everything in order; the
  // framework's shut-down answers. Safe after a start-up that stopped part-way.
  [[nodiscard]] QVStatus shutDown() override;
  // Menu command 1000 (code 1) opens the exit alert (1330) and answers 1; else 2.
  [[nodiscard]] QVStatus controlFallback(const CQVFControlEvent* event) override;
  void reportError(const char* sourcePath, int line, QVStatus status) override;

  // The four logo pieces 3313-3316 side by side, each layout entry 198 further right.
  void drawLogoStrip(int16_t x, int16_t y);
  // Loads "Vantaro-Music.it" through the audio manager; always 0 (the game plays on silent).
  [[nodiscard]] QVStatus startMusic();
  // The start-up blob sets and the plane 0, a load-screen step after each group; the first
  // failure is reported and answered.
  [[nodiscard]] QVStatus loadResourceGroups();

  // --- Users (the pending actions are carried out by the next frameUpdate) ---
  void requestSwitchUser(int16_t index, uint16_t returnForm);
  void requestRenameUser(const WCHAR* name, int16_t index);
  void requestImportUser(const WCHAR* name, int16_t index, uint16_t returnForm, int16_t previousCurrent,
                         uint8_t gender);
  // Error 1..8; handled at the next frame instead of any pending action.
  void postUserError(uint32_t code);
  // The user form's saveUser with the current user, when the user form is open; else 0.
  [[nodiscard]] QVStatus saveCurrentUser();
  // Rebuilds the user list from the save databases and restores the current user's forms
  // (start-up); opens the user form and the title as needed.
  [[nodiscard]] QVStatus restoreUsers(bool preferencesLoaded);
  // Opens alert 1194 with the title, message (gadget 20) and button (gadget 1) string ids.
  [[nodiscard]] QVStatus showErrorAlert(uint16_t titleId, uint16_t messageId, uint16_t buttonId);
  // Opens alert 1196; when it is not open afterwards, the quit is requested.
  [[nodiscard]] QVStatus showFatalAlert();

  uint32_t pendingAction() const { return m_pendingAction; }
  uint32_t pendingError() const { return m_pendingError; }
  int16_t pendingIndex() const { return m_pendingIndex; }
  uint16_t pendingReturnForm() const { return m_pendingReturnForm; }

  CQVFHighscores* highscores() const { return m_highscores.get(); }
  CAppPreferences* preferences() const { return m_preferences.get(); }
  CAppBigWheel* bigWheel() const { return m_bigWheel; }
  CAppSmallWheel* smallWheel() const { return m_smallWheel; }
  CQVFFormHandler* formHandler() const;

 private:
  [[nodiscard]] QVStatus runPendingAction();
  [[nodiscard]] QVStatus runSwitch();
  [[nodiscard]] QVStatus runRename();
  [[nodiscard]] QVStatus runImport();
  [[nodiscard]] QVStatus handleUserError();
  // Marks every form closing and runs the form tick, which removes them.
  void closeEveryForm();
  // Opens a new form of the class over the stack; its status.
  [[nodiscard]] QVStatus openUserForm();
  [[nodiscard]] QVStatus openTitleForm();
  void deleteWheels();
  // Unloads and deletes the game's load screen (start-up and shut-down only).
  void releaseLoadScreen();

  uint32_t m_pendingAction = APP_ACTION_NONE;
  int16_t m_pendingIndex = -1;
  WCHAR m_pendingName[APP_USER_NAME_UNITS] = {};
  int16_t m_pendingPrevious = -1;
  uint16_t m_pendingReturnForm = 0;
  uint8_t m_pendingGender = 0;
  uint32_t m_pendingError = 0;
  std::unique_ptr<CQVFHighscores> m_highscores;
  std::unique_ptr<CAppPreferences> m_preferences;
  // The game's load screen, minimise button and font manager, lent to the base.
  std::unique_ptr<CAppLoadScreen> m_ownLoadScreen;
  std::unique_ptr<CAppMinimise> m_ownMinimise;
  std::unique_ptr<CAppFontManager> m_ownFonts;
  CAppBigWheel* m_bigWheel = nullptr;      // owned
  CAppSmallWheel* m_smallWheel = nullptr;  // owned
};

// The game's maker of its application object, handed to the framework's callback table.
CQVFApplication* AppCreateApplication();

// The game's default key assignment, handed to the controls manager: Up and Down, then Left,
// Right and Enter where the device has a direction pad (the extra buttons otherwise), and the
// phone keypad's digits on a Smartphone. Answers 0: the map is what it made.
[[nodiscard]] QVStatus AppAssignDefaultKeys(QVControlsManager* manager);
