// The executable's own resources: its string table and its icon, compiled into the program and
// registered at start. Nothing else (dialogs, bitmaps, accelerators, menu bars) exists.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/qv_win_internal.h"

namespace {
// Made on first use and never destroyed, so it can be used during static initialisation and at
// exit.
std::map<uint16_t, std::u16string>& Strings() {
  static auto* m = new std::map<uint16_t, std::u16string>();
  return *m;
}
// Each icon is held by pointer because its address serves as the HICON and must not move when the
// vector grows.
std::vector<std::unique_ptr<QVExeIcon>>& Icons() {
  static auto* v = new std::vector<std::unique_ptr<QVExeIcon>>();
  return *v;
}
}  // namespace

// Replaces the whole table. Null entries leave it empty, null texts are skipped, and the last of
// two equal ids wins.
void QVPlatformSetExecutableStrings(const QVExeStringEntry* entries, size_t count) {
  Strings().clear();
  for (size_t i = 0; entries && i < count; ++i)
    if (entries[i].text) Strings()[entries[i].id] = entries[i].text;
}

void QVPlatformSetExecutableIcon(uint16_t id, int w, int h, const uint32_t* argb) {
  auto& icons = Icons();
  for (auto& ic : icons)
    if (ic->id == id) {
      // The old record is emptied, not erased, so a handle still held points at a live object that
      // lookups treat as no icon.
      ic->argb.clear();
      ic->w = ic->h = 0;
    }
  // Checked after the old icon is retired, so passing null pixels removes it.
  if (!argb || w <= 0 || h <= 0 || w > 1024 || h > 1024) return;
  auto ic = std::make_unique<QVExeIcon>();
  ic->id = id;
  ic->w = w;
  ic->h = h;
  ic->argb.assign(argb, argb + (size_t)w * (size_t)h);
  icons.push_back(std::move(ic));
}

void QVExeResourcesClear() {
  Strings().clear();
  Icons().clear();
}

const QVExeIcon* QVExeIconFromHandle(HICON icon) {
  // Compares addresses only, so an unknown handle is never dereferenced.
  for (auto& ic : Icons())
    if ((HICON)ic.get() == icon && !ic->argb.empty()) return ic.get();
  return nullptr;
}

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int maxChars) {
  if (!buffer || maxChars <= 0) return 0;
  buffer[0] = 0;
  if (id > 0xFFFF) return 0;
  auto it = Strings().find((uint16_t)id);
  if (it == Strings().end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // Leaves room for the terminator: "Hello" with maxChars 4 gives "Hel" and returns 3.
  int n = std::min<int>((int)it->second.size(), maxChars - 1);
  std::memcpy(buffer, it->second.data(), (size_t)n * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  uint16_t id = (uint16_t)(uintptr_t)name;
  for (auto& ic : Icons())
    if (ic->id == id && !ic->argb.empty()) return (HICON)ic.get();
  return nullptr;
}

// Frees nothing, since the table owns the icons; it only reports whether the handle is current.
BOOL DestroyIcon(HICON icon) { return QVExeIconFromHandle(icon) ? TRUE : FALSE; }

HRSRC FindResourceW(HINSTANCE, LPCWSTR, LPCWSTR) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}
HGLOBAL LoadResource(HINSTANCE, HRSRC) { return nullptr; }
DWORD SizeofResource(HINSTANCE, HRSRC) { return 0; }
LPVOID LockResource(HGLOBAL data) { return data; }
HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR) { return nullptr; }

HINSTANCE GetModuleHandleW(LPCWSTR name) {
  // Only the address matters, as a unique non-null handle.
  static int self;
  return name ? nullptr : (HINSTANCE)&self;
}
