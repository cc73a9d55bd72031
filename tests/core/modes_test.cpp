// Graphics-mode choice over the game's eight modes: a table of screen sizes and the modes
// whose art the resource sources list, the device filter and depth rules, and alert 51 when
// nothing fits.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/qv_modes.h"
#include "core/qv_resource.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "platform/qv_win.h"

namespace {

// A resource source holding only an 'aGML' list (10-byte big-endian entries, mode first).
class ModeListSource : public CQVResourceSource {
 public:
  // Each entry holds the mode in its first two bytes, high byte first, and zeros after it: mode 67
  // becomes 0x00, 0x43 and eight zero bytes.
  explicit ModeListSource(std::vector<uint16_t> modes) {
    for (uint16_t m : modes) {
      uint8_t e[10] = {uint8_t(m >> 8), uint8_t(m)};
      m_list.insert(m_list.end(), e, e + 10);
    }
  }
  QVResource getResource(uint32_t type, uint16_t id) override {
    // An empty list answers null just as a foreign type or id does, so a source made without modes
    // looks as if it had no list at all.
    if (type != QVRES_AGML || id != 0 || m_list.empty()) return nullptr;
    // The handle is given a pointer into m_list. The vector is filled in the constructor and not
    // changed later, so the pointer holds as long as this source lives.
    return std::make_unique<CQVResourceHandle>(this, type, id, m_list.data(), uint32_t(m_list.size()));
  }
  QVStatus releaseResource(CQVResourceHandle*) override { return QVSTATUS_OK; }
  QVStatus loadResources(const QVResourceRef*, size_t) override { return QVSTATUS_OK; }
  QVStatus loadAll() override { return QVSTATUS_OK; }
  QVStatus unloadAll() override { return QVSTATUS_OK; }

