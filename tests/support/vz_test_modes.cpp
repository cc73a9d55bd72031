// An in-memory resource source with one 'aGML' list of 10-byte big-endian entries.
#include "tests/support/vz_test_modes.h"

#include <vector>

#include "core/qv_resource.h"

namespace vztest {

namespace {

// Serves a graphics-mode list from memory. The constructor packs the modes into one byte array,
// and getResource wraps that array in a new handle when the list's type and id 0 are asked for.
// The load and release calls have nothing to do and report success.
class ModeListSource : public CQVResourceSource {
 public:
  explicit ModeListSource(std::initializer_list<uint16_t> modes) {
    for (uint16_t m : modes) {
      // The mode goes in high byte first and the other eight bytes are zero: 68 becomes 0, 68 and
      // eight zeros.
      const uint8_t e[10] = {uint8_t(m >> 8), uint8_t(m)};
      m_list.insert(m_list.end(), e, e + 10);
    }
  }
  CQVResourceHandle* getResource(uint32_t type, uint16_t id) override {
    if (type != QVRES_AGML || id != 0 || m_list.empty()) return nullptr;
    return new CQVResourceHandle(this, type, id, m_list.data(), uint32_t(m_list.size()));
  }
  QVStatus releaseResource(CQVResourceHandle*) override { return QVSTATUS_OK; }
  QVStatus loadResources(const QVResourceRef*, size_t) override { return QVSTATUS_OK; }
  QVStatus loadAll() override { return QVSTATUS_OK; }
  QVStatus unloadAll() override { return QVSTATUS_OK; }

 private:
  std::vector<uint8_t> m_list;
};

}  // namespace

void AddModeList(std::initializer_list<uint16_t> modes) {
  (void)QVGetResourceManager()->addSource(new ModeListSource(modes));
}

}  // namespace vztest
