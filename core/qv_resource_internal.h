// Seams of the resource code: the sample table that a mode or language change reloads.
#pragma once

#include "base/qv_types.h"

// Frees the loaded sound samples before the sources' data is unloaded, and loads them
// again afterwards (through the sound API).
void QVResourceDeleteSamples();
void QVResourceLoadSamples();
