// The small test module, written by the packing tool's tracker writer.
#include "tests/support/vz_test_module.h"

#include "content/tool/tracker_writer.h"

namespace vztest {

// Builds a module in memory from one looped sample and three patterns, then returns it as Impulse
// Tracker bytes. Notes alternate between the channels, even rows on the first and odd rows on the
// second.
std::vector<uint8_t> SmallItModule() {
  VZTrackerModule m;
  m.name = "sound test";
  m.channels = {0, 64};
  VZTrackerSample s;
  s.data = VZTrackerTestWave(400, false);
  s.loop = true;
  m.samples.push_back(s);
  for (int p = 0; p < 3; ++p) {
    VZTrackerPattern pat;
    pat.rows = 8;
    pat.channels = 2;
    for (int r = 0; r < 8; r += 2) {
      // Pitch rises with pattern and row: pattern 2, row 6 gives 48 + 4 + 6 = 58.
      pat.at(r, 0).note = 48 + p * 2 + r;
      pat.at(r, 0).instrument = 1;
      pat.at(r + 1, 1).note = 60 + r;
      pat.at(r + 1, 1).instrument = 1;
    }
    m.patterns.push_back(pat);
  }
  m.orders = {0, 1, 2};
  return VZWriteImpulseTracker(m);
}

}  // namespace vztest
