// Resource lookup: the resource manager asks its sources (the resource databases, newest
// first, then the executable) for a (type, id), after trying the id that the sources' 'aRIL'
// remap lists give for the current graphics mode and language. Found resources come back
// as owning handles: destroying one gives the resource back to its source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

class CQVResourceSource;
class CQVResourceDatabase;

constexpr uint32_t QVRES_TSTR = QV_FOURCC('t', 'S', 'T', 'R');
constexpr uint32_t QVRES_ASTR = QV_FOURCC('a', 'S', 'T', 'R');
constexpr uint32_t QVRES_ASTH = QV_FOURCC('a', 'S', 'T', 'H');
constexpr uint32_t QVRES_ASTB = QV_FOURCC('a', 'S', 'T', 'B');
constexpr uint32_t QVRES_ARIL = QV_FOURCC('a', 'R', 'I', 'L');
constexpr uint32_t QVRES_AGML = QV_FOURCC('a', 'G', 'M', 'L');
constexpr uint32_t QVRES_QRES = QV_FOURCC('Q', 'R', 'E', 'S');
constexpr uint16_t QVRES_NO_ID = 0xFFFF;

// One found resource, held by its owner (QVResource). Its bytes stay valid while the handle
// lives; destroying it frees the handle's own copies and gives the data back to its source,
// which must outlive it.
class CQVResourceHandle {
 public:
  CQVResourceHandle(CQVResourceSource* source, uint32_t type, uint16_t id, const void* data, uint32_t size);
  ~CQVResourceHandle();
  CQVResourceHandle(const CQVResourceHandle&) = delete;
  CQVResourceHandle& operator=(const CQVResourceHandle&) = delete;

  // The resource's bytes, exactly size() of them (an empty reader without data).
  QVByteReader reader() const { return QVByteReader(m_data, m_data ? m_size : 0); }
  bool hasData() const { return m_data != nullptr; }
  uint32_t size() const { return m_data ? m_size : 0; }
  uint32_t type() const { return m_type; }
  uint16_t id() const { return m_id; }
  CQVResourceSource* source() const { return m_source; }

  // The text as UTF-16, always terminated (cached): 'tSTR' texts as they are, 8-bit texts
  // widened through the ANSI code page. Null without data.
  const WCHAR* wideText();
  // Units before the terminating zero; 0 without text.
  uint16_t textLength();
  // Copies at most n - 1 units and a terminating zero; answers the units copied (0 for n 0).
  uint16_t copyText(uint16_t n, WCHAR* buffer);

  // The bytes themselves, size() of them, for writing fields into them: only a handle over a
  // database entry its owner may change answers them (the framework's database wrapper);
  // null for every other handle.
  uint8_t* recordBytes() const { return m_writable ? const_cast<uint8_t*>(m_data) : nullptr; }

  // For sources: the block behind the data becomes the handle's (freed with it), and the
  // data is already terminated UTF-16 text.
  void adoptBlock(std::unique_ptr<uint8_t[]> block, bool isWideText);
  // For sources whose data is theirs to change: recordBytes() answers the data.
  void allowWrites() { m_writable = true; }
  // For sources' releaseResource: forget the data.
  void clear();

 private:
  CQVResourceSource* m_source;
  const uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_type;
  uint16_t m_id;
  bool m_dataIsWideText = false;
  bool m_writable = false;
  const WCHAR* m_wide = nullptr;          // cached text
  std::unique_ptr<WCHAR[]> m_wideBuffer;  // the widened copy, when one was made
  std::unique_ptr<uint8_t[]> m_block;     // the owned block behind the data
};

// The owner of a found resource; null when nothing was found.
using QVResource = std::unique_ptr<CQVResourceHandle>;

struct QVResourceRef {
  uint32_t type;
  uint16_t id;
};

class CQVResourceSource {
 public:
  virtual ~CQVResourceSource() {}
  virtual QVResource getResource(uint32_t type, uint16_t id) = 0;
  // Called by the handle's destructor: the source takes its data back.
  [[nodiscard]] virtual QVStatus releaseResource(CQVResourceHandle* handle) = 0;
  [[nodiscard]] virtual QVStatus loadResources(const QVResourceRef* list, size_t count) = 0;
  [[nodiscard]] virtual QVStatus loadAll() = 0;
  [[nodiscard]] virtual QVStatus unloadAll() = 0;

  // The localised string table of this source (strings): chosen by language and the low
  // byte of the graphics mode whenever the source's lists are read.
  void selectStringTable(uint16_t language, uint8_t mode);
  QVResource findString(uint16_t id);
  bool hasStringTable() const { return m_hasStringTable != 0; }
  uint16_t stringBlockCount() const { return m_blockCount; }
  uint16_t firstStringBlock() const { return m_firstBlock; }

 private:
  uint8_t m_hasStringTable = 0;
  uint16_t m_blockCount = 0;
  uint16_t m_firstBlock = 0;
};

// The executable's own resources: its string table answers 'tSTR'; it holds no others.
class CQVResourceSourceEXE : public CQVResourceSource {
 public:
  QVResource getResource(uint32_t type, uint16_t id) override;
  [[nodiscard]] QVStatus releaseResource(CQVResourceHandle* handle) override;
  [[nodiscard]] QVStatus loadResources(const QVResourceRef*, size_t) override { return QVSTATUS_OK; }
  [[nodiscard]] QVStatus loadAll() override { return QVSTATUS_OK; }
  [[nodiscard]] QVStatus unloadAll() override { return QVSTATUS_OK; }
  // String id of the executable's string table as a 'tSTR' handle; null when empty or absent.
  QVResource loadString(uint16_t id);
};

