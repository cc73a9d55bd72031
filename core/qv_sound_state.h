// The sound code's links to the rest of the core: where the saved sound settings live and how
// a sample's resource is found.
#pragma once

#include <cstdint>
#include <memory>

class CQVResourceHandle;

// The saved sound settings, as fields of the core's saved preference block.
struct QVSoundSettingsRef {
  uint32_t* soundMode;
  uint8_t* volumesInitialised;
  uint16_t* musicVolume;
  uint16_t* effectVolume;
  uint8_t* musicMuted;
  uint8_t* effectsMuted;
};
QVSoundSettingsRef QVSoundSettingsGet();

// (type, id) through the resource manager, the remapped id first; null when missing. The
// handle gives the resource back when it is destroyed.
std::unique_ptr<CQVResourceHandle> QVSoundFindResource(uint32_t type, uint16_t id);
