// The game's answer to the core library's request for its start-up configuration.
#pragma once

#include "core/qv_app.h"

// Fills the start-up record with the game's values; answers 0.
[[nodiscard]] QVStatus AppFillStartupConfig(QVStartupConfig* config);
