// The fuzz targets' seeds of the game's stored blocks are blocks the game itself takes: each
// saved-game seed reads into a fresh game form and writes back byte for byte, and each
// preference seed reads (the golden one to the user it names) and writes back the same payload.
// A seed the reader refuses would start the fuzzer at a wall instead of inside the format.
// And each result of a game shows its own text on the game-over form.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/qv_bytes.h"
#include "game/app_form_game.h"
#include "game/app_form_gameover.h"
#include "game/app_preferences.h"
#include "qvf/qvf_stream.h"
#include "tests/game/game_forms_env.h"

namespace {

using vzgame::TestGameForm;

// The "name hex" lines of a seed file of fuzz/seeds/ (lines starting with '#' are comments).
std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds(const char* file) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  std::ifstream in(std::string(VZ_SOURCE_DIR) + "/fuzz/seeds/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, hex;
    fields >> name >> hex;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    out.emplace_back(name, std::move(bytes));
  }
  return out;
}

class GameSeeds : public vzgame::GameFormsEnv {
 protected:
  void SetUp() override {
    vzgame::GameFormsEnv::SetUp();
    OpenUser();
  }
  static std::vector<uint8_t> Save(CAppGameForm* form) {
    QVStream count = QVStream::Counting();
    EXPECT_EQ(form->serialise(&count), 0);
    std::vector<uint8_t> bytes(count.position);
    QVStream out = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(bytes.size()));
    EXPECT_EQ(form->serialise(&out), 0);
    return bytes;
  }
};

TEST_F(GameSeeds, EverySavedGameSeedIsABlockAGameFormTakesAndWritesBack) {
  const auto seeds = Seeds("game_save.hex");
  ASSERT_GE(seeds.size(), 2u);
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    TestGameForm* g = OpenGame(3);
    std::vector<uint8_t> in = bytes;
    QVStream s = QVStream::Memory(QVSTREAM_READMEM, in.data(), uint16_t(in.size()));
    ASSERT_EQ(g->serialise(&s), 0);
    EXPECT_EQ(s.position, bytes.size()) << "the whole seed is one block";
    EXPECT_EQ(Save(g), bytes);
    forms()->closeFormsAbove(APP_USER_FORM_ID, false);
    forms()->tick();
  }
}

TEST(PreferenceSeeds, EverySeedReadsAndTheGoldenOneNamesItsUser) {
  const auto seeds = Seeds("prefs_block.hex");
  ASSERT_GE(seeds.size(), 2u);
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    // The fuzz target reads each input as the payload alone and after a check value.
    const size_t skip = bytes.size() == APP_PREFERENCES_PAYLOAD + 4 ? 4 : 0;
    ASSERT_EQ(bytes.size() - skip, size_t(APP_PREFERENCES_PAYLOAD));
    CAppPreferences p;
    ASSERT_EQ(p.readPayload(QVByteReader(bytes.data() + skip, bytes.size() - skip)), QVSTATUS_OK);
    uint8_t again[APP_PREFERENCES_PAYLOAD] = {};
    ASSERT_EQ(p.saveRaw(again), QVSTATUS_OK);
    EXPECT_EQ(std::vector<uint8_t>(again, again + sizeof again),
              std::vector<uint8_t>(bytes.begin() + long(skip), bytes.end()));
    if (name == "golden" || name == "payload") {
      WCHAR user[APP_USER_NAME_UNITS] = {};
      EXPECT_EQ(p.userCount(), 3);
      ASSERT_EQ(p.currentUser(), 1);
      ASSERT_EQ(p.userName(1, user), 1);
      EXPECT_EQ(std::u16string(user), u"Bob");
    }
  }
}

TEST_F(GameSeeds, EachResultOpensTheGameOverFormWithItsText) {
  // Texts without amounts, so each shows as it is stored.
  const struct {
    uint32_t result;
    uint16_t textId;
    const char* text;
  } cases[] = {
      {APPRESULT_LOST, 2340, "lost"},
      {APPRESULT_COMPUTERLEADS, 2342, "a computer leads"},
      {APPRESULT_BONUSTIMEOUT, 2341, "bonus not solved"},
      {APPRESULT_COMPLETE, 2343, "bonus solved"},
      {APPRESULT_TOSSUPSDONE, 2344, "toss-ups done"},
  };
  for (const auto& c : cases) PutString(c.textId, c.text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    TestGameForm* g = OpenGame(3);
    g->gameOver(c.result);
    auto* over = dynamic_cast<CAppGameOverForm*>(forms()->findForm(APPFORM_GAMEOVER));
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(Narrow(over->getGadgetText(CAppGameOverForm::kLabelId)), c.text);
    EXPECT_EQ(g->result(), c.result);
    forms()->closeFormsAbove(APP_USER_FORM_ID, false);
    forms()->tick();
  }
}

}  // namespace
