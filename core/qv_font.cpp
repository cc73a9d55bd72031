// System fonts (see qv_font.h): slots, the selection stack and anchored text.
#include "core/qv_font.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/qv_blit.h"
#include "core/qv_core_context.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_strings.h"

// Keeps a table of GDI font handles and a stack of the handles they displaced, both living in the
// shared core context. Start-up clears the table and makes the default faces; callers then select
// by slot, measure or draw through the current drawing DC, and restore in reverse order. Creating
// into a slot first deletes what it held, even if the new font then fails. The text functions use
// whatever font the DC has selected, so selection comes first.
constinit HFONT*& g_fontTable = g_core.fontTable;

namespace {

constinit HFONT (&g_fontStack)[QV_FONT_STACK_DEPTH] = g_core.fontStack;
constinit int16_t& g_fontDepth = g_core.fontDepth;

bool ValidSlot(int16_t slot) { return slot >= 0 && slot < QV_FONT_SLOTS; }

struct DefaultFace {
  int16_t height;
  uint8_t bold;
};
// Indexed by slot. Entries 4-7 repeat the weights of 0-3 at twice the height, which lets
// EffectiveSlot simply add 4: slot 2 (18, regular) becomes slot 6 (36, regular).
constexpr DefaultFace kDefaults[8] = {{14, 0}, {14, 1}, {18, 0}, {18, 1}, {28, 0}, {28, 1}, {36, 0}, {36, 1}};

// Slot 0-3 become 4-7 on graphics wider than 320; other slots stay.
int16_t EffectiveSlot(int16_t slot) {
  return (slot <= 3 && QVGetGraphicsWidth() > 320) ? int16_t(slot + 4) : slot;
}

}  // namespace

QVStatus QVStartFont() {
  if (!g_fontTable) {
    g_fontTable = new (std::nothrow) HFONT[QV_FONT_SLOTS];
    if (!g_fontTable) return QVSTATUS_NOMEMORY;
  }
  // new[] leaves the handles uninitialised, and QVCreateFontIndirect deletes any non-null handle
  // it finds in a slot, so all must be null before the default faces are made.
  for (int i = 0; i < QV_FONT_SLOTS; ++i) g_fontTable[i] = nullptr;
  g_fontDepth = 0;
  return QVCreateDefaultFonts();
}

void QVDeleteAllFonts() {
  if (!g_fontTable) return;
  for (int16_t i = 0; i < QV_FONT_SLOTS; ++i) (void)QVDeleteFont(i);  // with a table: always 0
  delete[] g_fontTable;
  g_fontTable = nullptr;
  g_fontDepth = 0;
}

QVStatus QVCreateDefaultFonts() {
  // A font that cannot be made leaves its slot empty; the start goes on without it.
  for (int16_t i = 0; i < 8; ++i) (void)QVCreateFont(i, u"Tahoma", kDefaults[i].height, kDefaults[i].bold, 0);
  return QVSTATUS_OK;
}

QVStatus QVCreateFontIndirect(int16_t slot, const LOGFONTW* description) {
  if (!g_fontTable || !ValidSlot(slot) || !description) return QVSTATUS_FAILED;
  (void)QVDeleteFont(slot);  // table and slot checked above: always 0
  g_fontTable[slot] = CreateFontIndirectW(description);
  return g_fontTable[slot] ? QVSTATUS_OK : QVSTATUS_FAILED;
}

QVStatus QVCreateFont(int16_t slot, const WCHAR* face, int16_t height, uint8_t bold, uint8_t italic) {
  LOGFONTW lf;
  // Zeroed fields leave the choice to GDI, and the zeros also terminate the face name: the copy
  // stops after LF_FACESIZE - 1 units, so a longer name is cut and a null face leaves it empty.
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : 0;
  lf.lfItalic = italic;
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return QVCreateFontIndirect(slot, &lf);
}

// Blanked stack entries still count towards the depth, so pushes and pops stay paired;
// QVRestoreFont pops such an entry without selecting anything.
QVStatus QVDeleteFont(int16_t slot) {
  if (!g_fontTable || !ValidSlot(slot)) return QVSTATUS_FAILED;
  HFONT f = g_fontTable[slot];
  if (!f) return QVSTATUS_OK;
  g_fontTable[slot] = nullptr;
  // A font still on the stack or selected is freed by the platform once it is deselected.
  for (int i = 0; i < g_fontDepth; ++i)
    if (g_fontStack[i] == f) g_fontStack[i] = nullptr;
  DeleteObject(f);
  return QVSTATUS_OK;
}

