// The core's one state object: a reset after a start-up that was never shut down frees what
// the core holds and puts every part back to its start value, and a second start-up in the
// same process then runs exactly as the first.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "audio/au_it.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_sample.h"
#include "content/tool/vz_text.h"
#include "core/qv_blob.h"
#include "core/qv_core_context.h"
#include "core/qv_database.h"
#include "core/qv_font.h"
#include "core/qv_modes.h"
#include "core/qv_music.h"
#include "core/qv_plane.h"
#include "core/qv_prefs.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_sound.h"
#include "core/qv_strings.h"
#include "core/qv_window_internal.h"
#include "tests/core/fake_app.h"
#include "tests/support/vz_test_module.h"

using vzfake::CoreFixture;

namespace {

constexpr uint32_t kCreator = QV_FOURCC('t', 'E', 's', 'T');  // the fake application's

// Padding is compared along with the fields, so two values with equal fields can still differ
// here. The types used with it need their padding set the same way too, which zeroed storage
// gives.
template <class T>
bool SameBytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// One blob, id 10, 8 x 2, two colours (the blob tests' hand-written set).
std::vector<uint8_t> OneBlobSet() {
  return {0x00, 0x10, 0,    0,    0,    17,   0,    0,    0,    17,   0x00, 0x01, 17,   0,    2,    0, 0x00,
          0xF8, 0x1F, 0x00, 0x00, 0x0A, 0x00, 0x08, 0x00, 0x02, 0x01, 0x00, 0x00, 0x04, 0x00, 0x0D, 3, 5,
          0,    8,    0,    0,    0,    0,    0,    1,    1,    1,    1,    1,    1,    1,    1};
}

// The ASCII text of a key or name.
std::string Narrow(const char16_t* text) {
  // Each unit is cut to a char, which is right for ASCII alone; the text must be non-null and end
  // in a zero.
  std::string out;
  for (; *text; ++text) out += char(*text);
  return out;
}

// A sample is in its slot with its data.
bool SampleLoaded(uint32_t id) {
  // The table is indexed by the distance from the first sound id, without a range check, so
  // callers must pass ids that have a slot. A missing table, an empty slot and a sample without
  // data all count as not loaded.
  QVSample* s = g_sampleTable ? g_sampleTable[id - QV_SOUND_FIRST_ID].get() : nullptr;
  return s != nullptr && s->data() != nullptr;
}

int FakeExeString(uint16_t, WCHAR* buffer, int) {
  buffer[0] = 0;
  return 0;
}
uint32_t FixedRandom(void*) { return 3; }

class CoreContext : public CoreFixture {
 protected:
  // A content database in the install folder: two samples the sound start-up loads (their
  // data stays in the source while they live) and an id remap list.
  void writeContent(const std::string& installDir) {
    // No wave is stored under 4003. The remap entry sends that id to 4001, so finding sample 4003
    // loaded proves that the remap list was read and used during the sound start-up.
    QVPdbImage img = VZNewResourceImage("Content", QVRES_QRES, kCreator);
    std::string err;
    std::vector<uint8_t> wave;
    ASSERT_TRUE(VZEncodeWave(11025, 8, std::vector<uint8_t>(500, 200), &wave, &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_WAVE, 4001, wave, &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_WAVE, 4002, wave, &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_ARIL, 1, VZEncodeARIL({{0, QVRES_WAVE, 0, 4003, 4001}}), &err))
        << err;
    ASSERT_TRUE(VZWriteDatabase(installDir + "/Content.pdb", img, &err)) << err;
  }
  // WinMain's start without its message loop: the application's start-up record, the window
  // and the ten levels.
  QVStatus initInstance() {
    (void)qvapp::GetInfo(&g_startupConfig);
    // The start-up record is filled first because QVInitInstance works from it. The status is
    // returned unchecked, so the caller decides whether a failure ends the test or becomes a line
    // of the record.
    return QVInitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL);
  }
  // What a start-up did, as text, so two start-ups compare line by line.
  std::vector<std::string> startUp(const std::string& installDir) {
    // The database has to be in the install folder before the start-up, which opens it and loads
    // the samples. The lines after that are read from the running core in a fixed order, since two
    // start-ups are compared entry by entry.
    writeContent(installDir);
    std::vector<std::string> seen;
    seen.push_back("init " + std::to_string(initInstance()));
    for (const std::string& e : app.log) seen.push_back("app " + e);
    seen.push_back("creator " + std::to_string(QVGetCreatorCode()));
    seen.push_back("install key " + Narrow(QVGetDatabaseInstallKey()));
    seen.push_back("sources " + std::to_string(QVGetResourceManager()->sourceCount()));
    seen.push_back("preferences open " + std::to_string(QVPreferencesOpen()));
    seen.push_back("first run done " + std::to_string(g_coreSavedPrefs.firstRunDone));
    seen.push_back("frame interval " + std::to_string(g_coreUnsavedPrefs.frameInterval));
    seen.push_back("state " + std::to_string(QVGetState()));
    seen.push_back("graphics " + std::to_string(QVGetGraphicsWidth()) + "x" +
                   std::to_string(QVGetGraphicsHeight()));
    seen.push_back("window " + std::to_string(QVGetScreenWidth()) + "x" +
                   std::to_string(QVGetScreenHeight()));
    seen.push_back("blob map " + std::to_string(g_blobMapCount) + ", set list " +
                   std::to_string(g_blobSetListCount));
    seen.push_back("plane table " + std::to_string(g_planeTableCount));
    seen.push_back("draw plane is the back buffer " + std::to_string(QVGetDrawPlane() == &g_screenPlane));
    for (int16_t slot = 0; slot < 8; ++slot)
      seen.push_back("font " + std::to_string(slot) + " " + std::to_string(QVGetFontSlot(slot) != nullptr));
    seen.push_back("font stack " + std::to_string(QVGetFontStackDepth()));
    seen.push_back("sound " + std::to_string(QVIsSoundAvailable()));
    for (uint32_t id : {4001u, 4002u, 4003u})
      seen.push_back("sample " + std::to_string(id) + " " + std::to_string(SampleLoaded(id)));
    seen.push_back("song player " + std::to_string(QVGetSongPlayer() != nullptr));
    // Drawing two numbers exposes the generator's state: if a reset left it advanced, the second
    // start-up would answer with later numbers of the sequence. The draws themselves move the
    // state on, in the same way for both runs.
    seen.push_back("random " + std::to_string(QVRandom(1000)) + " " + std::to_string(QVRandom(1000)));
    seen.push_back("stopped " + std::to_string(QVIsStopped()));
    return seen;
  }
};

}  // namespace

