// Dialog relayout from the executable's dialog template.
#include "core/qv_dialog.h"

#include <string>
#include <vector>

#include "core/qv_window.h"

namespace {
constexpr uint32_t DS_SETFONT = 0x40;
// Predefined control classes, by atom.
constexpr uint16_t ATOM_STATIC = 0x0082, ATOM_LISTBOX = 0x0083, ATOM_COMBOBOX = 0x0085;
// Static control kinds (the low bits of its style).
constexpr uint32_t SS_TYPEMASK = 0x1F, SS_ICON = 0x03, SS_BITMAP = 0x0E;
// A template's texts are at most this long; anything longer is damage, not a name.
constexpr size_t kMaxTextUnits = 1024;

// A name field: 0 (none), 0xFFFF and an ordinal, or a terminated UTF-16 text.
struct NameField {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::u16string text;
};

bool readText(QVByteReader& r, std::u16string* out) {
  out->clear();
  for (;;) {
    const uint16_t c = r.u16le();
    if (r.failed()) return false;
    if (c == 0) return true;
    if (out->size() == kMaxTextUnits) return false;
    *out += char16_t(c);
  }
}

bool readName(QVByteReader& r, NameField* out) {
  *out = NameField{};
  const uint16_t first = r.u16leAt(r.pos());
  if (r.failed()) return false;
  if (first == 0xFFFF) {
    r.u16le();
    out->isOrdinal = true;
    out->ordinal = r.u16le();
    return r.ok();
  }
  return readText(r, &out->text);
}

bool alignTo4(QVByteReader& r) { return r.seek((r.pos() + 3) & ~size_t(3)); }

struct ControlRecord {
  uint32_t style;
  int16_t x, y, cx, cy;
  uint16_t id;
  NameField cls, title;
};

void applyControl(HWND dialog, const ControlRecord& c) {
  HWND item = GetDlgItem(dialog, c.id);
  if (!item) return;
  RECT r{c.x, c.y, c.x + c.cx, c.y + c.cy};
  MapDialogRect(dialog, &r);
  MoveWindow(item, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  const uint16_t atom = c.cls.isOrdinal ? c.cls.ordinal : 0;
  if (atom == ATOM_LISTBOX) {
    SendMessageW(item, LB_SETCURSEL, 0, 0);
  } else if (atom == ATOM_COMBOBOX) {
    SendMessageW(item, CB_SETCURSEL, 0, 0);
  } else if (c.title.isOrdinal) {
    // An ordinal title names the picture of a static control.
    if (atom != ATOM_STATIC) return;
    const uint32_t kind = c.style & SS_TYPEMASK;
    HINSTANCE inst = QVGetInstance();
    if (kind == SS_ICON) {
      if (HICON icon = LoadIconW(inst, MAKEINTRESOURCEW(c.title.ordinal)))
        SendMessageW(item, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    } else if (kind == SS_BITMAP) {
      if (HBITMAP bitmap = LoadBitmapW(inst, MAKEINTRESOURCEW(c.title.ordinal)))
        SendMessageW(item, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    }
  } else {
    // Buttons, edits, statics and custom controls alike take their text.
    SetWindowTextW(item, c.title.text.c_str());
  }
}
}  // namespace

QVStatus QVRelayoutDialogTemplate(HWND dialog, QVByteReader r) {
  const uint32_t style = r.u32le();
  r.u32le();  // extended style
  const uint16_t count = r.u16le();
  r.skip(8);  // the dialog's own rectangle: the dialog keeps its place
  NameField menu, cls;
  std::u16string title, face;
  if (!readName(r, &menu) || !readName(r, &cls) || !readText(r, &title)) return QVSTATUS_NODATA;
  if (style & DS_SETFONT) {
    r.u16le();  // point size
    if (!readText(r, &face)) return QVSTATUS_NODATA;
  }
  std::vector<ControlRecord> controls;
  controls.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    if (!alignTo4(r)) return QVSTATUS_NODATA;
    ControlRecord c{};
    c.style = r.u32le();
    r.u32le();  // extended style
    c.x = r.i16le();
    c.y = r.i16le();
    c.cx = r.i16le();
    c.cy = r.i16le();
    c.id = r.u16le();
    if (!readName(r, &c.cls) || !readName(r, &c.title)) return QVSTATUS_NODATA;
    const uint16_t extra = r.u16le();
    if (!r.skip(extra)) return QVSTATUS_NODATA;
    controls.push_back(std::move(c));
  }
  if (r.failed()) return QVSTATUS_NODATA;
  for (const ControlRecord& c : controls) applyControl(dialog, c);
  return QVSTATUS_OK;
}

QVStatus QVRelayoutDialog(HWND dialog, uint16_t templateId) {
  HINSTANCE inst = QVGetInstance();
  HRSRC res = FindResourceW(inst, MAKEINTRESOURCEW(templateId), RT_DIALOG);
  if (!res) return QVSTATUS_FAILED;
  HGLOBAL data = LoadResource(inst, res);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return QVSTATUS_FAILED;
  return QVRelayoutDialogTemplate(dialog, QVByteReader(bytes, SizeofResource(inst, res)));
}
