// Database files: resource databases (entries by type and id) and record databases
// (entries by position), read whole at open (or, for resources, on demand in lazy mode) and
// written whole at save or close, atomically; plus the core database object that searches
// the database folders and packs big-endian fields into records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_types.h"
#include "core/qv_database_format.h"
#include "platform/qv_wintypes.h"

struct QVFindHandle;

constexpr size_t QVDB_PATH_MAX = 256;  // UTF-16 units with the terminator
constexpr int QVDB_FOLDER_COUNT = 13;
constexpr int QVDB_FOLDER_SAVE = 0;
constexpr int QVDB_FOLDER_INSTALL = 1;
constexpr int QVDB_FOLDER_CURRENT = 12;

// The install key under HKEY_LOCAL_MACHINE whose values name the database folders. The
// start-up code sets it from the executable's string table; until then it is the default.
void QVSetDatabaseInstallKey(const WCHAR* key);
const WCHAR* QVGetDatabaseInstallKey();

// The folder of index 0..12 (save folder, install folder, the ten further save folders,
// "." = the executable's folder) as a path without a trailing separator; false when the
// registry has no such value.
[[nodiscard]] bool QVGetDatabaseFolder(int index, std::u16string* folder);

// Builds folder "/" name (+ ".pdb") into path (QVDB_PATH_MAX units). With create, makes
// every missing folder first (failures ignored). -1 when the folder is absent, the name is
// empty or would leave the folder ('/', '\\', control characters, a leading '.'), or the
// path is too long.
[[nodiscard]] QVStatus QVBuildDatabasePath(int folderIndex, const WCHAR* name, bool withExtension,
                                           bool create, WCHAR* path);

// ---------------------------------------------------------------------------------------
class CQVCoreDatabase {
 public:
  virtual ~CQVCoreDatabase() {}
  // Enumerates the database files of a creator and type through the folders: restart for
  // the first, then clear for each next one. 0 with the file name (without ".pdb", at most
  // 31 characters) in nameOut (32 units), -1 at the end.
  [[nodiscard]] virtual QVStatus findDatabase(uint32_t creator, uint32_t type, uint8_t restart,
                                              WCHAR* nameOut) = 0;

  // Field access inside a record block of size bytes: numbers big-endian, texts as 8-bit
  // characters of the ANSI code page (put: the low byte of each unit narrowed; get: widened),
  // exactly count of them. A field that does not lie wholly inside the block (or a null
  // pointer with a count) is refused: puts and the copies answer -1, gets answer 0, and
  // nothing is written anywhere. Puts and copies answer 0 otherwise. The framework's
  // database wrappers and the serialisation stream all come here.
  [[nodiscard]] static QVStatus putBytes(uint8_t* block, uint32_t size, const uint8_t* source,
                                         uint32_t offset, uint16_t count);
  [[nodiscard]] static QVStatus putNarrowText(uint8_t* block, uint32_t size, const WCHAR* text,
                                              uint32_t offset, uint16_t count);
  [[nodiscard]] static QVStatus getBytes(uint8_t* dest, const uint8_t* block, uint32_t size, uint32_t offset,
                                         uint16_t count);
  [[nodiscard]] static QVStatus getWideText(WCHAR* dest, const uint8_t* block, uint32_t size, uint32_t offset,
                                            uint16_t count);
  [[nodiscard]] static QVStatus moveIn(uint8_t* block, uint32_t size, uint32_t offset, const void* source,
                                       uint32_t count);
  [[nodiscard]] static QVStatus moveOut(void* dest, const uint8_t* block, uint32_t size, uint32_t offset,
                                        uint32_t count);
  [[nodiscard]] static QVStatus putU8(uint8_t* block, uint32_t size, uint32_t offset, uint8_t value);
  static uint8_t getU8(const uint8_t* block, uint32_t size, uint32_t offset);
  [[nodiscard]] static QVStatus putU16(uint8_t* block, uint32_t size, uint32_t offset, uint16_t value);
  static uint16_t getU16(const uint8_t* block, uint32_t size, uint32_t offset);
  [[nodiscard]] static QVStatus putU32(uint8_t* block, uint32_t size, uint32_t offset, uint32_t value);
  static uint32_t getU32(const uint8_t* block, uint32_t size, uint32_t offset);
  [[nodiscard]] static QVStatus putU64(uint8_t* block, uint32_t size, uint32_t offset, uint64_t value);
  static uint64_t getU64(const uint8_t* block, uint32_t size, uint32_t offset);
};

