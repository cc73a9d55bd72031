// CQVFResourceManager: the framework's service over the core resource manager. It answers
// resource strings and keeps a reference count per image plane, sprite set and sample loaded
// through it, so a resource wanted by several users is loaded once and freed with the last.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CQVResourceManager;

// One (type, id) ever loaded through the service; kept until the service ends.
struct QVFResourceLoad {
  uint32_t type;
  uint16_t id;
  uint16_t loaded;  // 1 while the resource is loaded through the service
  uint16_t count;   // outstanding loads
  // Samples: the sample table's reload count when it was loaded (a later reload of the
  // table deleted it, so the record no longer holds it).
  uint32_t tableReloads = 0;
};

class CQVFResourceManager : public CQVFObject {
 public:
  static constexpr uint32_t kPlaneType = QV_FOURCC('a', 'P', 'L', 'N');
  static constexpr uint32_t kBlobSetType = QV_FOURCC('a', 'B', 'S', 'T');
  static constexpr uint32_t kSampleType = QV_FOURCC('O', 'G', 'G', 'V');

  explicit CQVFResourceManager(CQVFObject* parent = nullptr);
  // Frees the load records without unloading anything: the graphics service frees every plane
  // and sprite set itself when it shuts down.
  ~CQVFResourceManager() override;

  [[nodiscard]] QVStatus initialise();
  [[nodiscard]] QVStatus shutdown();

  // Length of string id, 0 when missing.
  uint16_t getStringLength(uint16_t id);
  // Copies at most n - 1 units and a terminator; nothing at all when missing or n is 0.
  void getString(uint16_t id, WCHAR* buffer, uint16_t n);

  // Counted loads: every call, successful or not, is matched by one unload call.
  [[nodiscard]] QVStatus loadPlane(uint16_t id);
  void unloadPlane(uint16_t id);
  [[nodiscard]] QVStatus loadBlobSet(uint16_t setId, uint8_t postLoad, uint8_t remappedOnly);
  // A copy of a listed set under a new set id whose blobs start at idBase; counted under the new id.
  [[nodiscard]] QVStatus loadBlobSetAs(uint16_t sourceSetId, uint16_t newSetId, uint16_t idBase);
  void unloadBlobSet(uint16_t setId);
  // Sound ids 4000..4063 only; a slot filled by the start-up's own sample loading is refused
  // (-1) rather than overwritten. -50 when there is no sample table (no sound device).
  [[nodiscard]] QVStatus loadSample(uint16_t id);
  void unloadSample(uint16_t id);

  // The record of (type, id), or null.
  const QVFResourceLoad* findLoad(uint32_t type, uint16_t id) const;
  size_t loadCount() const;
  CQVResourceManager* core() const { return m_core; }

  // The resource service of the application (the one whose parent it is), or null.
  static CQVFResourceManager* of(const CQVFObject* application);

 private:
  QVFResourceLoad* findOrAdd(uint32_t type, uint16_t id);
  QVFResourceLoad* find(uint32_t type, uint16_t id);
  // Steps 2 to 3 of an unload: answers true when the count reached 0 and the record is loaded.
  static bool releaseOne(QVFResourceLoad* load);

  struct Node {
    QVFResourceLoad load;
    Node* next;
  };
  CQVResourceManager* m_core;
  Node* m_first = nullptr;  // owned chain, in the order of first loading
  Node* m_last = nullptr;
};
