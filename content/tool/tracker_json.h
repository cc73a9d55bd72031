// A readable JSON description of a tracker module for the writers (tracker_writer.h):
//   {"name": "...", "speed": 6, "tempo": 125, "instruments": true, "channels": [32, 32],
//    "orders": [0, 1, 255],
//    "samples": [{"name": "...", "wave": "sine", "length": 2048, "loop": true, "c5": 8363,
//                 "volume": 64}],   // or "data": [bytes...]
//    "instrumentList": [{"sample": 1, "envelope": [[0, 64], [10, 32]], "sustain": [1, 1]}],
//    "patterns": [{"rows": 64, "cells": [[row, channel, "C-5", 1, 64, "D01"], ...]}]}
// Notes are written "C-5", "C#5" (Impulse Tracker numbering; a Scream Tracker module plays
// "C-4" at the same pitch), "^^^" note cut, "===" note off, "" or null none; the volume null
// for none; the effect a letter and two hex digits.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "content/tool/tracker_writer.h"

// False with a message naming the faulty field.
bool VZTrackerModuleFromJson(const nlohmann::json& j, bool screamTracker, VZTrackerModule* out,
                             std::string* err);
