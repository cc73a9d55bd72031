// LZ decompressor: hand-built blocks for each command form, damaged blocks that must fail
// without touching memory outside the buffers, and round trips through the packer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "content/tool/image_lz.h"
#include "core/qv_lz.h"

namespace {

// A block written byte by byte: header (big-endian fields), then the three streams.
std::vector<uint8_t> Block(const std::vector<uint8_t>& cmd, const std::vector<uint8_t>& arg,
                           const std::vector<uint8_t>& lit, uint32_t unpacked) {
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x >> 24));
    v.push_back(uint8_t(x >> 16));
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
  };
  // The second byte is the offset of the first stream, 28: these 8 bytes plus the five 32-bit
  // fields written below. The fields therefore start at 8 (unpacked size), 12 (commands), 16
  // (arguments) and 20 (literals), and the damage tests patch them by those positions.
  std::vector<uint8_t> b = {0xAA, 28, 0, 0, 0, 0, 0, 0};
  be32(b, unpacked);
  be32(b, uint32_t(cmd.size()));
  be32(b, uint32_t(arg.size()));
  be32(b, uint32_t(lit.size()));
  be32(b, 0);
  b.insert(b.end(), cmd.begin(), cmd.end());
  b.insert(b.end(), arg.begin(), arg.end());
  b.insert(b.end(), lit.begin(), lit.end());
  return b;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// 300 distinct-ish bytes as literal runs, so later copies have something to reach.
void Prefix300(std::vector<uint8_t>& cmd, std::vector<uint8_t>& lit, std::vector<uint8_t>& expect) {
  // The low byte of i * 7 repeats after 256 steps. Adding i >> 8 shifts the last 44 bytes by one,
  // so a copy taken 256 bytes off gives different values.
  for (int i = 0; i < 300; ++i) expect.push_back(uint8_t(i * 7 + (i >> 8)));
  // A run's count is one byte here, so 300 literals take two runs of 150.
  cmd.insert(cmd.end(), {1, 150, 1, 150});
  lit.insert(lit.end(), expect.begin(), expect.end());
}

}  // namespace

TEST(LzDecompress, CommandFormsGiveTheirBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> cmd, arg, lit, expect;
  };
  // Command 0 takes one literal; 1, n takes n literals; 1, 0, n repeats one literal n times. 2, n
  // copies n bytes from the big-endian position in the arguments: {2, 4} with {0, 7} gives "789A".
  // 2, 0 is followed by a 16-bit length, and its source may run into bytes the same copy has just
  // written, so "ab" grows to "abababab". In the near copy the command itself is the length (3)
  // and the argument the distance (4).
  std::vector<Case> cases = {
      {"two single literals", {0, 0}, {}, {0x41, 0x42}, {0x41, 0x42}},
      {"literal run of five", {1, 5}, {}, Bytes("abcde"), Bytes("abcde")},
      {"runs of one or two take nothing", {1, 2, 1, 1, 0}, {}, Bytes("x"), Bytes("x")},
      {"byte run of six", {1, 0, 6}, {}, {0x20}, std::vector<uint8_t>(6, 0x20)},
      {"byte run below four takes nothing", {1, 0, 3, 0}, {}, Bytes("q"), Bytes("q")},
      {"absolute copy", {1, 12, 2, 4}, {0, 7}, Bytes("0123456789AB"), Bytes("0123456789AB789A")},
      {"long absolute copy overlapping itself", {0, 0, 2, 0, 0, 6}, {0, 0}, Bytes("ab"), Bytes("abababab")},
      {"near copy", {1, 4, 3}, {4}, Bytes("wxyz"), Bytes("wxyzwxy")},
      {"empty command stream", {}, {}, {}, {}},
  };
  {
    Case c{"copies from 20 and 311 back", {}, {}, {}, {}};
    Prefix300(c.cmd, c.lit, c.expect);
    c.expect.reserve(400);
    // Near form: 10 bytes from 20 back, so from index 300 - 20 = 280.
    c.cmd.push_back(10);
    c.arg.push_back(20);
    for (int i = 0; i < 10; ++i) c.expect.push_back(uint8_t(c.expect[280 + i]));
    c.cmd.insert(c.cmd.end(), {1, 20});  // 330 bytes now, so 311 back is inside the output
    for (int i = 0; i < 20; ++i) {
      c.lit.push_back(uint8_t(0xC0 + i));
      c.expect.push_back(uint8_t(0xC0 + i));
    }
    // In this far form the argument is the length, 50, and the command selects the distance, 311;
    // the near form has them the other way round.
    c.cmd.push_back(200);
    c.arg.push_back(50);
    // Taken before the loop, because expect grows with each push: 330 - 311 = 19.
    const size_t from = c.expect.size() - 311;
    for (int i = 0; i < 50; ++i) c.expect.push_back(uint8_t(c.expect[from + i]));
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    const uint32_t unpacked = uint32_t(c.expect.size()) + 3;  // the stated size is answered as it stands
    const std::vector<uint8_t> block = Block(c.cmd, c.arg, c.lit, unpacked);
    // The three bytes beyond the expected output keep the 0xEE fill, which makes the check for an
    // overrun below a valid read.
    std::vector<uint8_t> out(unpacked, 0xEE);
    EXPECT_EQ(QVDecompress(block.data(), block.size(), out.data(), out.size()), int32_t(unpacked)) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(c.expect.size())), c.expect) << c.name;
    EXPECT_EQ(out[c.expect.size()], 0xEE) << c.name << ": wrote past its output";
  }
}

