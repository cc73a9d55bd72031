// CQVFResourceManager: counted loads and unloads of planes, sprite sets and samples over the
// core's loaders, and resource strings.
#include "qvf/qvf_resource_manager.h"

#include <mutex>
#include <new>

#include "audio/au_device.h"
#include "core/qv_blob.h"
#include "core/qv_plane.h"
#include "core/qv_resource.h"
#include "core/qv_sound.h"

namespace {
constexpr const char* kSource = ".\\qvf_resource";
// The service of the running application; services find it through their application.
CQVFResourceManager* s_current = nullptr;

// Samples loaded through the service go when the sample table is reloaded (a change of mode,
// language or sources): the record then says not loaded, so the next load loads it again.
void ForgetReloadedSample(QVFResourceLoad* l) {
  if (l->loaded && l->tableReloads != QVSampleTableReloads()) l->loaded = 0;
}

// Silences the effect voices that play this sample, under the audio mutex, before it is freed.
void StopVoicesOf(QVSample* sample) {
  AuMultichannelAudioDevice* mc = QVGetMultichannelDevice();
  if (!mc || !sample || !sample->data()) return;
  const QVSampleData* d = sample->data();
  std::lock_guard<AuAudioMutex> hold(mc->audioMutex());
  bool remembered = false;
  for (int i = 0; i < AuMultichannelAudioDevice::kMaxEffectChannels && i < mc->getMixer()->voiceCount();
       ++i) {
    AuMixerVoice* v = mc->getMixer()->voice(i);
    const bool plays = d->pcmData && v->start >= d->pcmData && v->start < d->pcmData + d->pcmSize;
    if (plays || mc->channel(i).sample == d) v->stop();
    remembered = remembered || mc->channel(i).sample == d;
  }
  // The channels keep a pointer to the last sample started on them; none may outlive it.
  if (remembered) mc->forgetSamples();
}
}  // namespace

CQVFResourceManager::CQVFResourceManager(CQVFObject* parent)
    : CQVFObject(parent), m_core(QVGetResourceManager()) {
  registerKind(QVFKIND_RESOURCES, this);
  s_current = this;
}

CQVFResourceManager::~CQVFResourceManager() {
  while (m_first) {
    Node* next = m_first->next;
    delete m_first;
    m_first = next;
  }
  m_last = nullptr;
  if (s_current == this) s_current = nullptr;
}

size_t CQVFResourceManager::loadCount() const {
  size_t n = 0;
  for (const Node* p = m_first; p; p = p->next) ++n;
  return n;
}

CQVFResourceManager* CQVFResourceManager::of(const CQVFObject* application) {
  if (!s_current || !application || s_current->parent() != application) return nullptr;
  return s_current;
}

QVStatus CQVFResourceManager::initialise() { return QVSTATUS_OK; }
QVStatus CQVFResourceManager::shutdown() { return QVSTATUS_OK; }

uint16_t CQVFResourceManager::getStringLength(uint16_t id) {
  if (!m_core) return 0;
  QVResource h = m_core->getString(id);
  return h ? h->textLength() : 0;
}

void CQVFResourceManager::getString(uint16_t id, WCHAR* buffer, uint16_t n) {
  if (!m_core || !buffer || n == 0) return;
  if (QVResource h = m_core->getString(id)) (void)h->copyText(n, buffer);
}

QVFResourceLoad* CQVFResourceManager::find(uint32_t type, uint16_t id) {
  for (Node* p = m_first; p; p = p->next)
    if (p->load.type == type && p->load.id == id) return &p->load;
  return nullptr;
}

const QVFResourceLoad* CQVFResourceManager::findLoad(uint32_t type, uint16_t id) const {
  return const_cast<CQVFResourceManager*>(this)->find(type, id);
}

QVFResourceLoad* CQVFResourceManager::findOrAdd(uint32_t type, uint16_t id) {
  if (QVFResourceLoad* l = find(type, id)) return l;
  Node* n = new (std::nothrow) Node{QVFResourceLoad{type, id, 0, 0}, nullptr};
  if (!n) return nullptr;
  (m_last ? m_last->next : m_first) = n;
  m_last = n;
  return &n->load;
}