QVStatus QVSetFont(int16_t slot) {
  if (!g_fontTable || !ValidSlot(slot)) return QVSTATUS_FAILED;
  HFONT font = g_fontTable[EffectiveSlot(slot)];
  HDC dc = QVGetDrawDC();
  HGDIOBJ old = (font && dc) ? SelectObject(dc, font) : nullptr;
  // Null is pushed when nothing was selected, so each successful call is matched by one
  // QVRestoreFont. After a failure nothing was pushed, and restoring would pop an outer caller's
  // font.
  if (g_fontDepth >= QV_FONT_STACK_DEPTH) return QVSTATUS_FAILED;
  g_fontStack[g_fontDepth++] = static_cast<HFONT>(old);
  return QVSTATUS_OK;
}

QVStatus QVSwitchFont(int16_t slot) {
  if (!g_fontTable || !ValidSlot(slot)) return QVSTATUS_FAILED;
  HFONT font = g_fontTable[slot];
  HDC dc = QVGetDrawDC();
  if (font && dc) SelectObject(dc, font);
  return QVSTATUS_OK;
}

void QVRestoreFont() {
  if (g_fontDepth <= 0) return;
  HFONT f = g_fontStack[--g_fontDepth];
  HDC dc = QVGetDrawDC();
  if (f && dc) SelectObject(dc, f);
}

int16_t QVGetCharHeight() {
  SIZE size{0, 0};
  if (!GetTextExtentPoint32W(QVGetDrawDC(), u"*", 1, &size)) return 0;
  return int16_t(size.cy);
}

QVStatus QVDrawText(const WCHAR* text, int16_t x, int16_t y, uint16_t align, uint8_t colourIndex) {
  if (!text) return QVSTATUS_FAILED;
  HDC dc = QVGetDrawDC();
  SIZE size{0, 0};
  if (!dc || !GetTextExtentPoint32W(dc, text, -1, &size)) return QVSTATUS_FAILED;
  RECT box;
  if (align == QVALIGN_CENTRE) {
    // Halving rounds down: a text 51 wide at x = 100 gets a box from 75 to 125, one unit narrower
    // than itself. DT_NOCLIP below keeps its edge from being cut off.
    box.left = x - size.cx / 2;
    box.right = x + size.cx / 2;
  } else if (align == QVALIGN_RIGHT) {
    box.left = x - size.cx;
    box.right = x;
  } else {
    box.left = x;
    box.right = x + size.cx;
  }
  box.top = y;
  box.bottom = y + size.cy;
  // Colour-table entries are 0x00BBGGRR, the platform's colour form.
  COLORREF previousColour = SetTextColor(dc, g_colourTable[colourIndex]);
  int previousMode = SetBkMode(dc, TRANSPARENT);
  UINT format = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX |
                (align == QVALIGN_CENTRE  ? DT_CENTER
                 : align == QVALIGN_RIGHT ? DT_RIGHT
                                          : DT_LEFT);
  DrawTextW(dc, text, -1, &box, format);
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColour);
  return QVSTATUS_OK;
}

int QVCopyStringResource(WCHAR* buffer, uint16_t stringId) {
  if (!buffer) return 0;
  return QVReadStringResource(stringId, buffer, 1024);
}

QVStatus QVDrawTextResource(uint16_t stringId, int16_t x, int16_t y, uint16_t align, uint8_t colourIndex) {
  // Stays in scope until the return, so the text is still locked while QVDrawText uses it.
  QVResourceLock lock;
  const WCHAR* text = lock.lockString(stringId);
  if (!text) return QVSTATUS_NOTFOUND;
  return QVDrawText(text, x, y, align, colourIndex);
}

HFONT QVGetFontSlot(int16_t slot) { return g_fontTable && ValidSlot(slot) ? g_fontTable[slot] : nullptr; }
int16_t QVGetFontStackDepth() { return g_fontDepth; }
