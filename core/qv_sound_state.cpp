// The sound code's links to the saved preference block and the resource manager.
#include "core/qv_sound_state.h"

#include "core/qv_prefs.h"
#include "core/qv_resource.h"

QVSoundSettingsRef QVSoundSettingsGet() {
  QVCoreSavedPrefs& p = g_coreSavedPrefs;
  return QVSoundSettingsRef{&p.soundMode,    &p.volumesInitialised, &p.musicVolume,
                            &p.effectVolume, &p.musicMuted,         &p.effectsMuted};
}

CQVResourceHandle* QVSoundFindResource(uint32_t type, uint16_t id) {
  CQVResourceManager* m = QVGetResourceManager();
  return m ? m->getResource(type, id, false).release() : nullptr;
}

void QVSoundResourceBytes(CQVResourceHandle* h, const uint8_t** bytes, uint32_t* size) {
  const QVByteReader r = h ? h->reader() : QVByteReader(nullptr, 0);
  *bytes = r.data();
  *size = uint32_t(r.size());
}

void QVSoundReleaseResource(CQVResourceHandle* h) { delete h; }  // its destructor gives it back
