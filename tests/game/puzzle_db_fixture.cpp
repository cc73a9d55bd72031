// The puzzle databases of the game's tests (see puzzle_db_fixture.h).
#include "tests/game/puzzle_db_fixture.h"

#include <filesystem>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "content/puzzle/vz_puzzle.h"
#include "content/tool/vz_pdb_read.h"
#include "core/qv_text.h"
#include "qvf/qvf_database_rsrc.h"
#include "tests/support/vz_test_dirs.h"

namespace vzpuzzles {

// A dozen games of six everyday puzzles, each a board of four rows and a category.
const FixturePuzzle kFixture[kFixtureGames][kGameSize] = {
    {
        {{"            ", "  A PIECE OF  ", "     CAKE     ", "            "}, "PHRASE"},
        {{"            ", " WOODEN SPOON ", "              ", "            "}, "THING"},
        {{"            ", "  CITY PARK   ", "              ", "            "}, "PLACE"},
        {{"            ", " HOT BUTTERED ", "    TOAST     ", "            "}, "FOOD AND DRINK"},
        {{"            ", "  ACROSS THE  ", "    RIVER     ", "            "}, "ON THE MAP"},
        {{"            ", " WATERING THE ", "    GARDEN    ", "            "}, "WHAT ARE YOU DOING"},
    },
    {
        {{"            ", " BETTER LATE  ", "  THAN NEVER  ", "            "}, "PHRASE"},
        {{"            ", " PENCILS AND  ", "    PAPER     ", "            "}, "THINGS"},
        {{"            ", "VILLAGE BAKERY", "              ", "            "}, "PLACE"},
        {{"            ", "FRESH LEMONADE", "              ", "            "}, "FOOD AND DRINK"},
        {{"            ", "KITCHEN TABLE ", "              ", "            "}, "AROUND THE HOUSE"},
        {{"            ", "SUMMER PICNIC ", "              ", "            "}, "EVENT"},
    },
    {
        {{" TIME FLIES ", " WHEN YOU'RE  ", "  HAVING FUN  ", "            "}, "PHRASE"},
        {{"            ", " ALARM CLOCK  ", "              ", "            "}, "THING"},
        {{"            ", "TRAIN STATION ", "              ", "            "}, "PLACE"},
        {{"            ", "  APPLE PIE   ", "              ", "            "}, "FOOD"},
        {{"            ", "SCHOOL TEACHER", "              ", "            "}, "OCCUPATION"},
        {{"            ", "READING A GOOD", "     BOOK     ", "            "}, "WHAT ARE YOU DOING"},
    },
    {
        {{"            ", "EASY COME EASY", "      GO      ", "            "}, "PHRASE"},
        {{"            ", "UMBRELLA STAND", "              ", "            "}, "THING"},
        {{"            ", "FARMERS MARKET", "              ", "            "}, "PLACE"},
        {{"            ", " CUP OF COCOA ", "              ", "            "}, "FOOD AND DRINK"},
        {{"            ", "  SUNFLOWER   ", "              ", "            "}, "LIVING THING"},
        {{"            ", "BOX OFFICE AND", "   BOX KITE   ", "            "}, "SAME NAME"},
    },
    {
        {{"            ", "ONCE IN A BLUE", "     MOON     ", "            "}, "PHRASE"},
        {{"            ", "  KNIVES AND  ", "    FORKS     ", "            "}, "THINGS"},
        {{"            ", "MOUNTAIN CABIN", "              ", "            "}, "PLACE"},
        {{"            ", "VEGETABLE SOUP", "              ", "            "}, "FOOD"},
        {{"            ", "HIDE-AND-SEEK ", "              ", "            "}, "FUN AND GAMES"},
        {{"            ", "BIRTHDAY PARTY", "              ", "            "}, "EVENT"},
    },
    {
        {{"            ", "NO PLACE LIKE ", "     HOME     ", "            "}, "PHRASE"},
        {{"            ", " GARDEN HOSE  ", "              ", "            "}, "THING"},
        {{"            ", "PUBLIC LIBRARY", "              ", "            "}, "PLACE"},
        {{"            ", "ICED TEA WITH ", "    LEMON     ", "            "}, "FOOD AND DRINK"},
        {{"            ", "COMFY ARMCHAIR", "              ", "            "}, "AROUND THE HOUSE"},
        {{"            ", " BAKING BREAD ", "              ", "            "}, "WHAT ARE YOU DOING"},
    },
    {
        {{"            ", "BREAK THE ICE ", "              ", "            "}, "PHRASE"},
        {{"            ", "PAPER AIRPLANE", "              ", "            "}, "THING"},
        {{"            ", " SANDY BEACH  ", "              ", "            "}, "PLACE"},
        {{"            ", "PEANUT BUTTER ", "   SANDWICH   ", "            "}, "FOOD"},
        {{"            ", " FIREFIGHTER  ", "              ", "            "}, "OCCUPATION"},
        {{"            ", "FUN IN THE SUN", "              ", "            "}, "RHYME TIME"},
    },
    {
        {{"  ACTIONS   ", " SPEAK LOUDER ", "  THAN WORDS  ", "            "}, "PHRASE"},
        {{"            ", "  SOCKS AND   ", "    SHOES     ", "            "}, "THINGS"},
        {{"            ", " CORNER SHOP  ", "              ", "            "}, "PLACE"},
        {{"            ", "STRAWBERRY JAM", "              ", "            "}, "FOOD AND DRINK"},
        {{"            ", "  SQUIRRELS   ", "              ", "            "}, "LIVING THINGS"},
        {{"            ", "  FIREWORKS   ", "   DISPLAY    ", "            "}, "EVENT"},
    },
    {
        {{"            ", "KEEP YOUR CHIN", "      UP      ", "            "}, "PHRASE"},
        {{"            ", " KITE STRING  ", "              ", "            "}, "THING"},
        {{"            ", " CAMPING SITE ", "              ", "            "}, "PLACE"},
        {{"            ", "  BLUEBERRY   ", "    MUFFIN    ", "            "}, "FOOD"},
        {{"            ", " BOARD GAMES  ", "    NIGHT     ", "            "}, "FUN AND GAMES"},
        {{"            ", " WALKING THE  ", "     DOG      ", "            "}, "WHAT ARE YOU DOING"},
    },
    {
        {{"EVERY CLOUD ", " HAS A SILVER ", "    LINING    ", "            "}, "PHRASE"},
        {{"            ", "  TOOTHBRUSH  ", "              ", "            "}, "THING"},
        {{"            ", "   BUS STOP   ", "              ", "            "}, "PLACE"},
        {{"            ", " ORANGE JUICE ", "              ", "            "}, "FOOD AND DRINK"},
        {{"            ", "LAUNDRY BASKET", "              ", "            "}, "AROUND THE HOUSE"},
        {{"            ", "   BIG BLUE   ", "   BALLOON    ", "            "}, "SAME LETTER"},
    },
    {
        {{"            ", "PRACTICE MAKES", "   PERFECT    ", "            "}, "PHRASE"},
        {{"            ", " WOOLLY SCARF ", "              ", "            "}, "THING"},
        {{"            ", "SWIMMING POOL ", "              ", "            "}, "PLACE"},
        {{"            ", "  CHEESE AND  ", "   CRACKERS   ", "            "}, "FOOD"},
        {{"            ", "POSTAL WORKER ", "              ", "            "}, "OCCUPATION"},
        {{"            ", " SCHOOL PLAY  ", "              ", "            "}, "EVENT"},
    },
    {
        {{" THE EARLY  ", " BIRD CATCHES ", "   THE WORM   ", "            "}, "PHRASE"},
        {{"            ", "  BUCKET AND  ", "    SPADE     ", "            "}, "THINGS"},
        {{"            ", "   ICE RINK   ", "              ", "            "}, "PLACE"},
        {{"            ", "  WARM APPLE  ", "    CIDER     ", "            "}, "FOOD AND DRINK"},
        {{"            ", "   OAK TREE   ", "              ", "            "}, "LIVING THING"},
        {{"            ", " PAINTING THE ", "    FENCE     ", "            "}, "WHAT ARE YOU DOING"},
    },
};

// Flattens the four rows into one run of cells and has the content library encode it under the
// category. Nothing marks where a row ends, so a letter's place comes only from the padding: the
// rows must be written at full width, 12, 14, 14 and 12 characters. In the first fixture puzzle
// the empty top row fills cells 0 to 11, and the "A" of "  A PIECE OF  " lands on cell 12 + 2 =
// 14. A row one space short would shift every row after it.
std::vector<uint8_t> PuzzleRecord(const std::string& category, const FixturePuzzle& puzzle) {
  VZBoard board;
  size_t at = 0;
  // Characters past the end of the board are dropped, and cells the rows leave over become spaces
  // below, so every cell is set before the layout is encoded.
  for (const char* row : puzzle.rows)
    for (const char* c = row; *c && at < board.size(); ++c) board[at++] = *c;
  while (at < board.size()) board[at++] = ' ';
  std::vector<uint8_t> out;
  (void)VZPuzzleRecord(category, VZEncodeLayout(board), &out);
  return out;
}

// A 16-bit count, then one 32-bit puzzle id per reference, high byte first. Six references make 2
// + 6 * 4 = 26 bytes, starting 00 06. The count is cut to 16 bits, so a list must stay within
// 65535 entries for the count to match what follows.
std::vector<uint8_t> GameRecord(const std::vector<uint32_t>& refs) {
  QVByteWriter w;
  w.u16be(uint16_t(refs.size()));
  for (uint32_t r : refs) w.u32be(r);
  return w.buffer();
}

// Four bytes, `a` before `b`, each high byte first: U16Pair(12, 0) gives 00 0C 00 00. The order
// matters to readers, which pick the two values by offset 0 and 2.
std::vector<uint8_t> U16Pair(uint16_t a, uint16_t b) {
  QVByteWriter w;
  w.u16be(a);
  w.u16be(b);
  return w.buffer();
}

// Two bytes, high byte first: U16(72) gives 00 48.
std::vector<uint8_t> U16(uint16_t v) {
  QVByteWriter w;
  w.u16be(v);
  return w.buffer();
}

std::vector<uint8_t> U32(uint32_t v) {
  QVByteWriter w;
  w.u32be(v);
  return w.buffer();
}

// A 16-bit byte count and then the bytes themselves, with no terminator: "CAKE" becomes 00 04 43
// 41 4B 45. The text must stay within 65535 bytes, or the count no longer matches it.
std::vector<uint8_t> Text(const std::string& text) {
  QVByteWriter w;
  w.u16be(uint16_t(text.size()));
  w.bytes(text.data(), text.size());
  return w.buffer();
}

// Builds the records for the first `games` games of the fixture table, in memory only;
// WritePuzzleDatabase puts such a list into a file. `games` indexes the table directly, so it must
// not exceed kFixtureGames. With 0 there are no puzzles or games, just the two closing records
// holding zeros.
std::vector<Record> FixtureRecords(int games) {
  std::vector<Record> out;
  for (int g = 0; g < games; ++g) {
    std::vector<uint32_t> refs;
    for (int p = 0; p < kGameSize; ++p) {
      // Puzzle ids run on through all games and start at 1, while game ids start at 0. With six
      // puzzles to a game, game 0 holds ids 1 to 6 and the first puzzle of game 1 is 1 * 6 + 0 + 1
      // = 7. The game's reference list must carry these same ids.
      const uint16_t id = uint16_t(g * kGameSize + p + 1);
      out.push_back(
          {QV_FOURCC('a', 'P', 'U', 'Z'), id, PuzzleRecord(kFixture[g][p].category, kFixture[g][p])});
      refs.push_back(id);
    }
    out.push_back({QV_FOURCC('a', 'G', 'A', 'M'), uint16_t(g), GameRecord(refs)});
  }
  // The puzzle count equals the highest puzzle id given out above, 72 for twelve games of six. It
  // has to follow any change to the numbering.
  out.push_back({QV_FOURCC('a', 'P', 'C', 'T'), 0, U16(uint16_t(games * kGameSize))});
  // The number of games, then the number already taken, which starts at 0. The program test reads
  // the same two fields after one game has been started and expects 1 in the second.
  out.push_back({QV_FOURCC('a', 'N', 'X', 'T'), 0, U16Pair(uint16_t(games), 0)});
  return out;
}

// Creates the database, opens it and adds the records in list order. It answers true only if every
// add and the final close succeed.
bool WritePuzzleDatabase(const std::string& name, const std::vector<Record>& records) {
  // The name has to fit in 32 units together with its terminator.
  WCHAR wide[32];
  QVWidenText(wide, 32, name.c_str());
  CQVFRsrcDatabase db;
  if (db.create(wide, kCreator, QV_FOURCC('P', 'U', 'Z', 'Z')) != QVSTATUS_OK) return false;
  if (db.open(wide, kCreator, QV_FOURCC('P', 'U', 'Z', 'Z'), 0) != QVSTATUS_OK) return false;
  // After the first failed add, `ok` short-circuits the remaining ones, so no later record is
  // added behind a gap.
  bool ok = true;
  for (const Record& r : records)
    ok = ok && db.addResource(r.type, r.id, uint32_t(r.bytes.size()), r.bytes.data()) == QVSTATUS_OK;
  // The close stands left of the && so that it runs even when an add has failed; swapped round, a
  // failure would skip it.
  return db.close() == QVSTATUS_OK && ok;
}

// The starter pack in the build tree. InstallStarter copies from here, and the program test
// compares the installed copy with this file to show that a run leaves it unchanged.
std::string StarterPath() {
  return std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo/puzzles/xMqJ-Puzzles.pdb";
}

// Copies the resource database and every art database of the build into `installDir`. The copying
// stops at the first file that fails, and those already written stay there.
bool InstallBuiltContent(const std::string& installDir) {
  const std::string share = std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo";
  std::vector<std::string> names = {"Vantaro Zelvo-Resources.pdb"};
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(share, ec)) {
    const std::string name = entry.path().filename().string();
    // Art files are found by prefix and extension rather than listed, so a newly built one is
    // picked up without a change here. rfind with position 0 matches only at the start of the
    // name.
    if (name.rfind("Vantaro Zelvo-Art", 0) == 0 && entry.path().extension() == ".pdb") names.push_back(name);
  }
  // The resource database is in the list from the outset, so fewer than two names means that no
  // art was found. A share folder that cannot be opened sets `ec` and ends here too.
  if (ec || names.size() < 2) return false;
  for (const std::string& name : names) {
    std::string pdb;
    if (!vztest::ReadFile(share + "/" + name, &pdb) || !vztest::WriteFile(installDir + "/" + name, pdb))
      return false;
  }
  return true;
}

