// Saving the open forms into a user's save database and restoring them: not part of the
// program yet. Both answer a failure and touch nothing, so a caller keeps what it had.
#include "qvf/qvf_form_handler.h"

QVStatus CQVFFormHandler::saveAll(uint32_t, const char*) { return QVSTATUS_UNSUPPORTED; }

QVStatus CQVFFormHandler::restoreAll(uint32_t, const char*, bool, uint16_t) { return QVSTATUS_UNSUPPORTED; }
