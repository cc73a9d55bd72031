// Lays a dialog out again from its template in the executable: every control goes back to
// its template rectangle and gets its template text, icon or bitmap, and lists and combo boxes
// select their first entry (after a rotation or a change of screen size, for example).
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_win.h"

// 0; -1 when the executable holds no dialog template with this id (this program's holds none);
// -10 (nothing changed) when the template is damaged.
[[nodiscard]] QVStatus QVRelayoutDialog(HWND dialog, uint16_t templateId);
// The same over the template's bytes (little-endian, the classic layout: header, menu, class,
// title, the font when the style has it, then each control's record aligned to 4 bytes). The
// whole template is read before any control changes, so a damaged one changes nothing.
// Controls the dialog does not have are skipped.
[[nodiscard]] QVStatus QVRelayoutDialogTemplate(HWND dialog, QVByteReader dialogTemplate);
