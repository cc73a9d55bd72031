// Text and list resources of the packing tool (see vz_text.h).
#include "content/tool/vz_text.h"

#include <cstdio>

#include "base/qv_bytes.h"
#include "content/tool/vz_pdb.h"
#include "platform/qv_file.h"
#include "platform/qv_win.h"

// The texts go through the platform's ANSI code page (Windows-1252), not through the
// runtime's own table, so a wrong entry in either shows in the tests that read texts back.
bool VZNarrowAnsi(char16_t c, uint8_t* out) {
  char b = 0;
  BOOL usedDefault = FALSE;
  // A character the code page lacks is still converted, to a default character, with a count of 1;
  // usedDefault is what tells the two cases apart. On false, out is not written.
  if (WideCharToMultiByte(CP_ACP, 0, &c, 1, &b, 1, nullptr, &usedDefault) != 1 || usedDefault) return false;
  *out = uint8_t(b);
  return true;
}

namespace {
char16_t WidenAnsi(uint8_t c) {
  const char b = char(c);
  WCHAR w = 0;
  // A byte the code page cannot convert keeps its own value as the UTF-16 unit.
  return MultiByteToWideChar(CP_ACP, 0, &b, 1, &w, 1) == 1 ? w : char16_t(c);
}
}  // namespace

bool VZIsAnsi(char16_t c) {
  uint8_t b = 0;
  return VZNarrowAnsi(c, &b);
}

bool VZEncodeAnsi(const std::string& utf8, std::vector<uint8_t>* out, std::string* err) {
  // Any earlier contents are dropped, and after a failure out holds the bytes of the characters
  // before the bad one.
  out->clear();
  for (char16_t c : QVUtf8ToUtf16(utf8)) {
    if (!VZIsAnsi(c)) {
      char buf[64];
      snprintf(buf, sizeof buf, "character U+%04X has no Windows-1252 form", unsigned(c));
      *err = buf;
      return false;
    }
    uint8_t b = 0;
    VZNarrowAnsi(c, &b);
    out->push_back(b);
  }
  return true;
}

std::string VZDecodeAnsi(const uint8_t* text, size_t size) {
  std::string out;
  // The loop goes by size, not by a terminating zero, because strings in an 'aSTB' block have only
  // a length.
  for (size_t i = 0; i < size; ++i) {
    // The path converter would turn a backslash into '/'; texts keep theirs.
    if (text[i] == '\\')
      out += '\\';
    else
      out += QVPathToUtf8(std::u16string(1, WidenAnsi(text[i])));
  }
  return out;
}

std::vector<uint8_t> VZEncodeASTR(const std::vector<uint8_t>& text) {
  // The text should hold no zero of its own, since VZDumpASTR ends the string at the first one.
  std::vector<uint8_t> out(text);
  out.push_back(0);
  return out;
}

