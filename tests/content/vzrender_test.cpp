// vzrender on generated modules: a song whose order flow does not come back within the hour
// is cut at the one-hour limit and says so on stderr; the module kind comes from the file's
// magic bytes, whatever its name; a file of neither kind is refused with a reason.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/tool/tracker_writer.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

ToolRun RunRender(const std::string& dir, const std::string& args) {
  ToolRun r;
  const std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
  const int rc = std::system(
      (std::string(VZ_BINARY_DIR) + "/bin/vzrender " + args + " > '" + out + "' 2> '" + err + "'").c_str());
  vztest::ReadFile(out, &r.out);
  vztest::ReadFile(err, &r.err);
  r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return r;
}

// One channel, one note, one pattern of 200 rows at speed 255 and tempo 32: 12 ticks a
// second, 21.25 s a row, 4250 s before the order flow comes back to order 0.
VZTrackerModule LongerThanTheLimit() {
  VZTrackerModule m;
  m.name = "long";
  m.speed = 255;
  m.tempo = 32;
  m.channels = {32};
  m.orders = {0};
  VZTrackerSample s;
  s.data = VZTrackerTestWave(256, false);
  s.loop = true;
  m.samples.push_back(s);
  VZTrackerPattern p;
  p.rows = 200;
  p.channels = 1;
  p.at(0, 0) = {60, 1, -1, 0, 0};
  m.patterns.push_back(p);
  return m;
}

VZTrackerModule Short() {
  VZTrackerModule m = LongerThanTheLimit();
  m.speed = 1;
  m.tempo = 125;
  m.patterns[0].rows = 4;
  return m;
}

}  // namespace

TEST(VzRender, ASongThatDoesNotComeBackStopsAtTheHourAndSaysSo) {
  vztest::ScopedTestDirs dirs("vzrender");
  const std::string in = dirs.root() + "/long.it", wav = dirs.root() + "/long.wav";
  const std::vector<uint8_t> b = VZWriteImpulseTracker(LongerThanTheLimit());
  ASSERT_TRUE(QVWriteWholeFile(in, b.data(), b.size()));
  const ToolRun r = RunRender(dirs.root(), "'" + in + "' '" + wav + "' --rate 4000");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("stopped at the 3600 s limit"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("3600.000 s"), std::string::npos) << r.out;
  std::vector<uint8_t> file;
  ASSERT_TRUE(QVReadWholeFile(wav, &file));
  EXPECT_EQ(file.size(), 44u + 3600u * 4000u * 2u) << "one hour of 16-bit mono at 4000 Hz";

  // A song that ends says nothing on stderr.
  const std::vector<uint8_t> s = VZWriteImpulseTracker(Short());
  ASSERT_TRUE(QVWriteWholeFile(in, s.data(), s.size()));
  const ToolRun ended = RunRender(dirs.root(), "'" + in + "' '" + wav + "' --rate 4000");
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
  EXPECT_NE(ended.out.find(", 4 rows\n"), std::string::npos) << ended.out;
}

TEST(VzRender, TheKindComesFromTheMagicBytesNotTheName) {
  vztest::ScopedTestDirs dirs("vzrender");
  const std::string wav = dirs.root() + "/out.wav";
  VZTrackerModule m = Short();
  m.channels = {0};
  m.patterns[0].at(0, 0).note = 0x40;
  std::vector<uint8_t> s3m = VZWriteScreamTracker(m);
  std::vector<uint8_t> junk(400, 0x41);
  const struct {
    const char* name;
    const std::vector<uint8_t>* bytes;
    int exitCode;
    const char* says;
  } cases[] = {
      {"s3m-named.it", &s3m, 0, ", 64 rows\n"},  // Scream Tracker patterns have 64 rows
      {"it-named.s3m", nullptr, 0, ", 4 rows\n"},
      {"junk.it", &junk, 1, "not an Impulse Tracker or Scream Tracker 3 module"},
      {"missing.it", nullptr, 1, "cannot open it"},
  };
  const std::vector<uint8_t> it = VZWriteImpulseTracker(Short());
  for (const auto& c : cases) {
    const std::string in = dirs.root() + "/" + c.name;
    const bool missing = std::string(c.name) == "missing.it";
    const std::vector<uint8_t>& bytes = c.bytes != nullptr ? *c.bytes : it;
    if (!missing) { ASSERT_TRUE(QVWriteWholeFile(in, bytes.data(), bytes.size())); }
    const ToolRun r = RunRender(dirs.root(), "'" + in + "' '" + wav + "' --rate 4000");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.name << ": " << r.out << r.err;
  }
}
