// The resource manager's calls into the sample table around a reload of the sources.
#include "core/qv_resource_internal.h"

// The sound API's sample table is not part of this library yet: nothing is loaded, so
// there is nothing to free or reload.
void QVResourceDeleteSamples() {}
void QVResourceLoadSamples() {}
