// The table every benchmark prints at its end: job, ours, the library compared with, the ratio
// and the aim. The ratio says how many times ours is ahead: lib / ours for times and sizes
// (units ns, us, ms, s, KB, MB), ours / lib for everything else (rates). A row without a
// library figure (lib <= 0) shows "-" for both.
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

// Adds a row, or replaces the row of the same job.
inline void VZBenchTableRow(const char* job, double ours, double lib, const char* unit, const char* aim) {
  for (VZBenchTableEntry& e : VZBenchTableRows())
    if (e.job == job) {
      e = {job, ours, lib, unit, aim};
      return;
    }
  VZBenchTableRows().push_back({job, ours, lib, unit, aim});
}

inline void VZBenchTablePrint() {
  std::printf("\n%-44s %-18s %-18s %-8s %s\n", "job", "ours", "library", "ratio", "aim");
  for (const VZBenchTableEntry& e : VZBenchTableRows()) {
    static const char* const kLowerIsBetter[] = {"ns", "us", "ms", "s", "KB", "MB"};
    bool lower = false;
    for (const char* u : kLowerIsBetter) lower = lower || e.unit == u;
    char ours[32], lib[32] = "-", ratio[16] = "-";
    std::snprintf(ours, sizeof ours, "%.3f %s", e.ours, e.unit.c_str());
    if (e.lib > 0) {
      std::snprintf(lib, sizeof lib, "%.3f %s", e.lib, e.unit.c_str());
      if (e.ours > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", lower ? e.lib / e.ours : e.ours / e.lib);
    }
    std::printf("%-44s %-18s %-18s %-8s %s\n", e.job.c_str(), ours, lib, ratio, e.aim.c_str());
  }
}
