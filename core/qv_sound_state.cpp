// The sound code's links to the saved preference block and the resource manager.
#include "core/qv_sound_state.h"

namespace {
struct LocalSoundSettings {
  uint32_t soundMode = 3;
  uint8_t volumesInitialised = 0;
  uint16_t musicVolume = 0;
  uint16_t effectVolume = 0;
  uint8_t musicMuted = 0;
  uint8_t effectsMuted = 0;
} g_local;
}  // namespace

QVSoundSettingsRef QVSoundSettingsGet() {
  return QVSoundSettingsRef{&g_local.soundMode,   &g_local.volumesInitialised, &g_local.musicVolume,
                            &g_local.effectVolume, &g_local.musicMuted,         &g_local.effectsMuted};
}

CQVResourceHandle* QVSoundFindResource(uint32_t, uint16_t) { return nullptr; }
void QVSoundResourceBytes(CQVResourceHandle*, const uint8_t** bytes, uint32_t* size) {
  *bytes = nullptr;
  *size = 0;
}
void QVSoundReleaseResource(CQVResourceHandle*) {}