TEST(LzDecompress, DamagedBlockFailsWithinBounds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    size_t cap;
  };
  // Each block breaks one rule. In "near copy before the start" one byte is written and the copy
  // reaches 3 back; in "absolute copy from the write position" the source, 1, equals the number of
  // bytes written, so nothing is there yet. "output past the buffer" states a size of 4 that fits,
  // so only its run of five can fail.
  const std::vector<Case> cases = {
      {"near copy before the start", Block({0, 5}, {3}, {1}, 8), 8},
      {"far copy before the start", Block({1, 3, 200}, {10}, {1, 2, 3}, 64), 64},
      {"absolute copy from the write position", Block({0, 2, 3}, {0, 1}, {9}, 8), 8},
      {"absolute copy from ahead", Block({0, 2, 0, 0, 0}, {0, 5}, {9}, 8), 8},
      {"run command cut short", Block({0, 1}, {}, {7}, 8), 8},
      {"byte run cut short", Block({1, 0}, {}, {7}, 8), 8},
      {"copy with no argument left", Block({1, 3, 3}, {}, {1, 2, 3}, 8), 8},
      {"literals past their stream", Block({1, 6}, {}, {1, 2, 3}, 8), 8},
      {"byte run without its literal", Block({1, 0, 5}, {}, {}, 8), 8},
      {"output past the buffer", Block({1, 5}, {}, {1, 2, 3, 4, 5}, 4), 4},
      {"byte run past the buffer", Block({1, 0, 9}, {}, {1}, 8), 8},
      {"stated size above the buffer", Block({0}, {}, {1}, 9), 8},
      {"header shorter than its fields", std::vector<uint8_t>(20, 0), 8},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.cap);
    EXPECT_EQ(QVDecompress(c.block.data(), c.block.size(), out.data(), out.size()), -1) << c.name;
  }
  // Stream lengths that reach past the block, in each of the three fields.
  for (int field = 0; field < 3; ++field) {
    std::vector<uint8_t> b = Block({0}, {}, {1}, 1);
    // Raises the low byte of one big-endian length. The streams fill the 30-byte block exactly, so
    // one more byte in any of them ends past it.
    b[12 + 4 * field + 3] += 1;
    std::vector<uint8_t> out(1);
    EXPECT_EQ(QVDecompress(b.data(), b.size(), out.data(), out.size()), -1) << "length field " << field;
  }
}

TEST(LzDecompress, PackerRoundTripsAndCutBlocksStayInBounds) {
  // A fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  struct Input {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Input> inputs;
  inputs.push_back({"empty", {}});
  {
    std::vector<uint8_t> d(5000);
    for (auto& b : d) b = uint8_t(rng());
    inputs.push_back({"noise", d});
  }
  {
    // A palettised picture: flat areas, stripes and a repeated motif, beyond 64 KiB so
    // only relative copies can reach back near the end.
    std::vector<uint8_t> d(240 * 320);
    for (size_t i = 0; i < d.size(); ++i) {
      const size_t x = i % 240, y = i / 240;
      // From row 100 down, about one pixel in 64 is raised by one, which breaks up the otherwise
      // regular stripes.
      d[i] = uint8_t(y < 100 ? 3 : (x / 7 + y / 5) % 11 + ((rng() & 63) == 0));
    }
    inputs.push_back({"picture", d});
  }
  {
    std::vector<uint8_t> d;
    // Rows grow from 300 to 339 bytes, so the same place in the row before lies 300 to 338 back,
    // beyond a one-byte distance and different for each row.
    for (int rep = 0; rep < 40; ++rep)
      for (int i = 0; i < 300 + rep; ++i) d.push_back(uint8_t(i * 13));
    inputs.push_back({"far repeats", d});
  }
  for (const Input& in : inputs) {
    const std::vector<uint8_t> block = vzpack::LzCompress(in.data.data(), in.data.size());
    std::vector<uint8_t> out(in.data.size());
    ASSERT_EQ(QVDecompress(block.data(), block.size(), out.data(), out.size()), int32_t(in.data.size()))
        << in.name;
    EXPECT_EQ(out, in.data) << in.name;
    if (in.data.size() > 1000) {
      // For the 5000 noise bytes the limit is 5100 + 64 = 5164; the constant leaves room for the
      // 28-byte header.
      EXPECT_LT(block.size(), in.data.size() * 51 / 50 + 64) << in.name;  // at worst 2% larger
    }
    // Every cut of the block answers -1 without reading past the cut.
    const size_t step = block.size() > 400 ? block.size() / 97 : 1;
    // Blocks of up to 400 bytes are cut at every length, longer ones at roughly a hundred evenly
    // spaced lengths. The whole block is left out, since it would decode.
    for (size_t cut = 0; cut < block.size(); cut += step) {
      std::vector<uint8_t> part(block.begin(), block.begin() + long(cut));
      EXPECT_EQ(QVDecompress(part.data(), part.size(), out.data(), out.size()), -1)
          << in.name << " cut " << cut;
    }
  }
}
