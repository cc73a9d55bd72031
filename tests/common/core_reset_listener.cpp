// Part of every test program that links the core library: each test starts and ends with the
// core's state at its start value. The listener resets the core before each test and again
// after it (after the fixture's tear-down and destruction), so no test sees what an earlier one
// left behind, and nothing the core holds is still allocated when the leak checker looks at
// exit. Fixtures that reset the platform as well reset the core first, in their tear-down; the
// reset at the end then finds nothing left to free.
#include <gtest/gtest.h>

#include "core/qv_startup.h"

namespace {

class CoreResetListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { QVCoreReset(); }
  void OnTestEnd(const ::testing::TestInfo&) override { QVCoreReset(); }
};

// Installed while the program's objects are initialised, before main runs the tests; the
// listener list owns it.
[[maybe_unused]] const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CoreResetListener);
  return true;
}();

}  // namespace
