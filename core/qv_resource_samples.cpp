// The resource manager's calls into the sample table around a reload of the sources: the
// samples point into the sources' data, so they go before it is unloaded and come back after.
#include "core/qv_core_context.h"
#include "core/qv_resource_internal.h"
#include "core/qv_sound.h"

// Counts the reloads that emptied the sample table; a load record that remembers an older
// count knows its sample went with the table.
constinit uint32_t& s_sampleReloads = g_core.sampleReloads;

void QVResourceDeleteSamples() {
  _DeleteSampleResources();
  ++s_sampleReloads;
}
uint32_t QVSampleTableReloads() { return s_sampleReloads; }
// A sample whose resource is missing leaves its slot empty; the reload answers 0 regardless.
void QVResourceLoadSamples() { (void)_LoadSampleResources(); }
