// The library's system fonts: 16 font slots with eight default faces made at start-up, a
// 16-deep selection stack on the drawing context, and single-line text drawn on an anchor
// point in a colour of the colour table.
#pragma once

#include "base/qv_types.h"
#include "platform/qv_win_font.h"
#include "platform/qv_wintypes.h"

inline constexpr int QV_FONT_SLOTS = 16;
inline constexpr int QV_FONT_STACK_DEPTH = 16;

enum QVTextAlign : uint16_t { QVALIGN_LEFT = 0, QVALIGN_CENTRE = 1, QVALIGN_RIGHT = 2 };

// Start-up: the slot table (empty), the stack (empty) and the default faces. -9 without memory.
[[nodiscard]] QVStatus QVStartFont();
// Shut-down: deletes every font and the table; nothing when there is none.
void QVDeleteAllFonts();
[[nodiscard]] QVStatus QVCreateDefaultFonts();
// Replaces a slot's font with one of the face, height and weight given. Slots run 0-15.
[[nodiscard]] QVStatus QVCreateFont(int16_t slot, const WCHAR* face, int16_t height, uint8_t bold,
                                    uint8_t italic);
[[nodiscard]] QVStatus QVCreateFontIndirect(int16_t slot, const LOGFONTW* description);
[[nodiscard]] QVStatus QVDeleteFont(int16_t slot);
// Selects a slot's font and pushes the one it replaces; on graphics wider than 320 slots 0-3
// stand for the larger faces 4-7. -1 with a full stack (the font is still selected).
[[nodiscard]] QVStatus QVSetFont(int16_t slot);
// Selects a slot's font as it is, without pushing.
[[nodiscard]] QVStatus QVSwitchFont(int16_t slot);
// Pops and selects the font below; nothing at depth 0.
void QVRestoreFont();
// The height of "*" in the selected font.
int16_t QVGetCharHeight();
// Draws text with its box anchored at (x, y): left, centred or right of x, top at y.
[[nodiscard]] QVStatus QVDrawText(const WCHAR* text, int16_t x, int16_t y, uint16_t align,
                                  uint8_t colourIndex);
// Copies string stringId into buffer (at most 1024 units with the terminator): 1 found, 0 not.
[[nodiscard]] int QVCopyStringResource(WCHAR* buffer, uint16_t stringId);
// Draws string stringId as QVDrawText does; -5 when there is no such string.
[[nodiscard]] QVStatus QVDrawTextResource(uint16_t stringId, int16_t x, int16_t y, uint16_t align,
                                          uint8_t colourIndex);

// For tests: the font in a slot (null when empty or out of range) and the stack depth.
HFONT QVGetFontSlot(int16_t slot);
int16_t QVGetFontStackDepth();
