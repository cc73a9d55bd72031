// The resource manager's calls into the sample table around a reload of the sources: the
// samples point into the sources' data, so they go before it is unloaded and come back after.
#include "core/qv_resource_internal.h"
#include "core/qv_sound.h"

void QVResourceDeleteSamples() { _DeleteSampleResources(); }
// A sample whose resource is missing leaves its slot empty; the reload answers 0 regardless.
void QVResourceLoadSamples() { (void)_LoadSampleResources(); }
