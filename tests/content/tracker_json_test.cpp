// The JSON description of a tracker module: it builds what the C++ description builds, and a
// faulty description is refused with a message naming the field.
#include "content/tool/tracker_json.h"

#include <gtest/gtest.h>

// Checks the JSON reader for tracker modules from two sides. One test fills a VZTrackerModule from
// JSON and another by hand, then compares the bytes VZWriteImpulseTracker makes of them, so a
// difference anywhere in the written file shows. The other test feeds in well-formed JSON with a
// wrong value or shape and looks for a telling word in the error text.
TEST(TrackerJson, DescriptionBuildsTheSameModuleAsTheBuilder) {
  const char* text = R"({"name": "tune", "speed": 3, "tempo": 140, "instruments": true,
    "channels": [32, 0], "orders": [0, 255],
    "samples": [{"name": "wave", "length": 64, "loop": true, "volume": 50}],
    "instrumentList": [{"sample": 1, "envelope": [[0, 64], [10, 32]], "sustain": [1, 1]}],
    "patterns": [{"rows": 4, "cells": [[0, 0, "C-5", 1, 40, "D01"], [2, 1, "===", null, null, ""],
                                       [3, 0, "^^^"]]}]})";
  VZTrackerModule fromJson;
  std::string err;
  ASSERT_TRUE(VZTrackerModuleFromJson(nlohmann::json::parse(text), false, &fromJson, &err)) << err;

  VZTrackerModule m;
  m.name = "tune";
  m.speed = 3;
  m.tempo = 140;
  m.useInstruments = true;
  m.channels = {32, 0};
  m.orders = {0, 255};
  VZTrackerSample s;
  s.name = "wave";
  s.data = VZTrackerTestWave(64, false);
  s.loop = true;
  s.volume = 50;
  m.samples.push_back(s);
  VZTrackerInstrument in;
  in.envelopeOn = in.sustainOn = true;
  // The pairs are turned round: JSON gives [10, 32] where the module holds {32, 10}.
  in.envelope = {{64, 0}, {32, 10}};
  in.sustainBegin = in.sustainEnd = 1;
  m.instruments.push_back(in);
  VZTrackerPattern p;
  p.rows = 4;
  p.channels = 2;
  // C-5 is note 60, five octaves of twelve semitones, and the effect text D01 splits into its
  // letter and the number 1.
  p.at(0, 0) = {60, 1, 40, 'D', 1};
  p.at(2, 1).note = 255;
  p.at(3, 0).note = 254;
  m.patterns.push_back(p);
  EXPECT_EQ(VZWriteImpulseTracker(fromJson), VZWriteImpulseTracker(m));

  // A Scream Tracker description names the same pitch one octave number lower.
  VZTrackerModule s3m;
  ASSERT_TRUE(VZTrackerModuleFromJson(nlohmann::json::parse(text), true, &s3m, &err)) << err;
  // The octave sits in the high four bits and the semitone in the low four, so C-5 becomes octave
  // 4, semitone 0.
  EXPECT_EQ(s3m.patterns[0].at(0, 0).note, 0x40);
}

TEST(TrackerJson, FaultyDescriptionsAreRefusedNamingTheField) {
  const struct {
    const char* json;
    const char* mentions;
  } cases[] = {
      {R"({"speed": 0})", "speed"},
      {R"({"tempo": "fast"})", "tempo"},
      {R"({"orders": [0, 300]})", "orders"},
      {R"({"channels": [0], "patterns": [{"rows": 4, "cells": [[9, 0, "C-5"]]}]})", "outside"},
      {R"({"channels": [0], "patterns": [{"cells": [[0, 0, "H-5"]]}]})", "bad note"},
      {R"({"channels": [0], "patterns": [{"cells": [[0, 0, "C-5", 1, 64, "D1"]]}]})", "bad effect"},
      {R"({"instrumentList": [{"envelope": [[0, 64]], "sustain": [0, 3]}]})", "sustain"},
      {R"({"samples": [{"wave": "square"}]})", "wave"},
      {R"([1, 2])", "module"},
  };
  for (const auto& c : cases) {
    VZTrackerModule m;
    std::string err;
    EXPECT_FALSE(VZTrackerModuleFromJson(nlohmann::json::parse(c.json), false, &m, &err)) << c.json;
    EXPECT_NE(err.find(c.mentions), std::string::npos) << c.json << " -> " << err;
  }
}