 private:
  std::vector<uint8_t> m_list;
};

// The order matters. Expected indices in the cases below are positions in this table (74 is at 4),
// and the filter test changes entries 1 and 2 because they are 240x320 and 320x240.
const QVScreenMode kGameModes[8] = {
    {67, 16, 240, 240, 0, 86, 86}, {68, 16, 240, 320, 0, 86, 64}, {69, 16, 320, 240, 0, 64, 86},
    {70, 16, 320, 320, 0, 64, 64}, {74, 16, 480, 640, 0, 43, 32}, {75, 16, 640, 480, 0, 32, 43},
    {90, 16, 480, 800, 0, 43, 26}, {91, 16, 800, 480, 0, 26, 43},
};
const std::vector<uint16_t> kAllArt = {67, 68, 69, 70, 74, 75, 90, 91};

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

class Modes : public ::testing::Test {
 protected:
  // Builds a fresh headless display with one visible window of the given client size and a single
  // art source. The reset has to come first, or it would undo the size set after it. A failed
  // ASSERT in here returns from this helper only; the test that called it carries on.
  void Screen(int w, int h, const std::vector<uint16_t>& art) {
    QVHeadlessReset();
    QVHeadlessSetClientSize(w, h);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"VZModesTest";
    RegisterClassW(&wc);
    ASSERT_NE(CreateWindowW(u"VZModesTest", u"M", WS_VISIBLE, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, nullptr, nullptr),
              nullptr);
    // Sources of an earlier call are dropped, so a test that calls Screen in a loop sees just the
    // art of the current case.
    QVGetResourceManager()->reset();
    ASSERT_EQ(QVGetResourceManager()->addSource(std::make_unique<ModeListSource>(art)), QVSTATUS_OK);
  }
  void TearDown() override {
    QVGetResourceManager()->reset();
    QVHeadlessReset();
  }
};

TEST_F(Modes, ChoiceForScreenSizesAndArt) {
  // The 99s stand for "none found". Despite their names, firstUsable and firstWithArt are expected
  // to hold the highest index that qualifies: with art for 67 and 68 alone, firstWithArt is 1, not
  // 0. firstUsable takes no account of art, so it stays 7 when there is none.
  struct Case {
    const char* name;
    int w, h;
    std::vector<uint16_t> art;
    QVStatus status;
    uint16_t code;
    uint8_t index, firstUsable, firstWithArt;
  } cases[] = {
      {"exact portrait", 240, 320, kAllArt, 0, 68, 1, 7, 7},
      {"large screen, small art: equal distances keep 240x320", 480, 640, {67, 68}, 0, 68, 1, 7, 1},
      {"large screen, all art", 480, 640, kAllArt, 0, 74, 4, 7, 7},
      {"wide screen", 800, 480, kAllArt, 0, 91, 7, 7, 7},
      {"square screen", 240, 240, kAllArt, 0, 67, 0, 7, 7},
      {"closest scale wins: 320x320 on 300x300", 300, 300, kAllArt, 0, 70, 3, 7, 7},
      {"landscape screen, portrait art only, no rotation", 320, 240, {68}, 0, 68, 1, 7, 1},
      {"client in between sizes", 260, 330, kAllArt, 0, 68, 1, 7, 7},
      {"no art", 240, 320, {}, QVSTATUS_NOMODE, 99, 99, 7, 99},
      {"art of modes not in the table", 240, 320, {12, 13}, QVSTATUS_NOMODE, 99, 99, 7, 99},
  };
  for (const Case& c : cases) {
    Screen(c.w, c.h, c.art);
    // Zero is not the "none" value, so the 99s expected in the failing cases must have been
    // written by the call.
    uint16_t code = 0;
    uint8_t index = 0, firstUsable = 0, firstWithArt = 0;
    EXPECT_EQ(QVSelectGraphicsMode(8, kGameModes, &code, &index, &firstUsable, &firstWithArt), c.status)
        << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
    EXPECT_EQ(firstUsable, c.firstUsable) << c.name;
    EXPECT_EQ(firstWithArt, c.firstWithArt) << c.name;
  }
}

TEST_F(Modes, OtherDepthsAndForeignDevicesAreNotConsidered) {
  Screen(240, 320, kAllArt);
  QVScreenMode modes[8];
  std::copy(kGameModes, kGameModes + 8, modes);
  // The art is all present, so the depth alone rules these modes out. Even firstUsable ends at 99,
  // which shows that a mode of another depth does not count as usable.
  for (QVScreenMode& m : modes) m.bitsPerPixel = 32;
  uint16_t code = 0;
  uint8_t index = 0, firstUsable = 0, firstWithArt = 0;
  EXPECT_EQ(QVSelectGraphicsMode(8, modes, &code, &index, &firstUsable, &firstWithArt), QVSTATUS_NOMODE);
  EXPECT_EQ(code, 99);
  EXPECT_EQ(index, 99);
  EXPECT_EQ(firstUsable, 99);
  EXPECT_EQ(firstWithArt, 99);

  // The exact fit is reserved for another device, and -1 needs a sound device of type 1 or 4
  // (none here): the next best mode is taken.
  std::copy(kGameModes, kGameModes + 8, modes);
  modes[1].deviceFilter = 12345;
  modes[2].deviceFilter = -1;
  // The last two outputs are optional and may be null. The checks below leave open which mode is
  // chosen, as long as it is neither of the two filtered ones.
  EXPECT_EQ(QVSelectGraphicsMode(8, modes, &code, &index, nullptr, nullptr), QVSTATUS_OK);
  EXPECT_NE(code, 68);
  EXPECT_NE(code, 69);
  // Entry 2 keeps its filter of -1. Entry 1 now names this device, and as the exact fit it wins
  // again.
  modes[1].deviceFilter = int32_t(QVGetDeviceId());
  EXPECT_EQ(QVSelectGraphicsMode(8, modes, &code, &index, nullptr, nullptr), QVSTATUS_OK);
  EXPECT_EQ(code, 68) << "a filter naming this device is accepted";
}

TEST_F(Modes, RatingsAndTheTurnedScreen) {
  Screen(240, 320, kAllArt);
  // The screen size comes first, then the mode size. An exact fit rates 3; the two modes that rate
  // 1 here each share one side with the screen, and 480x640 shares none.
  EXPECT_EQ(QVRateModeFit(240, 320, 240, 320), 3);
  EXPECT_EQ(QVRateModeFit(240, 320, 320, 240), 0) << "this display cannot rotate";
  EXPECT_EQ(QVRateModeFit(240, 320, 240, 240), 1);
  EXPECT_EQ(QVRateModeFit(240, 320, 320, 320), 1);
  EXPECT_EQ(QVRateModeFit(240, 320, 480, 640), 0);
  // With an orientation to read, the display counts as one that can turn. The same 320x240 mode
  // rises from 0 to 2, still below an exact fit.
  QVHeadlessFakeOrientation(DMDO_0);
  EXPECT_EQ(QVRateModeFit(240, 320, 320, 240), 2);
}

TEST_F(Modes, RotatableLandscapeScreenTakesPortraitArtAndTurns) {
  Screen(320, 240, {68});
  // This follows Screen because Screen starts with a headless reset.
  QVHeadlessFakeOrientation(DMDO_90);
  // Cleared first, so the non-zero value checked at the end can only come from the selection.
  g_instance.restoreOrientation = 0;
  uint16_t code = 0;
  uint8_t index = 0;
  EXPECT_EQ(QVSelectGraphicsMode(8, kGameModes, &code, &index, nullptr, nullptr), QVSTATUS_OK);
  EXPECT_EQ(code, 68);
  EXPECT_EQ(g_instance.requiredOrientation, 1u) << "the display is turned to portrait to suit";
  EXPECT_NE(g_instance.restoreOrientation, 0u) << "and turned back at shut-down";
}

TEST_F(Modes, NothingFittingShowsAlert51AndQuits) {
  Screen(240, 320, {});
  // The text is split at the bars. The third field is what the message box shows.
  const QVExeStringEntry strings[] = {{51, u"ERROR|Vantaro Zelvo|No screen mode fits.|Exit"}};
  QVPlatformSetExecutableStrings(strings, 1);
  uint16_t code = 0;
  uint8_t index = 0;
  // The wrapper answers QUIT where the plain selection would answer NOMODE, so the caller can
  // simply leave.
  EXPECT_EQ(QVSelectGraphicsModeOrAlert(8, kGameModes, &code, &index), QVSTATUS_QUIT);
  ASSERT_EQ(QVHeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(QVHeadlessMessageBoxes()[0].text, u"No screen mode fits.");
  // The strings array is local to this test, so it is taken out again before it goes out of scope.
  QVPlatformSetExecutableStrings(nullptr, 0);
}

TEST_F(Modes, SettingTheModeTellsTheResourceManager) {
  Screen(240, 320, kAllArt);
  EXPECT_EQ(QVHasGraphicsModeData(74), 1);
  EXPECT_EQ(QVHasGraphicsModeData(73), 0);
  // Setting a mode does not ask for a fit: 480x640 is accepted on this 240x320 screen.
  EXPECT_EQ(QVSetGraphicsMode(74), QVSTATUS_OK);
  EXPECT_EQ(g_graphicsMode, 74);
  EXPECT_EQ(QVGetResourceManager()->graphicsMode(), 74);
}

}  // namespace
