// CAppApplication: the game's application object. So far it offers the game's eight screen
// modes and, for the chosen mode, its layout table and the four coordinate scalers, and it
// starts and stops the controls service around the framework.
#pragma once

#include "core/qv_controls.h"
#include "qvf/qvf_application.h"

class CAppApplication : public CQVFApplication {
 public:
  CAppApplication();

  uint16_t getScreenModes(const QVScreenMode** table) override;
  // Installs the mode's scalers (128 on both axes for an unknown code) and answers its
  // table, or null for a mode without one.
  const QVFLayoutTable* selectLayoutTable(uint16_t modeCode) override;
  // The framework's start-up, then the controls service (initialised with 0).
  [[nodiscard]] QVStatus startUp() override;
  // The controls service is shut down (it stores the key map) before the framework's shut-down.
  [[nodiscard]] QVStatus shutDown() override;
};

// The game's maker of its application object, handed to the framework's callback table.
CQVFApplication* AppCreateApplication();

// The game's default key assignment, handed to the controls manager: Up and Down, then Left,
// Right and Enter where the device has a direction pad (the extra buttons otherwise), and the
// phone keypad's digits on a Smartphone. Answers 0: the map is what it made.
[[nodiscard]] QVStatus AppAssignDefaultKeys(QVControlsManager* manager);
