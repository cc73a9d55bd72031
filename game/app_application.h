// CAppApplication: the game's application object. So far it offers the game's eight screen
// modes and, for the chosen mode, its layout table and the four coordinate scalers.
#pragma once

#include "qvf/qvf_application.h"

class CAppApplication : public CQVFApplication {
 public:
  CAppApplication();

  uint16_t getScreenModes(const QVScreenMode** table) override;
  // Installs the mode's scalers (128 on both axes for an unknown code) and answers its
  // table, or null for a mode without one.
  const QVFLayoutTable* selectLayoutTable(uint16_t modeCode) override;
};

// The game's maker of its application object, handed to the framework's callback table.
CQVFApplication* AppCreateApplication();
