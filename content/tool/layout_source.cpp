// The layout tables' source: its reader and checks, and the C++ the game compiles from it.
#include "content/tool/layout_source.h"

#include <cstdio>
#include <vector>

#include "content/tool/layout_names.h"

namespace vzpack {

namespace {

// Reads the comma-separated text into LayoutTables and prints such tables as a C++ array.
// ParseLayoutSource goes through the text once: SplitFields cuts each line, the first column picks
// the entry, and ParseInt turns the others into values stored at entries[mode][entry]. Rows may
// come in any order, because rowLine remembers where each entry was seen and a last loop finds
// those without a row. The first fault ends the parse with *out partly filled, so pass the tables
// to LayoutTablesCpp only after a true result.
constexpr int kZeroEntry = 235;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Empty fields are kept: "a,,b" gives three fields and "a," gives two, so a trailing comma counts
// as one more column. There is no quoting; a comma separates wherever it stands.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    fields.push_back(
        Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// A decimal integer with an optional '-', nothing else; false when it is not one or lies
// beyond [lo, hi].
bool ParseInt(const std::string& s, long lo, long hi, long* out) {
  size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) i = 1;
  // An empty string or a lone "-" has no digits left here. Nine digits at most keep v below
  // 1000000000, which fits even a 32-bit long, so the sum below cannot overflow before the range
  // check.
  if (i == s.size() || s.size() - i > 9) return false;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A sign is not accepted, so a key such as "-1" is looked up as a name, not read as a number.
bool IsNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string EntryLabel(int entry) {
  const char* name = LayoutEntryName(uint8_t(entry));
  return name ? std::string(name) + " (" + std::to_string(entry) + ")" : "entry " + std::to_string(entry);
}

bool Fail(const std::string& file, int line, const std::string& message, std::string* error) {
  *error = file + ":" + std::to_string(line) + ": " + message;
  return false;
}

}  // namespace

bool ParseLayoutSource(const std::string& file, const std::string& text, LayoutTables* out,
                       std::string* error) {
  int rowLine[256] = {};  // the line of each entry's row, 0 while it has none
  bool haveHeader = false;
  int headerLine = 0, lineNo = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its newline; pos then becomes text.size() + 1 and ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    // Counted before blank lines and comments are skipped, so messages give the line's place in
    // the file. It also starts rows above 0, which rowLine needs as its "none" value.
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = SplitFields(line);

    if (!haveHeader) {
      haveHeader = true;
      headerLine = lineNo;
      for (int m = 0; m < kLayoutModeCount; ++m) {
        const std::string code = std::to_string(kLayoutModeCodes[m]);
        // Field 0 is the label of the key column and is not checked, so mode m sits in field m +
        // 1. Codes are compared as text: "067" does not match 67.
        if (size_t(m + 1) >= fields.size() || fields[m + 1] != code) {
          // This search only picks the message. With "entry,68,67,..." mode 67 is expected in
          // field 1 but found in field 2, so the order is at fault and not a missing column.
          for (size_t f = 1; f < fields.size(); ++f)
            if (fields[f] == code)
              return Fail(file, lineNo, "mode " + code + "'s column is out of the mode table's order", error);
          return Fail(file, lineNo, "the header has no column for mode " + code, error);
        }
      }
      if (fields.size() != size_t(kLayoutModeCount + 1))
        return Fail(file, lineNo, "the header has a column after the eight modes: '" + fields.back() + "'",
                    error);
      continue;
    }

    uint8_t entry = 0;
    const std::string& key = fields[0];
    if (IsNumber(key)) {
      long n = 0;
      if (!ParseInt(key, 0, 255, &n))
        return Fail(file, lineNo, "entry number " + key + " is outside 0..255", error);
      entry = uint8_t(n);
      // A named entry has one accepted key, its name, so the number is refused even though it is
      // in range.
      if (const char* name = LayoutEntryName(entry))
        return Fail(file, lineNo, "entry " + key + " has a name: key its row as " + name, error);
    } else if (!LayoutEntryByName(key, &entry)) {
      return Fail(file, lineNo, "unknown entry name '" + key + "'", error);
    }
    if (rowLine[entry] != 0)
      return Fail(file, lineNo,
                  EntryLabel(entry) + " has a second row (the first is at line " +
                      std::to_string(rowLine[entry]) + ")",
                  error);
    // The count must be checked before the loop below, which reads fields[m + 1] for each mode.
    if (fields.size() != size_t(kLayoutModeCount + 1))
      return Fail(file, lineNo,
                  EntryLabel(entry) + " has " + std::to_string(fields.size() - 1) + " values for " +
                      std::to_string(kLayoutModeCount) + " modes",
                  error);
    rowLine[entry] = lineNo;
    for (int m = 0; m < kLayoutModeCount; ++m) {
      long v = 0;
      if (!ParseInt(fields[m + 1], -32768, 32767, &v))
        return Fail(file, lineNo,
                    EntryLabel(entry) + " in mode " + std::to_string(kLayoutModeCodes[m]) + ": '" +
                        fields[m + 1] + "' is not an integer in -32768..32767",
                    error);
      if (entry == kZeroEntry && v != 0)
        return Fail(file, lineNo,
                    EntryLabel(entry) + " must be 0 in every mode (mode " +
                        std::to_string(kLayoutModeCodes[m]) + " has " + fields[m + 1] + ")",
                    error);
      out->entries[m][entry] = int16_t(v);
    }
  }
  if (!haveHeader) return Fail(file, lineNo, "no header line (entry,67,68,...)", error);
  // A missing row has no line of its own, so the header's line is reported.
  for (int e = 0; e < 256; ++e)
    if (rowLine[e] == 0) return Fail(file, headerLine, EntryLabel(e) + " has no row", error);
  return true;
}

std::string LayoutTablesCpp(const LayoutTables& tables, const std::string& sourceName) {
  std::string s;
  s += "// Generated by vzlayout from " + sourceName + ": edit that file, not this one.\n";
  s += "// The game's layout tables, one per screen mode in the mode table's order.\n";
  s += "#include \"game/app_layout.h\"\n\n";
  s += "const QVFLayoutTable g_appLayoutTables[APP_SCREEN_MODE_COUNT] = {\n";
  char buf[32];
  for (int m = 0; m < kLayoutModeCount; ++m) {
    s += "    // mode " + std::to_string(kLayoutModeCodes[m]) + "\n    {{\n";
    // The 256 values are laid out as 16 lines of 16; the line break follows entries 15, 31 and so
    // on.
    for (int e = 0; e < 256; ++e) {
      if (e % 16 == 0) s += "        ";
      std::snprintf(buf, sizeof buf, "%d,", tables.entries[m][e]);
      s += buf;
      s += e % 16 == 15 ? "\n" : " ";
    }
    s += "    }},\n";
  }
  s += "};\n";
  return s;
}

}  // namespace vzpack