// A string's block follows from its id alone: with firstBlock 100 and blockCount 4, id 10 of table
// 1 goes to block 100 + 1 x 4 + 10 % 4 = 106. The blocks are appended to out as they are finished,
// so after a failure in a later block the earlier ones are still there.
bool VZEncodeStringTables(const std::vector<VZStringTable>& tables, uint16_t blockCount, uint16_t firstBlock,
                          std::vector<QVPdbImageEntry>* out, std::string* err) {
  if (blockCount == 0) {
    *err = "a string table needs at least one block";
    return false;
  }
  if (tables.size() > 0xFFFF) {
    *err = "too many string tables";
    return false;
  }
  // The table count was limited first, so this sum cannot overflow 32 bits: 65535 + 65535 x 65535
  // is still below 2^32. The last id used is one less than the sum, which gives the 65534 of the
  // message.
  if (uint32_t(firstBlock) + uint32_t(tables.size()) * blockCount > 0xFFFF) {
    *err = "string block ids run past 65534";
    return false;
  }
  QVByteWriter head;
  head.u16be(blockCount);
  head.u8(0);
  head.u16be(uint16_t(tables.size()));
  for (size_t t = 0; t < tables.size(); ++t) {
    const uint16_t first = uint16_t(firstBlock + t * blockCount);
    head.u16be(tables[t].language);
    head.u8(tables[t].mode);
    head.u16be(first);
    for (uint16_t b = 0; b < blockCount; ++b) {
      std::vector<std::pair<uint16_t, const std::vector<uint8_t>*>> inBlock;
      for (const auto& [id, text] : tables[t].strings)  // std::map: ascending ids
        if (id % blockCount == b) inBlock.push_back({id, &text});
      // The count is stored in a single byte.
      if (inBlock.size() > 255) {
        *err = "string block " + std::to_string(first + b) + " would hold more than 255 strings";
        return false;
      }
      // A block without strings is written too, as a lone zero byte, so that each table owns
      // blockCount consecutive ids and the insert position below holds.
      QVByteWriter block;
      block.u8(uint8_t(inBlock.size()));
      // The texts start after the count byte and the 6-byte rows. Two strings of 3 and 5 bytes get
      // the offsets 13 and 16, and the block is 21 bytes long.
      size_t offset = 1 + 6 * inBlock.size();
      for (const auto& [id, text] : inBlock) {
        if (offset + text->size() > 0xFFFF || text->size() > 0xFFFF) {
          *err = "string block " + std::to_string(first + b) + " would pass 65535 bytes";
          return false;
        }
        block.u16be(id);
        block.u16be(uint16_t(offset));
        block.u16be(uint16_t(text->size()));
        offset += text->size();
      }
      // This second pass must keep the order of the first, since the offsets were summed in that
      // order.
      for (const auto& [id, text] : inBlock) block.bytes(text->data(), text->size());
      QVPdbImageEntry e;
      e.type = QV_FOURCC('a', 'S', 'T', 'B');
      e.id = uint16_t(first + b);
      e.data = block.buffer();
      out->push_back(std::move(e));
    }
  }
  QVPdbImageEntry h;
  h.type = QV_FOURCC('a', 'S', 'T', 'H');
  h.id = 0;
  h.data = head.buffer();
  // The header goes in front of the blocks this call appended, behind whatever out held before.
  // The position is counted back from the end, by tables times blockCount.
  out->insert(out->begin() + long(out->size() - size_t(tables.size()) * blockCount), std::move(h));
  return true;
}

std::vector<uint8_t> VZEncodeARIL(const std::vector<VZRemap>& remaps) {
  QVByteWriter w;
  w.u16be(0);
  w.u16be(uint16_t(remaps.size()));
  // The entry size: 2 + 4 + 2 + 2 + 2 bytes, as written in the loop. VZDumpARIL uses this field as
  // its stride, so the two must change together.
  w.u16be(12);
  for (const auto& r : remaps) {
    w.u16be(uint16_t(r.mode));
    w.u32be(r.type);
    w.u16be(r.language);
    w.u16be(r.id);
    w.u16be(r.replacement);
  }
  return w.buffer();
}

std::vector<uint8_t> VZEncodeAGML(const std::vector<int16_t>& modes) {
  QVByteWriter w;
  for (int16_t m : modes) {
    w.u16be(uint16_t(m));
    w.zeros(8);
  }
  return w.buffer();
}

// ---- Dumps -------------------------------------------------------------------------------

namespace {
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else if (uint8_t(c) < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02x", unsigned(uint8_t(c)));
      out += buf;
    } else
      out += c;
  }
  return out + "\"";
}
}  // namespace

bool VZDumpASTR(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  size_t n = 0;
  while (n < e.data.size() && e.data[n]) ++n;
  // Reached for empty data as well, as n and the size are then both 0. Bytes after the first zero
  // are ignored.
  if (n == e.data.size()) {
    *err = "'aSTR' without its terminating zero";
    return false;
  }
  out << "    text " << Quote(VZDecodeAnsi(e.data.data(), n)) << "\n";
  return true;
}