// Lists the type names of the saved forms by rising id, bottom form first. An unreadable file
// gives a single entry, the error in brackets, so that a failed comparison shows the reason; an
// empty list means the file was read but has no usable form 0.
std::vector<std::string> SavedFormTypes(const std::string& path) {
  QVPdbImage img;
  std::string err;
  std::vector<std::string> out;
  if (!VZReadDatabase(path, &img, &err)) return {"(" + err + ")"};
  // The entries may lie in any order in the file, so each id is searched for through all of them.
  // The first id without a match ends the list: with forms 0, 1 and 3, only 0 and 1 are reported.
  for (uint16_t id = 0;; ++id) {
    bool found = false;
    for (const QVPdbImageEntry& e : img.entries)
      if (e.type == QV_FOURCC('A', 'f', 'r', 'm') && e.id == id && e.data.size() >= 18) {
        // The name starts 8 bytes into the record and is read up to its zero byte, which must
        // therefore lie within the data. The size test above leaves at least ten bytes for it,
        // room for "frmuser" and its terminator.
        out.push_back(std::string(reinterpret_cast<const char*>(e.data.data() + 8)));
        found = true;
      }
    if (!found) return out;
  }
}

// Puts the starter pack into the `puzzles` subfolder of the install folder, which is made first if
// need be.
bool InstallStarter(const std::string& installDir) {
  std::string pdb;
  std::error_code ec;
  std::filesystem::create_directories(installDir + "/puzzles", ec);
  // The error code of the folder's creation is not looked at, since a missing folder shows up as a
  // failed write. If the pack cannot be read, nothing is written.
  return vztest::ReadFile(StarterPath(), &pdb) &&
         vztest::WriteFile(installDir + "/puzzles/xMqJ-Puzzles.pdb", pdb);
}

}  // namespace vzpuzzles