class CQVResourceDatabase {
 public:
  virtual ~CQVResourceDatabase() {}
  [[nodiscard]] virtual QVStatus create(const WCHAR* name, uint32_t creator, uint32_t type) = 0;
  [[nodiscard]] virtual QVStatus open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t lazy,
                                      uint8_t anyName) = 0;
  [[nodiscard]] virtual QVStatus save() = 0;
  [[nodiscard]] virtual QVStatus close() = 0;
  // Forgets the open database without writing anything of it back: the file stays as it is.
  virtual void discard() = 0;
  [[nodiscard]] virtual QVStatus deleteDatabase() = 0;
  [[nodiscard]] virtual QVStatus addResource(uint32_t type, uint16_t id, uint32_t size, const void* data) = 0;
  [[nodiscard]] virtual QVStatus resizeResource(uint32_t type, uint16_t id, uint32_t newSize) = 0;
  [[nodiscard]] virtual QVStatus removeResource(uint32_t type, uint16_t id) = 0;
  virtual uint8_t* getResource(uint32_t type, uint16_t id) = 0;
  virtual uint16_t readResource(uint32_t type, uint16_t id, uint16_t maximum, void* buffer) = 0;
  virtual uint16_t getResourceSize(uint32_t type, uint16_t id) = 0;
  [[nodiscard]] virtual QVStatus releaseResource(uint32_t type, uint16_t id) = 0;
  [[nodiscard]] virtual QVStatus loadResource(uint32_t type, uint16_t id) = 0;
  [[nodiscard]] virtual QVStatus unloadResource(uint32_t type, uint16_t id) = 0;
  [[nodiscard]] virtual QVStatus loadAll() = 0;
  [[nodiscard]] virtual QVStatus unloadAll() = 0;

  // Not part of the stored interface, for the resource sources and the preference store:
  // the whole 32-bit size of an entry (0 when absent); whether a file is open; the core
  // database object; the path of the file last opened or looked at (after an open that
  // failed on a damaged file it names that file, so a caller can set it aside).
  virtual uint32_t getResourceSize32(uint32_t type, uint16_t id) = 0;
  virtual bool isOpen() const = 0;
  virtual CQVCoreDatabase* core() = 0;
  virtual const WCHAR* path() const = 0;
};

class CQVRecordDatabase {
 public:
  virtual ~CQVRecordDatabase() {}
  [[nodiscard]] virtual QVStatus create(const WCHAR* name, uint32_t creator, uint32_t type) = 0;
  [[nodiscard]] virtual QVStatus open(const WCHAR* name, uint32_t creator, uint32_t type,
                                      uint8_t anyName) = 0;
  [[nodiscard]] virtual QVStatus save() = 0;
  [[nodiscard]] virtual QVStatus close() = 0;
  [[nodiscard]] virtual QVStatus deleteDatabase() = 0;
  virtual uint16_t getRecordCount() = 0;
  virtual uint8_t* getRecord(uint16_t index) = 0;
  virtual uint16_t getRecordSize(uint16_t index) = 0;
  virtual uint8_t* newRecord(uint32_t size, uint16_t* indexOut) = 0;
  [[nodiscard]] virtual QVStatus readRecord() = 0;

  virtual bool isOpen() const = 0;
  virtual CQVCoreDatabase* core() = 0;
  virtual const WCHAR* path() const = 0;
};

// ---------------------------------------------------------------------------------------
class CQVCoreDatabaseWin32 : public CQVCoreDatabase {
 public:
  CQVCoreDatabaseWin32();
  ~CQVCoreDatabaseWin32() override;
  [[nodiscard]] QVStatus findDatabase(uint32_t creator, uint32_t type, uint8_t restart,
                                      WCHAR* nameOut) override;

 private:
  void endSearch();
  QVFindHandle* m_search = nullptr;
  int16_t m_folder = 0;
  std::string m_folderPath;
  std::vector<std::string> m_seenFolders;  // canonical folders already listed
};

