// The sound code's links to the saved preference block and the resource manager.
#include "core/qv_sound_state.h"

#include "core/qv_prefs.h"
#include "core/qv_resource.h"

QVSoundSettingsRef QVSoundSettingsGet() {
  QVCoreSavedPrefs& p = g_coreSavedPrefs;
  return QVSoundSettingsRef{&p.soundMode,    &p.volumesInitialised, &p.musicVolume,
                            &p.effectVolume, &p.musicMuted,         &p.effectsMuted};
}

QVResource QVSoundFindResource(uint32_t type, uint16_t id) {
  CQVResourceManager* m = QVGetResourceManager();
  return m ? m->getResource(type, id, false) : nullptr;
}