TEST_F(CoreContext, ResetAfterAStartUpPutsEveryPartBackToItsStartValue) {
  // The start values. (A second context goes only after the reset: its resource manager's
  // destructor empties the one sample table there is.)
  const auto fresh = std::make_unique<QVCoreContext>();
  const QVCoreContext& f = *fresh;

  // Start everything the way the program does, then change whatever the start left alone.
  writeContent(dirs.installDir());
  // A real start-up comes first so that the reset has live objects to free. The calls after it
  // move the remaining state away from its start values, because a part still at its start value
  // would make the check after the reset meaningless.
  ASSERT_EQ(initInstance(), QVSTATUS_OK);
  ASSERT_TRUE(SampleLoaded(4001) && SampleLoaded(4003))
      << "the samples hold resources of the content database";
  // The test owns the song and the core merely plays it. It has to stay alive while it is bound,
  // and the pointer frees it at the end of the test, well after the reset has let go of the
  // player.
  std::unique_ptr<AuImpulseTrackerSong> song(new AuImpulseTrackerSong);
  const std::vector<uint8_t> module = vztest::SmallItModule();
  ASSERT_TRUE(vztest::WriteFile(dirs.installDir() + "/Song.it", std::string(module.begin(), module.end())));
  ASSERT_EQ(QVLoadITSong(song.get(), u"Song.it"), QVSTATUS_OK);
  QVRestartSong(song.get());
  ASSERT_TRUE(QVIsSongBound());
  ASSERT_EQ(QVWritePreferences(7, 1, "abc", 3), QVSTATUS_OK);
  ASSERT_EQ(QVCreateScreenPlane(240, 268), QVSTATUS_OK);
  ASSERT_EQ(QVCreatePlane(2000, 8, 8, 1), QVSTATUS_OK);
  // Drawing is sent to a plane from the table so that the draw plane differs from its start value.
  // The reset then has to drop both the plane and the pointer to it.
  ASSERT_EQ(QVDrawToPlane(2000), QVSTATUS_OK);
  ASSERT_EQ(QVCreateScaledPlane(16, 16), QVSTATUS_OK);
  // The set is allocated with new because adding it hands it to the core, which frees it with its
  // set list. The test must not delete it. The id is given after parsing and before the set is
  // added.
  QVBlobSet* set = new QVBlobSet{};
  const std::vector<uint8_t> blobs = OneBlobSet();
  ASSERT_EQ(set->parse(blobs.data(), blobs.size(), 0), QVSTATUS_OK);
  set->setId = 1;
  ASSERT_EQ(_AddBlobSet(set), QVSTATUS_OK);
  ASSERT_NE(QVGetBlob(10), nullptr);
  ASSERT_EQ(QVSetFont(1), QVSTATUS_OK);
  ASSERT_EQ(QVSetScreenMode(QVGetDisplayDepth(), 200, 160), QVSTATUS_OK);
  QVSetBorderColour(0x123456);
  QVSetBorderPlanes(2000, 2001);
  QVSetCurrentGraphicsMode(68);
  QVSetClipRectXYWH(1, 2, 3, 4);
  QVClipBlobsToRectangleXYWH(5, 6, 7, 8);
  QVSeedRandom(77);
  // The address of this local serves as a non-null value for the random source's user pointer, and
  // further down for the paint context. It is a mere marker there, not a device context to draw
  // on.
  int user = 0;
  QVSetRandomSource(FixedRandom, &user);
  QVSetExecutableStringLoader(FakeExeString);
  QVSetFullScreen(1);
  QVSetFramesBeforeClose(7);
  QVPowerOff();
  // Parts no call reaches outside a running message loop or another device.
  g_screenDepth = 32;
  g_core.volumeScale = 32;
  g_core.framesRun = 3;
  g_core.paintDC = HDC(&user);
  g_core.inputMode = g_core.inputModeKept = g_core.powerStop = 1;
  g_scalingOn = 1;
  g_windowOrigin = {3, 4};
  g_presentScale = 1024;
  g_directPixels = 2;

  // Each predicate runs twice, before the reset, where it must be false, and after it, where it
  // must be true. It reads the live globals at each call, so nothing may be copied into the
  // lambda. A new piece of core state needs a row here and a change above.
  struct Part {
    const char* name;
    std::function<bool()> atStart;
  };
  const Part parts[] = {
      {"instance record", [&] { return SameBytes(g_instance, f.instance); }},
      {"start-up record", [&] { return SameBytes(g_startupConfig, f.startupConfig); }},
      {"callbacks", [&] { return SameBytes(QVGetAppCallbacks(), f.callbacks); }},
      {"power state", [&] { return g_core.poweredOn == f.poweredOn; }},
      {"unsaved core block", [&] { return SameBytes(g_coreUnsavedPrefs, f.unsavedPrefs); }},
      {"saved core block", [&] { return SameBytes(g_coreSavedPrefs, f.savedPrefs); }},
      {"preference store", [&] { return !QVPreferencesOpen() && !g_core.prefsStore; }},
      {"install key", [&] { return std::u16string(QVGetDatabaseInstallKey()) == f.installKey; }},
      {"string loader", [&] { return g_core.stringLoader.load() == nullptr; }},
      {"random generator",
       [&] {
         // The three values are joined with &&, so before the reset one changed value is enough to
         // make the row false, while afterwards all of them must be back. The same holds for the
         // other rows that join several conditions.
         return g_core.randomState == f.randomState && g_core.randomFn == f.randomFn &&
                g_core.randomUser == f.randomUser;
       }},
      {"device type cache", [&] { return g_core.deviceType == f.deviceType; }},
      {"graphics mode", [&] { return g_graphicsMode == f.graphicsMode; }},
      {"screen depth", [&] { return g_screenDepth == f.screenDepth; }},
      {"draw plane", [&] { return QVGetDrawPlane() == f.drawPlane; }},
      {"plane table", [&] { return g_planeTable == nullptr && g_planeTableCount == f.planeTableCount; }},
      {"window size", [&] { return SameBytes(g_windowSize, f.windowSize); }},
      {"graphics rectangle", [&] { return SameBytes(g_graphicsRect, f.graphicsRect); }},
      {"screen rectangle", [&] { return SameBytes(g_screenRect, f.screenRect); }},
      {"border rectangles", [&] { return SameBytes(g_borderRects, f.borderRects); }},
      {"border colour", [&] { return g_borderColour == f.borderColour; }},
      {"border planes", [&] { return SameBytes(g_borderPlanes, f.borderPlanes); }},
      {"direct pixels", [&] { return g_directPixels == f.directPixels; }},
      {"back buffer", [&] { return SameBytes(g_screenPlane, f.screenPlane); }},
      {"window plane", [&] { return SameBytes(g_windowPlane, f.windowPlane); }},
      {"scaled plane", [&] { return SameBytes(g_scaledPlane, f.scaledPlane); }},
      {"screen objects", [&] { return SameBytes(g_core.screenObjects, f.screenObjects); }},
      {"sprite clip", [&] { return SameBytes(g_spriteClip, f.spriteClip); }},
      {"blob map", [&] { return g_blobMap == nullptr && g_blobMapCount == 0 && QVGetBlob(10) == nullptr; }},
      {"blob set list", [&] { return g_blobSetList == nullptr && g_blobSetListCount == 0; }},
      {"blob clip",
       [&] { return g_blobClipMode == f.blobClipMode && SameBytes(g_blobClipRect, f.blobClipRect); }},
      {"font table", [&] { return g_core.fontTable == nullptr && QVGetFontSlot(0) == nullptr; }},
      {"font stack", [&] { return QVGetFontStackDepth() == 0 && SameBytes(g_core.fontStack, f.fontStack); }},
      {"sound device", [&] { return g_soundDevice == nullptr && !QVIsSoundAvailable(); }},
      {"sample table", [&] { return g_sampleTable == nullptr && !SampleLoaded(4001); }},
      {"effect volume scale", [&] { return QVGetVolumeScale() == f.volumeScale; }},
      {"song player", [&] { return QVGetSongPlayer() == nullptr; }},
      {"full screen", [&] { return SameBytes(g_core.fullScreen, f.fullScreen); }},
      {"kept input mode", [&] { return g_core.inputModeKept == f.inputModeKept; }},
      {"window origin", [&] { return SameBytes(g_windowOrigin, f.windowOrigin); }},
      {"scaling", [&] { return g_scalingOn == f.scalingOn && g_presentScale == f.presentScale; }},
      {"frame counts", [&] { return g_core.framesBeforeClose == 0 && QVFramesRun() == 0; }},
      {"paint context", [&] { return g_core.paintDC == f.paintDC; }},
      {"input mode and power stop", [&] { return g_core.inputMode == 0 && g_core.powerStop == 0; }},
      {"resource sources",
       [&] {
         CQVResourceManager* m = QVGetResourceManager();
         return m->sourceCount() == 0 && m->graphicsModes().empty() && m->graphicsMode() == 0 &&
                m->language() == 0;
       }},
  };
  // This pass guards the test itself: a row that is true already would pass after the reset even
  // if the reset ignored that part.
  for (const Part& p : parts) EXPECT_FALSE(p.atStart()) << p.name << ": the test did not change it";
  // Platform objects the core made: once the reset has freed them the platform knows them no
  // more (memory the core owns shows as a leak at exit when the reset forgets it).
  const HGDIOBJ objects[] = {QVGetFontSlot(0), QVGetFontSlot(7), g_core.screenObjects.screenBitmap,
                             g_core.screenObjects.scaledBitmap};
  // The handles are copied out now because the reset clears the globals that hold them, and they
  // are needed afterwards to ask the platform about the objects.
  const HDC contexts[] = {QVGetDrawDC(), g_core.screenObjects.scaledDC, g_core.screenObjects.spareDC};
  // A null handle must be ruled out here, since deleting null fails too and would look like an
  // object the reset had freed.
  for (HGDIOBJ o : objects) ASSERT_NE(o, nullptr);
  for (HDC dc : contexts) ASSERT_NE(dc, nullptr);

  // No stop or shutdown call comes before this, so the reset alone has to release the planes,
  // fonts, samples and blob sets.
  QVCoreReset();

  for (const Part& p : parts) EXPECT_TRUE(p.atStart()) << p.name;
  // Deleting is used as a question: it succeeds only for an object that still exists, so the
  // expected answer is a failure.
  for (HGDIOBJ o : objects) EXPECT_FALSE(DeleteObject(o)) << "a font or bitmap outlived the reset";
  for (HDC dc : contexts) EXPECT_FALSE(DeleteDC(dc)) << "a memory context outlived the reset";

  // WinMain's own clearing of the life cycle finds nothing to change after a reset.
  const QVInstanceData instance = g_instance;
  // These copies are taken after the reset and hold its results. Comparing them across
  // QVClearLifeCycleState shows that both ways of clearing agree on the start values, so a start
  // value changed in one place must be changed in the other.
  const QVStartupConfig config = g_startupConfig;
  const QVCoreUnsavedPrefs unsaved = g_coreUnsavedPrefs;
  const QVCoreSavedPrefs saved = g_coreSavedPrefs;
  QVClearLifeCycleState();
  EXPECT_TRUE(SameBytes(g_instance, instance));
  EXPECT_TRUE(SameBytes(g_startupConfig, config));
  EXPECT_TRUE(SameBytes(g_coreUnsavedPrefs, unsaved));
  EXPECT_TRUE(SameBytes(g_coreSavedPrefs, saved));
  // The resource manager is a member of the core object, not a separate allocation, so its address
  // stays the same through a reset.
  EXPECT_EQ(QVGetResourceManager(), &g_core.resources);
}

