// The game's forms, menus and texts as content/src describes them: the commands each menu
// offers to the form that shows it, every text id the records name, the placeholders the game
// replaces, and the lengths the game's message buffers hold (99 units, 49 for the mystery
// messages and the letter messages; longer texts would be cut on screen). And every layout
// entry the game's code reads has a name in the packing tool's table, so the other modes'
// tables can be written by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/tool/layout_names.h"

namespace {

using nlohmann::json;

json ReadSource(const char* name) {
  std::ifstream in(std::string(VZ_SOURCE_DIR) + "/content/src/" + name);
  return json::parse(in, nullptr, false);
}

// UTF-16 units of a UTF-8 text.
size_t Units(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

class GameTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    const json res = ReadSource("resources.json");
    const json str = ReadSource("strings-1033.json");
    ASSERT_FALSE(res.is_discarded());
    ASSERT_FALSE(str.is_discarded());
    for (const json& r : res["resources"]) {
      const std::string kind = r.value("kind", "");
      if (kind == "menu") menus[r["id"].get<int>()] = r;
      if (kind == "form") forms[r["id"].get<int>()] = r;
    }
    for (const auto& [id, text] : str["strings"].items()) strings[std::stoi(id)] = text.get<std::string>();
  }
  // The commands of a soft-key menu, left key first.
  std::vector<int> Commands(int menu) const {
    std::vector<int> out;
    const auto it = menus.find(menu);
    if (it == menus.end()) return out;
    for (const char* key : {"leftKey", "rightKey"})
      if (it->second.contains(key)) out.push_back(it->second[key]["command"].get<int>());
    return out;
  }
  std::string Text(int id) const {
    const auto it = strings.find(id);
    return it == strings.end() ? std::string() : it->second;
  }
  std::map<int, json> menus, forms;
  std::map<int, std::string> strings;
};

TEST_F(GameTexts, EachMenuOffersTheCommandsItsFormAnswers) {
  const struct {
    int menu;
    std::vector<int> commands;
  } cases[] = {
      {1, {1001, 1003}}, {4, {1004, 1003}}, {12, {1001, 1003}}, {13, {1011, 1003}}, {14, {1012, 1011}},
      {5, {1005, 1006}}, {6, {1007}},       {9, {1009}},        {11, {1007, 1003}},
  };
  for (const auto& c : cases) EXPECT_EQ(Commands(c.menu), c.commands) << "menu " << c.menu;
}

TEST_F(GameTexts, TheSolvedBoxAndTheBoxsOwnMenuNeverCarryContinue) {
  // 1004 on a box that does not show the bonus introduction pays the solved puzzle: a box whose
  // text was set directly (the solved announcement, won tokens, mystery results) must not offer it.
  ASSERT_TRUE(forms.count(1339));
  const int own = forms.at(1339).value("menu", -1);
  for (int menu : {11, own}) {
    SCOPED_TRACE(menu);
    ASSERT_FALSE(Commands(menu).empty());
    for (int command : Commands(menu)) EXPECT_NE(command, 1004);
  }
  // The alerts' own menus: game over {1007}, the exit and no-puzzle questions {1005, 1006}.
  for (const auto& [form, commands] : std::vector<std::pair<int, std::vector<int>>>{{1295, {1007}},
                                                                                    {1330, {1005, 1006}},
                                                                                    {1335, {1005, 1006}},
                                                                                    {1336, {1005, 1006}},
                                                                                    {1337, {1005, 1006}}}) {
    ASSERT_TRUE(forms.count(form)) << form;
    EXPECT_EQ(Commands(forms.at(form).value("menu", -1)), commands) << "form " << form;
  }
}

TEST_F(GameTexts, TheDownloadingBoxOffersNothingToPress) {
  ASSERT_TRUE(forms.count(1338));
  const json& box = forms.at(1338);
  EXPECT_FALSE(box.contains("menu"));
  for (const json& g : box.value("gadgets", json::array()))
    EXPECT_EQ(g.value("type", ""), "label") << g["id"];
}

