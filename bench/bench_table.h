// The table a benchmark prints at its end: job, ours, the library, ratio (ours / library, so
// above 1 is ahead when the unit is a rate), aim.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct VZBenchTableEntry {
  std::string job;
  double ours, lib;
  std::string unit, aim;
};

inline std::vector<VZBenchTableEntry>& VZBenchTableRows() {
  static std::vector<VZBenchTableEntry> rows;
  return rows;
}

// Adds a row, or replaces the row of the same job (a later repetition's median).
inline void VZBenchTableRow(const char* job, double ours, double lib, const char* unit, const char* aim) {
  for (VZBenchTableEntry& e : VZBenchTableRows())
    if (e.job == job) {
      e = {job, ours, lib, unit, aim};
      return;
    }
  VZBenchTableRows().push_back({job, ours, lib, unit, aim});
}

inline void VZBenchTablePrint() {
  std::printf("\n%-44s %16s %16s %8s  %s\n", "job", "ours", "library", "ratio", "aim");
  for (const VZBenchTableEntry& e : VZBenchTableRows()) {
    char ours[32], lib[32];
    std::snprintf(ours, sizeof ours, "%.1f %s", e.ours, e.unit.c_str());
    std::snprintf(lib, sizeof lib, "%.1f %s", e.lib, e.unit.c_str());
    std::printf("%-44s %16s %16s %7.2fx  %s\n", e.job.c_str(), ours, lib, e.lib > 0 ? e.ours / e.lib : 0.0,
                e.aim.c_str());
  }
}
