// The core library's one state object and the reset that puts it back to its start value.
#include "core/qv_core_context.h"

#include <memory>

#include "core/qv_database.h"
#include "core/qv_font.h"
#include "core/qv_prefs.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_sound.h"
#include "core/qv_startup.h"

QVCoreContext g_core;

void QVCoreReset() {
  // What the state owns goes first, each part by the call that frees it in the shut-down, in
  // an order that never leaves a pointer to freed memory in use:
  // 1. Sound: the device stops mixing and goes, the song player before it (it borrows the
  //    device's mixer), then the samples (their voices silenced first) and their table.
  _UnloadSampleResources();
  // 2. Fonts: the slots' platform fonts and the table.
  QVDeleteAllFonts();
  // 3. Graphics: the sprite sets, then the blob map they fill, the planes and the plane table,
  //    the back buffer and the scaled plane, the memory contexts.
  (void)QVStopGraphics();  // answers 0 always
  // 4. The preference store, closed without being written.
  QVResetPreferences();
  // 5. The resource sources, after the samples that point into their data.
  g_core.resources.reset();
  // Then every member back to its default. The context is rebuilt in place rather than
  // assigned, so its non-movable parts (the resource manager, the atomic string loader) need
  // nothing of their own, and every global name bound to a member still refers to it.
  std::destroy_at(&g_core);
  std::construct_at(&g_core);
}