bool CQVFResourceManager::releaseOne(QVFResourceLoad* load) {
  if (load->count > 0) --load->count;
  return load->count == 0;
}

QVStatus CQVFResourceManager::loadPlane(uint16_t id) {
  QVFResourceLoad* l = findOrAdd(kPlaneType, id);
  if (!l) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  ++l->count;
  if (l->loaded && QVGetPlane(id, 0)) return QVSTATUS_OK;
  const QVStatus st = QVLoadPlane(id);
  if (st >= 0) l->loaded = 1;
  return st;
}

void CQVFResourceManager::unloadPlane(uint16_t id) {
  QVFResourceLoad* l = find(kPlaneType, id);
  if (!l || !releaseOne(l)) return;
  if (!l->loaded && !QVGetPlane(id, 0)) return;
  (void)QVDeletePlane(id);
  l->loaded = 0;
}

QVStatus CQVFResourceManager::loadBlobSet(uint16_t setId, uint8_t postLoad, uint8_t remappedOnly) {
  QVFResourceLoad* l = findOrAdd(kBlobSetType, setId);
  if (!l) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  ++l->count;
  if (l->loaded) return QVSTATUS_OK;
  const QVStatus st = QVLoadBlobSet(setId, postLoad, remappedOnly);
  if (st >= 0) l->loaded = 1;
  return st;
}

QVStatus CQVFResourceManager::loadBlobSetAs(uint16_t sourceSetId, uint16_t newSetId, uint16_t idBase) {
  QVFResourceLoad* l = findOrAdd(kBlobSetType, newSetId);
  if (!l) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  ++l->count;
  if (l->loaded) return QVSTATUS_OK;
  const QVStatus st = QVCopyBlobSet(sourceSetId, newSetId, idBase);
  if (st >= 0) l->loaded = 1;
  return st;
}

void CQVFResourceManager::unloadBlobSet(uint16_t setId) {
  QVFResourceLoad* l = find(kBlobSetType, setId);
  if (!l || !l->loaded || !releaseOne(l)) return;
  (void)QVUnloadBlobSet(setId);
  l->loaded = 0;
}

QVStatus CQVFResourceManager::loadSample(uint16_t id) {
  // Only the 64 sound slots exist; anything else would write outside the table.
  if (id < QV_SOUND_FIRST_ID || id >= QV_SOUND_FIRST_ID + QV_SAMPLE_SLOTS) return QVSTATUS_FAILED;
  QVFResourceLoad* l = findOrAdd(kSampleType, id);
  if (!l) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  ++l->count;
  ForgetReloadedSample(l);
  if (l->loaded) return QVSTATUS_OK;
  if (!g_sampleTable) return QVSTATUS_BADSTATE;
  std::unique_ptr<QVSample>& slot = g_sampleTable[id - QV_SOUND_FIRST_ID];
  // A sample the start-up loaded is not ours to replace.
  if (slot) return QVSTATUS_FAILED;
  std::unique_ptr<QVSample> sample(new (std::nothrow) QVSample());
  if (!sample) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  const QVStatus st = QVSample::loadOgg(sample.get(), id);
  if (st < 0) return st;
  slot = std::move(sample);
  l->loaded = 1;
  l->tableReloads = QVSampleTableReloads();
  return st;
}

void CQVFResourceManager::unloadSample(uint16_t id) {
  QVFResourceLoad* l = find(kSampleType, id);
  if (l) ForgetReloadedSample(l);  // the slot may hold a start-up sample now: not ours
  if (!l || !l->loaded || !releaseOne(l)) return;
  if (g_sampleTable) {
    std::unique_ptr<QVSample>& slot = g_sampleTable[id - QV_SOUND_FIRST_ID];
    // Voices may still be playing it: they stop before its bytes go.
    StopVoicesOf(slot.get());
    slot.reset();
  }
  l->loaded = 0;
}