bool VZDumpASTH(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  QVByteReader r(e.data.data(), e.data.size());
  const uint16_t blocks = r.u16be();
  r.skip(1);
  const uint16_t tables = r.u16be();
  // Room for all 5-byte rows is checked once here, so the loop reads without testing again.
  if (!r.ok() || !r.need(size_t(tables) * 5)) {
    *err = "'aSTH' shorter than its table count";
    return false;
  }
  out << "    blocks per table " << blocks << ", " << tables << " tables\n";
  for (uint16_t i = 0; i < tables; ++i) {
    const uint16_t lang = r.u16be();
    const uint8_t mode = r.u8();
    const uint16_t first = r.u16be();
    out << "    table language " << lang << " mode " << int(mode) << " first block " << first << "\n";
  }
  // Checked after the rows are printed, so the dump still shows them. A string id is taken modulo
  // this count, so 0 cannot select a block.
  if (blocks == 0) {
    *err = "'aSTH' with a block count of 0";
    return false;
  }
  return true;
}

bool VZDumpASTB(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  if (e.data.empty()) {
    *err = "empty 'aSTB'";
    return false;
  }
  const size_t n = e.data[0];
  // The unchecked reads in the loop depend on this: it proves that all n rows lie inside the data.
  if (1 + 6 * n > e.data.size()) {
    *err = "'aSTB' shorter than its " + std::to_string(n) + " entries";
    return false;
  }
  // Starting below 0 lets id 0 come first. The test in the loop is strict, so a repeated id fails
  // as well.
  int previous = -1;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = e.data.data() + 1 + 6 * i;
    const uint16_t id = QVUncheckedU16BE(p), off = QVUncheckedU16BE(p + 2), len = QVUncheckedU16BE(p + 4);
    if (size_t(off) + len > e.data.size()) {
      *err = "'aSTB' string " + std::to_string(id) + " leaves its block";
      return false;
    }
    if (int(id) <= previous) {
      *err = "'aSTB' ids not in ascending order at " + std::to_string(id);
      return false;
    }
    previous = id;
    out << "    " << id << " " << Quote(VZDecodeAnsi(e.data.data() + off, len)) << "\n";
  }
  return true;
}

bool VZDumpARIL(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  QVByteReader r(e.data.data(), e.data.size());
  r.skip(2);
  const int16_t count = r.i16be(), size = r.i16be();
  // Entries longer than 12 bytes are accepted, and bytes after the last entry do no harm. Two
  // entries of 12 need 6 + 24 = 30 bytes. The fields are signed, so a stored count of 0x8000 or
  // more arrives negative and is refused.
  if (!r.ok() || count < 0 || size < 12 || 6 + uint64_t(count) * uint64_t(size) > e.data.size()) {
    *err = "'aRIL' count " + std::to_string(count) + " x size " + std::to_string(size) + " does not fit";
    return false;
  }
  out << "    " << count << (count == 1 ? " remap" : " remaps") << "\n";
  for (int16_t i = 0; i < count; ++i) {
    // The stride is the stored size, but only the first 12 bytes of an entry are read.
    QVByteReader x(e.data.data() + 6 + size_t(i) * size_t(size), 12);
    const int16_t mode = x.i16be();
    const uint32_t type = x.u32be();
    const uint16_t lang = x.u16be(), id = x.u16be(), rep = x.u16be();
    out << "    mode " << mode << " language " << lang << " " << VZFourCCText(type) << " " << id << " -> "
        << rep << "\n";
  }
  return true;
}

bool VZDumpAGML(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  // Empty data passes and prints a line without modes.
  if (e.data.size() % 10) {
    *err = "'aGML' size is not a multiple of 10";
    return false;
  }
  out << "    modes";
  for (size_t off = 0; off + 10 <= e.data.size(); off += 10)
    out << " " << int16_t(QVUncheckedU16BE(e.data.data() + off));
  out << "\n";
  return true;
}
