// Makes the fuzz targets' seed corpora at build time, from what the packing tool writes:
//   fz_seeds pictures DIR            the PNG sources the seed manifest names
//   fz_seeds split PDB ROOT          each resource of a packed database into the corpus of
//                                    the target that reads its kind (ROOT/<target>/...):
//                                    forms to form and ui_dump, menus to menu and ui_dump
//   fz_seeds extra ROOT [FILE...]    songs by the tracker writer, a settings store, texts,
//                                    stream scripts and HTTP replies; each FILE given is a
//                                    module (.it/.s3m) or an Ogg stream to add as it is
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/tool/png_io.h"
#include "content/tool/tracker_writer.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_pdb_read.h"
#include "core/qv_image.h"
#include "core/qv_sample.h"

namespace {

namespace fs = std::filesystem;

// Writes seed files into one folder per fuzz target, in four modes that main picks by its first
// argument. Split and Extra sort existing or generated data by kind, Hex turns text lines into
// bytes, and all three write through Put, which creates the target's folder on demand. Pictures
// works apart from them and writes PNG files straight into the folder it is given. Where a corpus
// needs a leading selector byte, Prefixed adds it before Put.
bool Put(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Builds a new vector and leaves rest as it was, so Split can prefix one stream several times with
// different bytes.
std::vector<uint8_t> Prefixed(uint8_t first, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Takes the highest byte first, so 0x61504C4E gives "aPLN". Other characters than ASCII letters
// and digits become '_', because the result is part of a file name and a '/' there would name
// another folder.
std::string FourCC(uint32_t t) {
  std::string s;
  for (int i = 3; i >= 0; --i) {
    const char c = char(t >> (8 * i));
    s += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return s;
}

int Pictures(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  auto write = [&](const char* name, int w, int h, bool holes) {
    vzpack::RgbaImage img(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = img.at(x, y);
        // Scales the column to 0..255: at width 12, x = 1 gives 23 and x = 11 gives 255. The
        // divisor falls back to 1 for a single column, which avoids a division by zero; the next
        // line does the same for rows.
        p[0] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
        p[1] = uint8_t(y * 255 / (h > 1 ? h - 1 : 1));
        // Wraps at 256: x = 20, y = 0 gives 320, stored as 64.
        p[2] = uint8_t((x ^ y) * 16);
        // With holes, every third diagonal is fully transparent, starting with the pixel at 0, 0.
        p[3] = holes && ((x + y) % 3 == 0) ? 0 : 255;
      }
    std::string err;
    if (!vzpack::WritePng((dir / name).string(), img, &err)) {
      std::fprintf(stderr, "fz_seeds: %s\n", err.c_str());
      return false;
    }
    return true;
  };
  // The first picture that fails stops the chain, so later ones are not written and the result is
  // 1.
  return write("picture.png", 12, 9, false) && write("sprite.png", 7, 5, true) &&
                 write("wide.png", 40, 3, false) && write("sheet.png", 8, 8, true)
             ? 0
             : 1;
}

int Split(const std::string& pdb, const fs::path& root) {
  std::vector<uint8_t> whole;
  {
    // The file is needed in two forms: its raw bytes as a seed for targets that take a whole
    // database, and the parsed entries below. The inner block closes this stream before
    // VZReadDatabase is given the path.
    std::ifstream in(pdb, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  QVPdbImage image;
  std::string err;
  if (whole.empty() || !VZReadDatabase(pdb, &image, &err)) {
    std::fprintf(stderr, "fz_seeds: %s: %s\n", pdb.c_str(), err.c_str());
    return 1;
  }
  for (const char* t : {"database", "strings", "resource_lists", "vzpack_dump"})
    Put(root / t, "seeds.pdb", whole);
  // An entry matches at most one branch; types without a branch reach the corpora only inside
  // seeds.pdb.
  for (const QVPdbImageEntry& e : image.entries) {
    const std::string name = FourCC(e.type) + "-" + std::to_string(e.id);
    if (e.type == QV_FOURCC('a', 'P', 'L', 'N')) {
      Put(root / "image", name, e.data);
      QVPlnHeader h;
      if (QVReadPlnHeader(e.data.data(), e.data.size(), &h) == QVSTATUS_OK) {
        // The jpeg and lz corpora hold the bare stream without its header, so dataLength bytes are
        // cut out from dataOffset on. The image corpus above keeps the whole record, even when the
        // header does not parse.
        const std::vector<uint8_t> stream(e.data.begin() + h.dataOffset,
                                          e.data.begin() + h.dataOffset + h.dataLength);
        if (h.encoding == QV_PLN_JPEG) Put(root / "jpeg", name, stream);
        // One stream gives six seeds, named with the endings -0 to -5, whose first byte is that
        // same number.
        if (h.encoding == QV_PLN_PALETTE_LZ)
          for (uint8_t cap = 0; cap < 6; ++cap)
            Put(root / "lz", name + "-" + std::to_string(cap), Prefixed(cap, stream));
      }
    } else if (e.type == QV_FOURCC('a', 'B', 'S', 'T')) {
      Put(root / "blobset", name, e.data);
      Put(root / "font", name, e.data);
    } else if (e.type == QVRES_WAVE) {
      // The first byte tells the kinds in this corpus apart: 0 here, 1 for QVRES_APCM, and 2 for
      // the .ogg files added by Extra.
      Put(root / "sample", name, Prefixed(0, e.data));
    } else if (e.type == QVRES_APCM) {
      Put(root / "sample", name, Prefixed(1, e.data));
    } else if (e.type == QV_FOURCC('a', 'F', 'R', 'M')) {
      // The tool's dump reader takes a leading byte that picks the record type: even a form.
      Put(root / "form", name, e.data);
      Put(root / "ui_dump", name, Prefixed(0, e.data));
    } else if (e.type == QV_FOURCC('a', 'M', 'N', 'U')) {
      Put(root / "menu", name, e.data);
      Put(root / "ui_dump", name, Prefixed(1, e.data));
    } else if (e.type == QV_FOURCC('a', 'S', 'T', 'R') && e.data.size() > 2) {
      // Drops the record's first two bytes; the size test above ensures that at least one byte is
      // left.
      Put(root / "highscore_text", name, std::vector<uint8_t>(e.data.begin() + 2, e.data.end()));
    }
  }
  return 0;
}

// Builds a song of two 8-row patterns, played in the order 0, 1, 0. The flag changes the two
// channel values and is passed on to the wave maker, so each writer gets a module for its own
// format.
VZTrackerModule SmallModule(bool screamTracker) {
  VZTrackerModule m;
  m.name = "seed";
  m.speed = 3;
  m.tempo = 125;
  m.channels = {uint8_t(screamTracker ? 0 : 32), uint8_t(screamTracker ? 8 : 32)};
  m.orders = {0, 1, 0};
  VZTrackerSample s;
  s.data = VZTrackerTestWave(512, screamTracker);
  m.samples.push_back(s);
  for (int p = 0; p < 2; ++p) {
    VZTrackerPattern pat;
    pat.rows = 8;
    pat.channels = 2;
    VZTrackerCell& c = pat.at(0, 0);
    // The patterns differ in this note, 48 then 49, and in the command on row 2, 'D' then 'E'.
    c.note = 48 + p;
    c.instrument = 1;
    c.volume = 40;
    VZTrackerCell& d = pat.at(2, 1);
    d.note = 55;
    d.instrument = 1;
    d.command = p ? 'E' : 'D';
    d.info = 0x12;
    pat.at(5, 0).command = 'A';
    pat.at(5, 0).info = 4;
    m.patterns.push_back(pat);
  }
  return m;
}

// Here argc and argv hold just the FILE arguments, as main has skipped the first three; with none,
// the loop does nothing and the built-in seeds are still written.
int Extra(const fs::path& root, int argc, char** argv) {
  Put(root / "song", "writer.it", VZWriteImpulseTracker(SmallModule(false)));
  Put(root / "song", "writer.s3m", VZWriteScreamTracker(SmallModule(true)));
  for (int i = 0; i < argc; ++i) {
    const fs::path p(argv[i]);
    std::ifstream in(p, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as empty, so it is passed over and the other
    // files are still added.
    if (bytes.empty()) continue;
    // The comparison is case-sensitive. Any other extension counts as a module and is added only
    // up to 4 MiB (4194304 bytes).
    if (p.extension() == ".ogg")
      Put(root / "sample", p.filename().string(), Prefixed(2, bytes));
    else if (bytes.size() <= (4u << 20))
      Put(root / "song", p.filename().string(), bytes);
  }
  const std::string table = "3\nAnn,500,2\nBob,300\nCy,100\n";
  Put(root / "highscore_text", "narrow", Text(table));
  std::vector<uint8_t> wide;
  // Each character becomes its byte followed by 0, which is UTF-16 little-endian for this ASCII
  // table: '3' becomes 0x33 0x00.
  for (char c : table) wide.insert(wide.end(), {uint8_t(c), 0});
  Put(root / "highscore_text", "wide", wide);
  // Stream scripts: 4 fields (bytes, a string, 16- and 32-bit numbers) over a short buffer.
  Put(root / "stream", "fields", {4,   4,   0,   4, 1, 5, 0,   1, 3,   2,    1,    4,    1,    1,    'a',
                                  'b', 'c', 'd', 0, 2, 0, 'x', 0, 'y', 0x12, 0x34, 0x12, 0x34, 0x56, 0x78});
  Put(root / "stream", "strings", {2, 4, 5, 0, 1, 5, 0, 1, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0xFF, 0xFF});
  Put(root / "http_reply", "ok", Text("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX: y\r\n\r\nhello"));
  Put(root / "http_reply", "no-length", Text("HTTP/1.0 200 OK\r\nServer: fz\r\n\r\nbody until close"));
  Put(root / "http_reply", "not-found", Text("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
  // Declares 99999999 bytes but carries two, with a lower-case header name and two spaces before
  // the number.
  Put(root / "http_reply", "long-length", Text("HTTP/1.1 200 OK\r\ncontent-length:  99999999\r\n\r\nab"));
  return 0;
}

// Seeds kept as text: each line of the file is "name hexbytes" ('#' starts a comment); the
// bytes go to ROOT/TARGET/name.
int Hex(const fs::path& file, const fs::path& root, const std::string& target) {
  std::ifstream in(file);
  if (!in) return 1;
  std::string line;
  while (std::getline(in, line)) {
    // A '#' counts only as the first character of the line.
    if (line.empty() || line[0] == '#') continue;
    // The name ends at the first space and the digits follow without gaps: "ab 0aff" writes the
    // bytes 0x0A and 0xFF to a file named ab. A line without a space ends the run with 1, after
    // the earlier lines have been written.
    const size_t space = line.find(' ');
    if (space == std::string::npos) return 1;
    std::vector<uint8_t> bytes;
    const std::string hex = line.substr(space + 1);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    Put(root / target, line.substr(0, space), bytes);
  }
  return 0;
}

}  // namespace

// split and hex need an exact argument count, while pictures and extra accept more. A wrong call
// returns 2, which sets it apart from the 1 of a failed mode.
int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "pictures") == 0) return Pictures(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "split") == 0) return Split(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "extra") == 0) return Extra(argv[2], argc - 3, argv + 3);
  if (argc == 5 && std::strcmp(argv[1], "hex") == 0) return Hex(argv[2], argv[3], argv[4]);
  std::fprintf(
      stderr,
      "usage: fz_seeds pictures DIR | split PDB ROOT | extra ROOT [FILE...] | hex FILE ROOT TARGET\n");
  return 2;
}
