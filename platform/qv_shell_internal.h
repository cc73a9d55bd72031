// Between the shell stand-ins (qv_win_shell.cpp) and the rest of the platform: the reset
// and the phone a test has faked, which the registry stand-in answers from.
#pragma once

#include <string>

// Forgets the launcher's record and the faked phone (QVHeadlessReset calls it).
void QVShellReset();
// The faked phone's operator name, or null when no phone is faked.
const std::u16string* QVShellFakeOperatorName();
