// Encoders and readable dumps of the text and list resources: 'aSTR' strings, the localised
// string tables 'aSTH'/'aSTB', the id remaps 'aRIL' and the graphics-mode list 'aGML'.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "base/qv_pdb_layout.h"

// True when the UTF-16 unit has a Windows-1252 form.
bool VZIsAnsi(char16_t c);
// The unit's Windows-1252 byte; false when it has none.
bool VZNarrowAnsi(char16_t c, uint8_t* out);
// UTF-8 text to Windows-1252 bytes; false naming the first character it lacks.
bool VZEncodeAnsi(const std::string& utf8, std::vector<uint8_t>* out, std::string* err);
// Windows-1252 bytes to UTF-8.
std::string VZDecodeAnsi(const uint8_t* text, size_t size);

// 'aSTR': the 8-bit text and its zero byte.
std::vector<uint8_t> VZEncodeASTR(const std::vector<uint8_t>& text);

// One localised table: the strings of one language (and graphics mode, 0 = any).
struct VZStringTable {
  uint16_t language = 1033;
  uint8_t mode = 0;
  std::map<uint16_t, std::vector<uint8_t>> strings;  // id -> 8-bit text
};
// 'aSTH' id 0 and the 'aSTB' blocks: table t's blocks get the ids firstBlock + t x
// blockCount + (id modulo blockCount). False when a block would pass 255 entries or
// 65535 bytes, or the block ids run past 65534.
bool VZEncodeStringTables(const std::vector<VZStringTable>& tables, uint16_t blockCount, uint16_t firstBlock,
                          std::vector<QVPdbImageEntry>* out, std::string* err);

struct VZRemap {
  int16_t mode = 0;  // 0 = any graphics mode
  uint32_t type = 0;
  uint16_t language = 0;  // 0 = any language
  uint16_t id = 0;
  uint16_t replacement = 0;
};
// 'aRIL' id 1: entries of 12 bytes.
std::vector<uint8_t> VZEncodeARIL(const std::vector<VZRemap>& remaps);
// 'aGML' id 0: a 10-byte entry per graphics mode (the code, then 8 zero bytes).
std::vector<uint8_t> VZEncodeAGML(const std::vector<int16_t>& modes);

// Readable dumps; false with a message when the contents are damaged.
bool VZDumpASTR(const QVPdbImageEntry& e, std::ostream& out, std::string* err);
bool VZDumpASTH(const QVPdbImageEntry& e, std::ostream& out, std::string* err);
bool VZDumpASTB(const QVPdbImageEntry& e, std::ostream& out, std::string* err);
bool VZDumpARIL(const QVPdbImageEntry& e, std::ostream& out, std::string* err);
bool VZDumpAGML(const QVPdbImageEntry& e, std::ostream& out, std::string* err);
