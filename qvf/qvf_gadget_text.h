// The saved form of a widget's owned text: a u16 length in UTF-16 units including the
// terminating zero (0 for no text), then that many units. Shared by the widgets that keep a
// caption, label, template or token in their saved state.
#pragma once

#include <memory>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

struct QVStream;

// Transfers the text through the stream. Reading: *out receives the stored text in a buffer
// one unit longer than the stored length and always terminated, since a damaged record may
// hold no zero (null for length 0). Counting and writing: transfers current and *out
// receives a copy of it, so the caller can hand *out to a setter that frees current. On a
// failure *out is left empty and the status answered.
[[nodiscard]] QVStatus QVFSerialiseGadgetText(QVStream* stream, const WCHAR* current,
                                              std::unique_ptr<WCHAR[]>* out);