// The entries of a resource database that someone else owns, as handles: the database wrapper
// of the framework answers its entries through one (writable: its handles answer
// recordBytes). The database must outlive the handles.
class CQVResourceSourceDatabase : public CQVResourceSource {
 public:
  explicit CQVResourceSourceDatabase(CQVResourceDatabase* db = nullptr, bool writable = false)
      : m_db(db), m_writable(writable) {}
  QVResource getResource(uint32_t type, uint16_t id) override;
  [[nodiscard]] QVStatus releaseResource(CQVResourceHandle* handle) override;
  [[nodiscard]] QVStatus loadResources(const QVResourceRef* list, size_t count) override;
  [[nodiscard]] QVStatus loadAll() override;
  [[nodiscard]] QVStatus unloadAll() override;
  CQVResourceDatabase* database() const { return m_db; }

 protected:
  CQVResourceDatabase* m_db;  // null when there is none
  bool m_writable;
};

// One resource database, opened read-only (lazy unless whole is set) and owned. A file that
// does not open (missing, damaged, listing one type and id twice) leaves the source without
// a database: it answers nothing and openStatus() says why.
class CQVResourceSourcePDB : public CQVResourceSourceDatabase {
 public:
  CQVResourceSourcePDB(const WCHAR* name, uint32_t creator, uint32_t type, bool whole);
  ~CQVResourceSourcePDB() override;
  [[nodiscard]] QVStatus openStatus() const { return m_openStatus; }

 private:
  std::unique_ptr<CQVResourceDatabase> m_owned;
  QVStatus m_openStatus = QVSTATUS_FAILED;
};

// One entry of an 'aRIL' remap list that applies: (type, id) is looked up as replacement first.
struct QVResourceRemap {
  uint32_t type;
  uint16_t id;
  uint16_t replacement;
};

// The stored lists, read from (data, size) through the bounded reader.
// 'aRIL': u16 (ignored), i16 count, i16 entry size (>= 12), then count entries of i16 mode,
// u32 type, u16 language, u16 id, u16 replacement (and padding to the entry size). Appends
// the entries of the mode (or mode 0) and the language (or language 0) to out; -10, and
// nothing appended, when the count or the entry size does not fit the bytes.
[[nodiscard]] QVStatus QVReadRemapList(const uint8_t* data, size_t size, int16_t mode, uint16_t language,
                                       std::vector<QVResourceRemap>* out);
// 'aGML': 10-byte entries, each starting with its i16 graphics mode. Appends the modes not
// listed yet; -10 when the bytes end inside an entry (the whole entries before it count).
[[nodiscard]] QVStatus QVReadModeList(const uint8_t* data, size_t size, std::vector<int16_t>* modes);

class CQVResourceManager {
 public:
  CQVResourceManager() {}
  ~CQVResourceManager();
  CQVResourceManager(const CQVResourceManager&) = delete;
  CQVResourceManager& operator=(const CQVResourceManager&) = delete;

  // Takes the source (null answers -1) and puts it in front of the others.
  [[nodiscard]] QVStatus addSource(std::unique_ptr<CQVResourceSource> source);
  // Adds every database file of the creator and type that opens as a source (one that does
  // not, damaged or listing an entry twice, is left out). -1 when none was found.
  [[nodiscard]] QVStatus addSourceDatabases(uint32_t creator, uint32_t type);
  // Destroys the source (when it is one of this manager's) and reads the others' lists again.
  [[nodiscard]] QVStatus removeSource(CQVResourceSource* source);
  [[nodiscard]] QVStatus setGraphicsModeAndLanguage(int16_t mode, uint16_t language);
  bool hasGraphicsMode(int16_t mode) const;
  uint16_t remapId(uint32_t type, uint16_t id) const;
  QVResource getResource(uint32_t type, uint16_t id, bool remappedOnly);
  QVResource getString(uint16_t id);

  int16_t graphicsMode() const { return m_mode; }
  uint16_t language() const { return m_language; }
  size_t sourceCount() const { return m_sources.size(); }
  // Source i, newest first.
  CQVResourceSource* source(size_t i) const { return i < m_sources.size() ? m_sources[i].get() : nullptr; }
  const std::vector<int16_t>& graphicsModes() const { return m_modes; }
  // Frees the loaded samples (they hold handles into the sources), then destroys every source
  // newest first and empties the lists; mode and language back to 0 (shut-down, tests).
  void reset();

 private:
  [[nodiscard]] QVStatus readLists(CQVResourceSource* source);
  [[nodiscard]] QVStatus reload();

  std::vector<std::unique_ptr<CQVResourceSource>> m_sources;  // newest first
  std::vector<int16_t> m_modes;
  std::vector<QVResourceRemap> m_remaps;
  int16_t m_mode = 0;
  uint16_t m_language = 0;
};

// The program's one resource manager.
CQVResourceManager* QVGetResourceManager();

// Start-up level 2: the executable's source, then every 'QRES' database of the creator.
// The statuses do not stop the start-up; answers 0.
[[nodiscard]] QVStatus QVRegisterResourceSources(uint32_t creator);
