// The sound code's links to the rest of the core: where the saved sound settings live and how
// a sample's resource is found, read and released.
#pragma once

#include <cstdint>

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
// caller owns the handle and gives it to QVSoundReleaseResource.
CQVResourceHandle* QVSoundFindResource(uint32_t type, uint16_t id);
// The handle's bytes, exactly its size of them.
void QVSoundResourceBytes(CQVResourceHandle* h, const uint8_t** bytes, uint32_t* size);
// Destroys the handle, which gives the resource back; null does nothing.
void QVSoundReleaseResource(CQVResourceHandle* h);