class CQVResourceDatabaseWin32 : public CQVResourceDatabase {
 public:
  CQVResourceDatabaseWin32();
  ~CQVResourceDatabaseWin32() override;
  [[nodiscard]] QVStatus create(const WCHAR* name, uint32_t creator, uint32_t type) override;
  [[nodiscard]] QVStatus open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t lazy,
                              uint8_t anyName) override;
  [[nodiscard]] QVStatus save() override;
  [[nodiscard]] QVStatus close() override;
  void discard() override;
  [[nodiscard]] QVStatus deleteDatabase() override;
  [[nodiscard]] QVStatus addResource(uint32_t type, uint16_t id, uint32_t size, const void* data) override;
  [[nodiscard]] QVStatus resizeResource(uint32_t type, uint16_t id, uint32_t newSize) override;
  [[nodiscard]] QVStatus removeResource(uint32_t type, uint16_t id) override;
  uint8_t* getResource(uint32_t type, uint16_t id) override;
  uint16_t readResource(uint32_t type, uint16_t id, uint16_t maximum, void* buffer) override;
  uint16_t getResourceSize(uint32_t type, uint16_t id) override;
  [[nodiscard]] QVStatus releaseResource(uint32_t type, uint16_t id) override;
  [[nodiscard]] QVStatus loadResource(uint32_t type, uint16_t id) override;
  [[nodiscard]] QVStatus unloadResource(uint32_t type, uint16_t id) override;
  [[nodiscard]] QVStatus loadAll() override;
  [[nodiscard]] QVStatus unloadAll() override;
  uint32_t getResourceSize32(uint32_t type, uint16_t id) override;
  bool isOpen() const override { return m_open != 0; }
  CQVCoreDatabase* core() override { return m_core.get(); }
  const WCHAR* path() const override { return m_path; }

  // Test view: the number of entries and whether an entry's data is in memory.
  size_t entryCount() const { return m_entries.size(); }
  bool isLoaded(uint32_t type, uint16_t id) const;
  bool isLazy() const { return m_lazy != 0; }

 private:
  struct Entry {
    uint32_t type = 0;
    uint16_t id = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    std::unique_ptr<uint8_t[]> data;  // null while not loaded
  };
  Entry* find(uint32_t type, uint16_t id);
  const Entry* find(uint32_t type, uint16_t id) const;
  [[nodiscard]] QVStatus loadEntry(Entry* e);
  [[nodiscard]] QVStatus write();
  void freeAll();
  void reserveFor(size_t n);

  std::unique_ptr<CQVCoreDatabaseWin32> m_core;
  std::vector<Entry> m_entries;
  uint8_t m_open = 0;
  WCHAR m_path[QVDB_PATH_MAX] = {};
  QVPdbHeader m_header;
  uint8_t m_lazy = 0;
};

class CQVRecordDatabaseWin32 : public CQVRecordDatabase {
 public:
  CQVRecordDatabaseWin32();
  ~CQVRecordDatabaseWin32() override;
  [[nodiscard]] QVStatus create(const WCHAR* name, uint32_t creator, uint32_t type) override;
  [[nodiscard]] QVStatus open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t anyName) override;
  [[nodiscard]] QVStatus save() override;
  [[nodiscard]] QVStatus close() override;
  [[nodiscard]] QVStatus deleteDatabase() override;
  uint16_t getRecordCount() override;
  uint8_t* getRecord(uint16_t index) override;
  uint16_t getRecordSize(uint16_t index) override;
  uint8_t* newRecord(uint32_t size, uint16_t* indexOut) override;
  [[nodiscard]] QVStatus readRecord() override;
  bool isOpen() const override { return m_open != 0; }
  CQVCoreDatabase* core() override { return m_core.get(); }
  const WCHAR* path() const override { return m_path; }

 private:
  struct Record {
    uint8_t attributes = 0;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> data;
  };
  [[nodiscard]] QVStatus write();

  std::unique_ptr<CQVCoreDatabaseWin32> m_core;
  uint8_t m_open = 0;
  WCHAR m_path[QVDB_PATH_MAX] = {};
  QVPdbHeader m_header;
  std::vector<Record> m_records;
};

// Factories: a new, closed database with an empty table, or null when memory runs out.
CQVResourceDatabase* QVNewResourceDatabase();
CQVRecordDatabase* QVNewRecordDatabase();
