// The core library's own alerts: a string of the executable's string table in four fields
// "kind|title|message|buttons", shown with the platform's message box, and the choice of
// alert for a failed start.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_win.h"

constexpr uint16_t QVALERT_NONE = 0xFFFF;  // nothing could be shown
constexpr int QVALERT_TEXT_UNITS = 1000;

// The executable's dialog with the alert's id when there is one (its result's low 16 bits),
// else the alert text: 0 for OK or Yes, 1 for Cancel or No, 0xFFFF when nothing could be shown.
uint32_t QVAlert(uint16_t id);
uint16_t QVShowAlert(uint16_t id);
// Start-up error handler: offers the status to AppOnError, then shows the status's alert.
// Answers 1, or 2 for a status without an alert of its own (shown as an internal error).
[[nodiscard]] QVStatus QVOnError(QVStatus status);
// The menu bar an alert dialog gets.
constexpr uint16_t QVALERT_DIALOG_MENUBAR = 7832;
// The procedure of alert dialogs: on its initialisation the dialog is centred in its parent's
// client area, the task bar is shown and the dialog gets its menu bar (answers 1); OK (1) and
// Cancel (2) end it with their id (answers 1); anything else answers 0.
INT_PTR QVGenericDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the executable's dialog with this id modally over the main window with
// QVGenericDialogProc: its result's low 16 bits, 0xFFFF when there is no such dialog or it
// could not be shown.
uint16_t QVShowDialog(uint16_t id);
// A topmost message box "Application Message" with one OK button.
void QVMessageBox(const WCHAR* text);
// 0 on a Pocket PC later than the first; else alert 4022 and -1.
[[nodiscard]] QVStatus QVCheckPocketPCVersion();
// The library's trace output: does nothing and answers 0.
int QVTrace(const char* format, ...);
