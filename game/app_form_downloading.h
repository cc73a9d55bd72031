// CAppDownloadingForm (form 1338): the box shown while puzzles download. Opening it starts the
// download the user's game mode asks for (the game of the day in mode 2, else a pack); every
// tick polls it once, so no frame waits on the network. It takes no input while it runs. At
// the end it closes and:
//   - a pack with a game to play: every form above the game form closes, the user form's
//     new-game flag is set and the game form starts its next round on the new pack;
//   - a game of the day with a puzzle to play: alert 1281 opens with the server's message;
//   - a failure, a setting that names no server, or a reply that left nothing to play:
//     alert 1337 (download failed) opens.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CQVFApplication;
class CAppUserForm;
class CAppGameForm;

constexpr uint16_t APP_FORM_DOWNLOADING = 1338;
constexpr uint16_t APP_FORM_DOWNLOAD_FAILED = 1337;
constexpr uint16_t APP_FORM_GOTD_READY = 1281;

class CAppDownloadingForm : public CQVFForm {
 public:
  static constexpr uint16_t kFormId = APP_FORM_DOWNLOADING;

  CAppDownloadingForm();
  ~CAppDownloadingForm() override = default;

  // The base open; the application (none: -50) and the user form (none: -50); then the start.
  // A download that does not start closes this form and opens 1337 at once.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  // One poll of the download while it runs, and its ending.
  [[nodiscard]] QVStatus onTick() override;
  // Nothing reaches the forms below while the download runs.
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  [[nodiscard]] QVStatus handleText(const WCHAR* text) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;

  bool running() const { return m_running != 0; }

 private:
  // This form closes and the alert opens over the stack.
  void closeAndOpen(uint16_t alertId);
  // The download ended with something to play, or without.
  void finish(bool ok);

  CQVFApplication* m_app = nullptr;
  CAppUserForm* m_user = nullptr;
  CAppGameForm* m_game = nullptr;
  uint8_t m_running = 0;
};

// Creates a downloading form with no parent (the type registry's factory).
CQVFObject* AppCreateDownloadingForm();
