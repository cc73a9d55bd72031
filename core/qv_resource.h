// Resource lookup: the resource manager asks its sources (the resource databases, newest
// first, then the executable) for a (type, id), after trying the id that the sources' 'aRIL'
// remap lists give for the current graphics mode and language. Found resources come back
// as handles that the caller releases and deletes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// One found resource. Its data stays valid until release; the caller then deletes it.
class CQVResourceHandle {
 public:
  CQVResourceHandle(CQVResourceSource* source, uint32_t type, uint16_t id, const void* data, uint32_t size);
  ~CQVResourceHandle();
  CQVResourceHandle(const CQVResourceHandle&) = delete;
  CQVResourceHandle& operator=(const CQVResourceHandle&) = delete;

  const uint8_t* data() const { return m_data; }
  uint32_t size() const { return m_size; }
  uint32_t type() const { return m_type; }
  uint16_t id() const { return m_id; }
  CQVResourceSource* source() const { return m_source; }

  // Frees the handle's own copies and gives the data back to its source.
  void release();
  // The text as UTF-16, always terminated (cached): 'tSTR' texts as they are, 8-bit texts
  // widened through the ANSI code page. Null without data.
  const WCHAR* wideText();
  // Units before the terminating zero; 0 without text.
  uint16_t textLength();
  // Copies at most n - 1 units and a terminating zero; answers the units copied (0 for n 0).
  uint16_t copyText(uint16_t n, WCHAR* buffer);

  // For sources: the block behind the data becomes the handle's (freed at release), and the
  // data is already terminated UTF-16 text.
  void adoptBlock(std::unique_ptr<uint8_t[]> block, bool isWideText);
  // For sources' releaseResource: forget the data.
  void clear();

 private:
  CQVResourceSource* m_source;
  const uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_type;
  uint16_t m_id;
  bool m_dataIsWideText = false;
  const WCHAR* m_wide = nullptr;          // cached text
  std::unique_ptr<WCHAR[]> m_wideBuffer;  // the widened copy, when one was made
  std::unique_ptr<uint8_t[]> m_block;     // the owned block behind the data
};

struct QVResourceRef {
  uint32_t type;
  uint16_t id;
};

class CQVResourceSource {
 public:
  virtual ~CQVResourceSource() {}
  virtual CQVResourceHandle* getResource(uint32_t type, uint16_t id) = 0;
  virtual QVStatus releaseResource(CQVResourceHandle* handle) = 0;
  virtual QVStatus loadResources(const QVResourceRef* list, size_t count) = 0;
  virtual QVStatus loadAll() = 0;
  virtual QVStatus unloadAll() = 0;

  // The localised string table of this source (strings): chosen by language and the low
  // byte of the graphics mode whenever the source's lists are read.
  void selectStringTable(uint16_t language, uint8_t mode);
  CQVResourceHandle* findString(uint16_t id);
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
  CQVResourceHandle* getResource(uint32_t type, uint16_t id) override;
  QVStatus releaseResource(CQVResourceHandle* handle) override;
  QVStatus loadResources(const QVResourceRef*, size_t) override { return QVSTATUS_OK; }
  QVStatus loadAll() override { return QVSTATUS_OK; }
  QVStatus unloadAll() override { return QVSTATUS_OK; }
  // String id of the executable's string table as a 'tSTR' handle; null when empty or absent.
  CQVResourceHandle* loadString(uint16_t id);
};

// One resource database, opened read-only (lazy unless whole is set).
class CQVResourceSourcePDB : public CQVResourceSource {
 public:
  CQVResourceSourcePDB(const WCHAR* name, uint32_t creator, uint32_t type, bool whole);
  ~CQVResourceSourcePDB() override;
  CQVResourceHandle* getResource(uint32_t type, uint16_t id) override;
  QVStatus releaseResource(CQVResourceHandle* handle) override;
  QVStatus loadResources(const QVResourceRef* list, size_t count) override;
  QVStatus loadAll() override;
  QVStatus unloadAll() override;
  CQVResourceDatabase* database() const { return m_db; }

 private:
  CQVResourceDatabase* m_db = nullptr;  // owned; null when the open failed
};

class CQVResourceManager {
 public:
  CQVResourceManager() {}
  ~CQVResourceManager();
  CQVResourceManager(const CQVResourceManager&) = delete;
  CQVResourceManager& operator=(const CQVResourceManager&) = delete;

  // Takes ownership of the source (null answers -1) and puts it in front of the others.
  QVStatus addSource(CQVResourceSource* source);
  // Adds every database file of the creator and type as a source. -1 when none was found.
  QVStatus addSourceDatabases(uint32_t creator, uint32_t type);
  QVStatus removeSource(CQVResourceSource* source);
  QVStatus setGraphicsModeAndLanguage(int16_t mode, uint16_t language);
  bool hasGraphicsMode(int16_t mode) const;
  uint16_t remapId(uint32_t type, uint16_t id) const;
  CQVResourceHandle* getResource(uint32_t type, uint16_t id, bool remappedOnly);
  CQVResourceHandle* getString(uint16_t id);

  int16_t graphicsMode() const { return m_mode; }
  uint16_t language() const { return m_language; }
  size_t sourceCount() const { return m_sources.size(); }
  // Source i, newest first.
  CQVResourceSource* source(size_t i) const { return i < m_sources.size() ? m_sources[i] : nullptr; }
  const std::vector<int16_t>& graphicsModes() const { return m_modes; }
  // Deletes every source and empties the lists; mode and language back to 0 (shut-down, tests).
  void reset();

 private:
  struct Remap {
    uint32_t type;
    uint16_t id;
    uint16_t replacement;
  };
  QVStatus readLists(CQVResourceSource* source);
  QVStatus reload();

  std::vector<CQVResourceSource*> m_sources;  // owned, newest first
  std::vector<int16_t> m_modes;
  std::vector<Remap> m_remaps;
  int16_t m_mode = 0;
  uint16_t m_language = 0;
};

// The program's one resource manager.
CQVResourceManager* QVGetResourceManager();

// Start-up level 2: the executable's source, then every 'QRES' database of the creator.
// The statuses do not stop the start-up; answers 0.
QVStatus QVRegisterResourceSources(uint32_t creator);
