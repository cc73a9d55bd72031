// The database folders (from the install key in the registry), path building, the search
// for database files, and the core database object's field access.
#include <cstring>
#include <mutex>

#include "base/qv_bytes.h"
#include "core/qv_core_context.h"
#include "core/qv_database.h"
#include "core/qv_database_internal.h"
#include "core/qv_strings.h"
#include "platform/qv_file.h"
#include "platform/qv_registry.h"
#include "platform/qv_settings.h"

namespace {

// Finds .pdb files in a numbered list of folders, creates new ones, and reads or writes fields
// inside record blocks that the caller supplies. A lookup turns a folder index into a registry
// value or the executable's folder, joins the name to it and checks the header found there. The
// install key must be set first for the registry folders, and it is read again on each of those
// lookups. The core object also keeps a search position between findDatabase calls, while its
// field methods use only their arguments, store numbers big-endian and check the range before they
// touch a block.
std::mutex g_keyLock;  // not in the core context: a lock is no state to reset
constinit std::u16string& g_installKey = g_core.installKey;

// A string value of the install key, at most 256 bytes as the registry gives it.
bool ReadInstallValue(const char16_t* valueName, std::u16string* out) {
  // Works on a copy, so the lock is not held during the registry calls.
  std::u16string key;
  {
    std::lock_guard<std::mutex> lock(g_keyLock);
    key = g_installKey;
  }
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  WCHAR buf[128] = {};
  DWORD size = sizeof buf;
  DWORD type = 0;
  // A value larger than the buffer makes this call fail with an error code, so an overlong folder
  // is refused and not cut short.
  LONG rc = RegQueryValueExW(h, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  // The registry does not promise a terminating zero. The buffer starts zeroed, so only a value
  // that fills all 128 characters needs this one, and it then loses its last character.
  buf[127] = 0;
  *out = buf;
  while (out->size() > 1 && (out->back() == u'/' || out->back() == u'\\')) out->pop_back();
  // Trimming turns "C:/Data//" into "C:/Data" but stops at one character, so "/" stays the root.
  // An empty value counts as no folder.
  return !out->empty();
}

// Accepts a name only as a single path component: "a.b" passes, while "../x", "a/b" and ".hidden"
// fail. The leading dot rule agrees with findDatabase, which skips such files.
bool NameIsSafe(const WCHAR* name) {
  if (!name || !name[0] || name[0] == u'.') return false;
  for (const WCHAR* p = name; *p; ++p) {
    if (*p < 0x20 || *p == 0x7F || *p == u'/' || *p == u'\\') return false;
  }
  return true;
}

}  // namespace

// A null key is stored as an empty string.
void QVSetDatabaseInstallKey(const WCHAR* key) {
  std::lock_guard<std::mutex> lock(g_keyLock);
  g_installKey = key ? key : u"";
}

// The pointer leads into the shared string itself, so it holds only until the next
// QVSetDatabaseInstallKey.
const WCHAR* QVGetDatabaseInstallKey() {
  // The key changes only during start-up, before any database is used.
  return g_installKey.c_str();
}

bool QVGetDatabaseFolder(int index, std::u16string* folder) {
  if (index < 0 || index >= QVDB_FOLDER_COUNT) return false;
  if (index == QVDB_FOLDER_SAVE) return ReadInstallValue(u"SaveDir", folder);
  if (index == QVDB_FOLDER_INSTALL) return ReadInstallValue(u"InstallDir", folder);
  // Needs no registry value, which is why QVDbCreateFile can fall back on this folder.
  if (index == QVDB_FOLDER_CURRENT) {
    *folder = QVUtf8ToUtf16(QVExecutableDir());
    return true;
  }
  // The digit overwrites the terminator of "SaveDir" and a new zero follows it. Index 5 gives '0'
  // + 3, so the value read is "SaveDir3".
  char16_t value[16] = u"SaveDir";
  value[7] = char16_t(u'0' + (index - 2));
  value[8] = 0;
  return ReadInstallValue(value, folder);
}

// Joins folder and name with a forward slash, so "C:/Data" and "Notes" give "C:/Data/Notes.pdb"
// when the extension is asked for. The path buffer must hold QVDB_PATH_MAX characters.
QVStatus QVBuildDatabasePath(int folderIndex, const WCHAR* name, bool withExtension, bool create,
                             WCHAR* path) {
  if (!path) return QVSTATUS_FAILED;
  // From here on, a failure leaves an empty string in path and not old contents.
  path[0] = 0;
  if (!NameIsSafe(name)) return QVSTATUS_FAILED;
  std::u16string folder;
  if (!QVGetDatabaseFolder(folderIndex, &folder)) return QVSTATUS_FAILED;
  std::u16string full = folder + u"/" + name;
  if (withExtension) full += u".pdb";
  // The length is checked before the folder is made, so a path that is too long leaves no new
  // folder behind.
  if (!QVDbCopyPath(full, path)) return QVSTATUS_FAILED;
  // A folder that cannot be made shows as the failed create of the file in it.
  if (create) (void)QVMakeFolderPath(QVPathToUtf8(folder));
  return QVSTATUS_OK;
}

bool QVDbCopyPath(const std::u16string& from, WCHAR* to) {
  // Equality fails too, because the terminating zero needs the last place in the buffer.
  if (from.size() >= QVDB_PATH_MAX) return false;
  std::memcpy(to, from.c_str(), (from.size() + 1) * sizeof(WCHAR));
  return true;
}

// Null counts as an empty text.
size_t QVDbTextLength(const WCHAR* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

QVFile* QVDbOpenMatching(const WCHAR* name, uint32_t creator, uint32_t type, bool anyName,
                         QVPdbHeader* header, WCHAR* pathOut) {
  std::u16string wanted(name ? name : u"");
  // Stored names are cut to this length, so the wanted name must be cut as well or a long one
  // would never equal its own header. The file name below still uses the full name.
  if (wanted.size() > QVPDB_MAX_NAME) wanted.resize(QVPDB_MAX_NAME);
  // The folder order is the precedence: of two matching files, the one in the lower index is
  // opened.
  for (int i = 0; i < QVDB_FOLDER_COUNT; ++i) {
    WCHAR path[QVDB_PATH_MAX];
    if (QVBuildDatabasePath(i, name, true, false, path) != QVSTATUS_OK) continue;
    QVFile* f = QVFileOpenW(path, "rb");
    if (!f) continue;
    uint8_t header78[QVPDB_HEADER_SIZE];
    QVPdbHeader h;
    // A header shorter than its fixed part never matches.
    if (QVFileRead(header78, 1, QVPDB_HEADER_SIZE, f) == QVPDB_HEADER_SIZE &&
        QVPdbParseHeader(header78, QVPDB_HEADER_SIZE, &h) == QVSTATUS_OK && h.creator == creator &&
        h.type == type && (anyName || QVNameEqualsNoCase(std::u16string(h.name), wanted))) {
      // Copies the entire array, so pathOut must have room for QVDB_PATH_MAX characters whatever
      // the path's length.
      std::memcpy(pathOut, path, sizeof path);
      *header = h;
      // The caller now owns the open file and must close it. Its position is just past the header,
      // where QVDbReadTable begins.
      return f;
    }
    (void)QVFileClose(f);  // read only: closing it cannot lose anything
  }
  return nullptr;
}

QVStatus QVDbCreateFile(const WCHAR* name, uint32_t creator, uint32_t type, uint16_t attributes) {
  WCHAR path[QVDB_PATH_MAX];
  // The second folder is tried only when no path can be built for the first. A write that fails
  // later does not lead to another attempt.
  if (QVBuildDatabasePath(QVDB_FOLDER_SAVE, name, true, true, path) != QVSTATUS_OK &&
      QVBuildDatabasePath(QVDB_FOLDER_CURRENT, name, true, true, path) != QVSTATUS_OK)
    return QVSTATUS_FAILED;
  QVPdbHeader h;
  QVPdbSetName(&h, name);
  h.attributes = attributes;
  h.version = 1;
  h.type = type;
  h.creator = creator;
  // The two extra bytes are the zero filler that follows the empty table, so the new file is 80
  // bytes long and passes the length check at open.
  uint8_t bytes[QVPDB_HEADER_SIZE + 2] = {};
  QVPdbWriteHeader(h, bytes);
  return QVWriteWholeFile(QVPathToUtf8(path), bytes, sizeof bytes) ? QVSTATUS_OK : QVSTATUS_FAILED;
}

QVStatus QVDbReadTable(QVFile* f, const QVPdbHeader& header, bool resource,
                       std::vector<QVPdbTableEntry>* table) {
  const int64_t length = QVFileLength(f);
  const size_t n = header.count;
  // Compares the claimed count with the real length before allocating. Three records need 80 + 3 x
  // 8 = 104 bytes, so a 100-byte file with that count fails here.
  if (length < 0 || uint64_t(length) < QVPdbDataStart(resource, n)) return QVSTATUS_FAILED;
  std::vector<uint8_t> raw(n * (resource ? QVPDB_RESOURCE_ENTRY_SIZE : QVPDB_RECORD_ENTRY_SIZE));
  if (!raw.empty() && QVFileRead(raw.data(), 1, raw.size(), f) != raw.size()) return QVSTATUS_FAILED;
  return QVPdbParseTable(raw.data(), raw.size(), resource, header.count, uint64_t(length), table);
}

bool QVDbBeginFile(const QVPdbHeader& header, size_t n, QVByteWriter* w) {
  if (n > 0xFFFF) return false;
  QVPdbHeader h = header;
  h.count = uint16_t(n);
  // Reserves the header's place, then fills it at the start of the buffer. The writer must
  // therefore be empty on entry, and table entries can be appended afterwards.
  w->zeros(QVPDB_HEADER_SIZE);
  QVPdbWriteHeader(h, w->buffer().data());
  return true;
}

// ---- CQVCoreDatabaseWin32 ---------------------------------------------------------------

CQVCoreDatabaseWin32::CQVCoreDatabaseWin32() {}
CQVCoreDatabaseWin32::~CQVCoreDatabaseWin32() { endSearch(); }

void CQVCoreDatabaseWin32::endSearch() {
  if (m_search) QVFindClose(m_search);
  m_search = nullptr;
}

// Each call gives the next match, resuming from the folder and open listing left by the last one.
// A nonzero restart begins again at folder 0. The name given out comes from the file name, not
// from the header.
QVStatus CQVCoreDatabaseWin32::findDatabase(uint32_t creator, uint32_t type, uint8_t restart,
                                            WCHAR* nameOut) {
  if (restart) {
    endSearch();
    m_folder = 0;
    m_seenFolders.clear();
  }
  for (;;) {
    std::string file;
    if (m_search) {
      if (!QVFindNextFile(m_search, &file)) {
        // This folder is used up; the next turn of the loop opens the following one.
        endSearch();
        ++m_folder;
        continue;
      }
    } else {
      // The index stays at the end, so further calls keep failing until a restart.
      if (m_folder >= QVDB_FOLDER_COUNT) return QVSTATUS_FAILED;
      std::u16string folder;
      std::string canonical;
      if (!QVGetDatabaseFolder(m_folder, &folder) ||
          (canonical = QVCanonicalFolder(QVPathToUtf8(folder))).empty()) {
        ++m_folder;
        continue;
      }
      bool seen = false;
      for (const auto& s : m_seenFolders) seen = seen || s == canonical;
      if (seen) {  // the same folder under two values is listed once
        ++m_folder;
        continue;
      }
      // Noted before the listing starts, so even a folder without any .pdb file is not tried
      // twice.
      m_seenFolders.push_back(canonical);
      m_folderPath = canonical;
      // The first file name arrives with the open listing and goes through the same checks below
      // as later ones.
      m_search = QVFindFirstFile(canonical, ".pdb", &file);
      if (!m_search) {
        ++m_folder;
        continue;
      }
    }
    std::u16string base = QVUtf8ToUtf16(file);
    base.resize(base.size() - 4);  // without ".pdb"
    // With this cut, nameOut needs room for QVPDB_MAX_NAME characters and a zero.
    if (base.size() > QVPDB_MAX_NAME) base.resize(QVPDB_MAX_NAME);
    // The listing stays open across this and the later skips, so the loop moves on to the next
    // file.
    if (base.empty() || base[0] == u'.') continue;
    QVFile* f = QVFileOpen(m_folderPath + "/" + file, "rb");
    if (!f) continue;
    uint8_t bytes[QVPDB_HEADER_SIZE];
    QVPdbHeader h;
    bool match = QVFileRead(bytes, 1, sizeof bytes, f) == sizeof bytes &&
                 QVPdbParseHeader(bytes, sizeof bytes, &h) == QVSTATUS_OK && h.creator == creator &&
                 h.type == type;
    (void)QVFileClose(f);  // read only
    if (!match) continue;
    std::memcpy(nameOut, base.c_str(), (base.size() + 1) * sizeof(WCHAR));
    return QVSTATUS_OK;
  }
}

// ---- Record fields -----------------------------------------------------------------------

namespace {
// True when count bytes at offset lie inside a block of size bytes (and the block is there).
bool FieldFits(const void* block, uint32_t size, uint32_t offset, uint64_t count) {
  // The sum is made in 64 bits. In 32 bits, offset 0xFFFFFFFE with count 4 would wrap to 2 and
  // seem to fit.
  return (block || count == 0) && uint64_t(offset) + count <= size;
}
}  // namespace

QVStatus CQVCoreDatabase::putBytes(uint8_t* block, uint32_t size, const uint8_t* source, uint32_t offset,
                                   uint16_t count) {
  return moveIn(block, size, offset, source, count);
}
// Stores one byte for each character and adds no terminator, so count is both the characters read
// from text and the bytes written.
QVStatus CQVCoreDatabase::putNarrowText(uint8_t* block, uint32_t size, const WCHAR* text, uint32_t offset,
                                        uint16_t count) {
  if (!FieldFits(block, size, offset, count) || (count && !text)) return QVSTATUS_FAILED;
  for (uint16_t i = 0; i < count; ++i) block[offset + i] = QVNarrowAnsi(text[i]);
  return QVSTATUS_OK;
}
QVStatus CQVCoreDatabase::getBytes(uint8_t* dest, const uint8_t* block, uint32_t size, uint32_t offset,
                                   uint16_t count) {
  return moveOut(dest, block, size, offset, count);
}
QVStatus CQVCoreDatabase::getWideText(WCHAR* dest, const uint8_t* block, uint32_t size, uint32_t offset,
                                      uint16_t count) {
  // A null block becomes a reader of size 0, so the range check refuses it whenever bytes are
  // wanted.
  QVByteReader text = QVByteReader(block, block ? size : 0).sub(offset, count);
  if (!text.ok() || (count && !dest)) return QVSTATUS_FAILED;
  for (uint16_t i = 0; i < count; ++i) dest[i] = QVWidenAnsi(text.u8());
  return QVSTATUS_OK;
}
// All checks come before the copy, so a failed call leaves the block unchanged. A count of 0 may
// come with null pointers, which memcpy must not be given.
QVStatus CQVCoreDatabase::moveIn(uint8_t* block, uint32_t size, uint32_t offset, const void* source,
                                 uint32_t count) {
  if (!FieldFits(block, size, offset, count) || (count && !source)) return QVSTATUS_FAILED;
  if (count) std::memcpy(block + offset, source, count);
  return QVSTATUS_OK;
}
QVStatus CQVCoreDatabase::moveOut(void* dest, const uint8_t* block, uint32_t size, uint32_t offset,
                                  uint32_t count) {
  QVByteReader part = QVByteReader(block, block ? size : 0).sub(offset, count);
  if (!part.ok() || (count && !dest)) return QVSTATUS_FAILED;
  return part.bytes(dest, count) ? QVStatus(QVSTATUS_OK) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVCoreDatabase::putU8(uint8_t* block, uint32_t size, uint32_t offset, uint8_t value) {
  if (!FieldFits(block, size, offset, 1)) return QVSTATUS_FAILED;
  block[offset] = value;
  return QVSTATUS_OK;
}
uint8_t CQVCoreDatabase::getU8(const uint8_t* block, uint32_t size, uint32_t offset) {
  return QVByteReader(block, block ? size : 0).u8At(offset);
}
QVStatus CQVCoreDatabase::putU16(uint8_t* block, uint32_t size, uint32_t offset, uint16_t value) {
  if (!FieldFits(block, size, offset, 2)) return QVSTATUS_FAILED;
  // High byte first: 0x1234 is stored as 12 34, whatever the machine's own byte order.
  QVPutU16BE(block + offset, value);
  return QVSTATUS_OK;
}
uint16_t CQVCoreDatabase::getU16(const uint8_t* block, uint32_t size, uint32_t offset) {
  return QVByteReader(block, block ? size : 0).u16beAt(offset);
}
QVStatus CQVCoreDatabase::putU32(uint8_t* block, uint32_t size, uint32_t offset, uint32_t value) {
  if (!FieldFits(block, size, offset, 4)) return QVSTATUS_FAILED;
  QVPutU32BE(block + offset, value);
  return QVSTATUS_OK;
}
uint32_t CQVCoreDatabase::getU32(const uint8_t* block, uint32_t size, uint32_t offset) {
  return QVByteReader(block, block ? size : 0).u32beAt(offset);
}
// One check covers all 8 bytes, so a value is never half written. The high half goes first, which
// makes the whole field big-endian.
QVStatus CQVCoreDatabase::putU64(uint8_t* block, uint32_t size, uint32_t offset, uint64_t value) {
  if (!FieldFits(block, size, offset, 8)) return QVSTATUS_FAILED;
  QVPutU32BE(block + offset, uint32_t(value >> 32));
  QVPutU32BE(block + offset + 4, uint32_t(value));
  return QVSTATUS_OK;
}
uint64_t CQVCoreDatabase::getU64(const uint8_t* block, uint32_t size, uint32_t offset) {
  QVByteReader field = QVByteReader(block, block ? size : 0).sub(offset, 8);
  // The halves are read in separate statements because the order of two reads within one
  // expression is not fixed.
  const uint64_t high = field.u32be();
  const uint64_t low = field.u32be();
  // A field outside the block gives 0, which a caller cannot tell from a stored 0.
  return field.ok() ? (high << 32) | low : 0;
}