TEST_F(CoreContext, SecondStartUpInTheSameProcessRunsAsTheFirst) {
  // The first start-up is never shut down: the reset alone must clear the way.
  const std::vector<std::string> first = startUp(dirs.installDir());
  // The first and last entries are checked on their own because two start-ups that fail in the
  // same way would also compare equal. Zero is the success status, and the last line says that the
  // application is still running.
  ASSERT_EQ(first.front(), "init 0");
  ASSERT_EQ(first.back(), "stopped 0");

  // A separate set of folders keeps the second run from finding preferences or content that the
  // first one left on disk.
  vztest::ScopedTestDirs secondDirs("core2");
  // The core goes first, while the platform still knows the windows, bitmaps and fonts that the
  // core has to give back.
  QVCoreReset();
  QVHeadlessReset();
  // A new fake application starts with an empty log, so the "app" lines of the second run hold its
  // own calls alone.
  app = vzfake::FakeApp{};
  // The fixture's set-up is called by hand, since the test framework runs it just once per test
  // and the resets have undone its work.
  SetUp();
  const std::vector<std::string> second = startUp(secondDirs.installDir());
  EXPECT_EQ(second, first);

  // And it shuts down as a single run does.
  EXPECT_EQ(QVStopApplication(), QVSTATUS_OK);
  // The count belongs to the second application object. It shows that the reset state did not make
  // the shutdown skip the application's own Stop, or call it twice.
  EXPECT_EQ(app.count("Stop"), 1);
  EXPECT_EQ(QVGetSongPlayer(), nullptr);
  EXPECT_FALSE(QVPreferencesOpen());
}
