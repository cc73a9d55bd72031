// Shared pieces of the fuzz targets: a per-process pair of save and install folders, whole
// files written into them, resources held in memory, and a headless main window for the
// readers that draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/qv_resource.h"
#include "platform/qv_win.h"

namespace fz {

// The process's own save and install folders under the system's temporary folder, made on
// the first call and exported as VZ_SAVE_DIR / VZ_INSTALL_DIR; removed when the process ends.
const std::string& SaveDir();
const std::string& InstallDir();

// Empties the save folder (a reader may leave files there: stores kept aside, temporaries).
void ClearSaveDir();

// Replaces a file with the bytes; false when it cannot be written.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Writes the bytes to the install folder as "Fuzz.pdb" and makes it the resource manager's
// only source (a database source opened whole or lazily, by the creator and type its header
// names). False when the header does not parse; the manager is reset either way.
bool InstallResourceDatabase(const uint8_t* data, size_t size, bool whole);

// A resource source over bytes kept in memory by (type, id); no bytes count as no resource.
class MemorySource : public CQVResourceSource {
 public:
  void put(uint32_t type, uint16_t id, std::vector<uint8_t> data) { m_data[{type, id}] = std::move(data); }
  QVResource getResource(uint32_t type, uint16_t id) override;
  QVStatus releaseResource(CQVResourceHandle*) override { return QVSTATUS_OK; }
  QVStatus loadResources(const QVResourceRef*, size_t) override { return QVSTATUS_OK; }
  QVStatus loadAll() override { return QVSTATUS_OK; }
  QVStatus unloadAll() override { return QVSTATUS_OK; }

 private:
  std::map<std::pair<uint32_t, uint16_t>, std::vector<uint8_t>> m_data;
};

// A fresh core and headless display with one visible main window of the client size.
HWND OpenWindow(int clientW, int clientH);
// Forgets the main window and resets the core and the headless display.
void CloseWindow();

// Keeps a value the compiler would otherwise drop, so reads made only to reach every byte
// (where a sanitizer sees an overread) stay in the program.
inline void Keep(uint32_t value) { asm volatile("" : : "r"(value)); }

// Splits an input into parts at a separator, for targets that take several inputs at once.
std::vector<std::vector<uint8_t>> Split(const uint8_t* data, size_t size, const char* separator,
                                        size_t maxParts);

}  // namespace fz