TEST_F(GameTexts, EveryTextTheRecordsNameExists) {
  for (const auto& [id, menu] : menus) {
    for (const char* key : {"leftKey", "rightKey"}) {
      if (menu.contains(key)) { EXPECT_FALSE(Text(menu[key]["label"].get<int>()).empty()) << "menu " << id; }
    }
  }
  for (const auto& [id, form] : forms) {
    if (form.contains("title")) { EXPECT_FALSE(Text(form["title"].get<int>()).empty()) << "form " << id; }
    for (const json& g : form.value("gadgets", json::array())) {
      if (g.contains("text") && g["text"].is_number()) {
        EXPECT_FALSE(Text(g["text"].get<int>()).empty()) << "form " << id << " gadget " << g["id"];
      }
    }
  }
  for (int id : {800,  801,  802,  1012, 2235, 2236, 2237, 2238, 2239, 2240, 2270, 2271, 2272, 2273,
                 2293, 2295, 2297, 2299, 2302, 2303, 2304, 2305, 2306, 2307, 2308, 2309, 2310, 2311,
                 2312, 2313, 2314, 2340, 2341, 2342, 2343, 2344, 2370, 2371, 2375, 2376, 2377, 2378})
    EXPECT_FALSE(Text(id).empty()) << id;
}

TEST_F(GameTexts, ThePlaceholdersTheGameReplacesAreInTheirTexts) {
  const struct {
    int id;
    std::vector<const char*> placeholders;
  } cases[] = {
      {2302, {"#n"}}, {2309, {"#a"}}, {2310, {"#n", "#a"}},
      {2313, {"#a"}}, {2341, {"#t"}}, {2343, {"#n", "#t"}},
  };
  for (const auto& c : cases)
    for (const char* p : c.placeholders) EXPECT_NE(Text(c.id).find(p), std::string::npos) << c.id << " " << p;
  // The texts the game shows as they are carry none (a "#" would be shown as typed).
  for (int id : {2303, 2304, 2305, 2306, 2307, 2308, 2311, 2312, 2314, 2340, 2342, 2344, 2370, 2371})
    EXPECT_EQ(Text(id).find('#'), std::string::npos) << id;
}

TEST_F(GameTexts, NamesWithTheirSuffixesFitTheMessageBuffers) {
  // The longest name: the user's, or a computer's with its seat number (1 to 3).
  const size_t name = std::max(Units(Text(2303)), Units(Replace(Text(2302), "#n", "3")));
  for (int suffix : {2304, 2305, 2306, 2307, 2308, 2314})
    EXPECT_LE(name + Units(Text(suffix)), 99u) << suffix;
  for (int suffix : {2370, 2371}) EXPECT_LE(name + Units(Text(suffix)), 49u) << "mystery " << suffix;
  // The letter messages with the largest count (two digits) and a letter.
  for (int id : {2309, 2310, 2313})
    EXPECT_LE(Units(Replace(Replace(Text(id), "#n", "26"), "#a", "W")), 49u) << id;
}

// The entries game/ reads: QVFLayout(n) and L(n) with a number, or with a constant of its file
// declared as "kName = n".
std::map<int, std::string> EntriesTheGameReads() {
  std::map<int, std::string> out;
  const std::regex literal(R"((?:QVFLayout|\bL)\((\d+)\))"), named(R"((?:QVFLayout|\bL)\((k\w+)\))"),
      constant(R"(\b(k\w+)\s*=\s*(\d+)\b)");
  for (const auto& e : std::filesystem::directory_iterator(std::string(VZ_SOURCE_DIR) + "/game")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str(), file = e.path().filename().string();
    std::map<std::string, int> constants;
    for (std::sregex_iterator m(s.begin(), s.end(), constant), end; m != end; ++m)
      constants[(*m)[1].str()] = std::stoi((*m)[2].str());
    for (std::sregex_iterator m(s.begin(), s.end(), literal), end; m != end; ++m)
      out.emplace(std::stoi((*m)[1].str()), file);
    for (std::sregex_iterator m(s.begin(), s.end(), named), end; m != end; ++m)
      if (const auto it = constants.find((*m)[1].str()); it != constants.end()) out.emplace(it->second, file);
  }
  return out;
}

TEST(GameLayoutEntries, EveryEntryTheGameReadsHasAName) {
  const std::map<int, std::string> used = EntriesTheGameReads();
  ASSERT_GT(used.size(), 50u) << "the scan found the game's reads";
  for (const auto& [entry, file] : used) {
    ASSERT_LT(entry, 256) << file;
    EXPECT_NE(vzpack::LayoutEntryName(uint8_t(entry)), nullptr) << "entry " << entry << " read in " << file;
  }
}

}  // namespace
