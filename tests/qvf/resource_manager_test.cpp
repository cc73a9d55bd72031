// The resource service: reference-counted planes, sprite sets and samples, strings, and the
// resource lock.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/au_device_waveout.h"
#include "audio/au_mixer.h"
#include "core/qv_image.h"
#include "core/qv_plane.h"
#include "core/qv_sound.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_resource_lock.h"
#include "tests/qvf/gfx_test_env.h"

namespace {

using vzgfx::GraphicsEnv;

// Runs CQVFResourceManager's load and unload calls against a source filled with known planes and
// sprite sets, then checks two things after each step: what the global plane, sprite and sample
// tables hold, and what the service's own record from findLoad says. The two can disagree, because
// planes, sets and samples can also come and go without the service, and several tests set up just
// that. SetUp starts the core and fills m_source before it creates the service. The sample tests
// also use the process-wide g_sampleTable, so they put back or unload what they changed.
class ResourceService : public GraphicsEnv {
 protected:
  void SetUp() override {
    StartCore();
    m_source->put(CQVFResourceManager::kPlaneType, 20,
                  vzgfx::ImageOf(vzgfx::Solid(3, 2, 0x1234), QV_PLN_RAW));
    // Set ids and sprite ids are separate: set 7 holds sprite 100 and set 8 holds sprite 110.
    // Tests load by set id and look for the sprite id.
    m_source->put(CQVFResourceManager::kBlobSetType, 7, vzgfx::SetOf({{100, vzgfx::Solid(2, 2, 0xF800)}}));
    m_source->put(CQVFResourceManager::kBlobSetType, 8, vzgfx::SetOf({{110, vzgfx::Solid(1, 1, 0x07E0)}}));
    m_resources = std::make_unique<CQVFResourceManager>(&m_app);
  }
};

TEST_F(ResourceService, PlaneStaysUntilItsLastUnloadAndReloadsWhenDeletedElsewhere) {
  CQVFResourceManager& rm = *m_resources;
  ASSERT_EQ(rm.loadPlane(20), 0);
  ASSERT_EQ(rm.loadPlane(20), 0);
  rm.unloadPlane(20);
  ASSERT_NE(QVGetPlane(20, 0), nullptr) << "one load is still outstanding";
  rm.unloadPlane(20);
  EXPECT_EQ(QVGetPlane(20, 0), nullptr);
  // The record outlives the plane: findLoad still finds it, now marked as not loaded.
  EXPECT_EQ(rm.findLoad(CQVFResourceManager::kPlaneType, 20)->loaded, 0);

  // Another path deletes the plane while the record still says loaded: the next load loads it.
  ASSERT_EQ(rm.loadPlane(20), 0);
  // This bypasses the service, so its record still has a count of 1 for a plane that is gone.
  ASSERT_EQ(QVDeletePlane(20), 0);
  ASSERT_EQ(rm.loadPlane(20), 0);
  ASSERT_NE(QVGetPlane(20, 0), nullptr);
  EXPECT_EQ(QVGetPlane(20, 0)->width, 3);
  // The load made before the deletion still counts, so 1 + 1 gives 2 and two unloads are now due.
  EXPECT_EQ(rm.findLoad(CQVFResourceManager::kPlaneType, 20)->count, 2);
}

TEST_F(ResourceService, FailedLoadsAreCountedAndMatchedByOneUnload) {
  CQVFResourceManager& rm = *m_resources;
  EXPECT_LT(rm.loadPlane(21), 0);  // no such image
  // The pointer stays in use across unloadPlane: the record is changed in place, not removed, when
  // its count drops to 0.
  const QVFResourceLoad* l = rm.findLoad(CQVFResourceManager::kPlaneType, 21);
  ASSERT_NE(l, nullptr);
  // A failed load counts too, so a caller can pair each load with one unload without looking at
  // the status.
  EXPECT_EQ(l->count, 1);
  EXPECT_EQ(l->loaded, 0);
  rm.unloadPlane(21);
  EXPECT_EQ(l->count, 0);
  EXPECT_LT(rm.loadBlobSet(9, 0, 0), 0);
  rm.unloadBlobSet(9);  // never loaded: nothing happens
  // Counts records, not outstanding loads: plane 21, already back at 0, and set 9, whose load
  // failed.
  EXPECT_EQ(rm.loadCount(), 2u);
}

TEST_F(ResourceService, SpriteSetsAreCountedAndForeignSetsLeftAlone) {
  CQVFResourceManager& rm = *m_resources;
  ASSERT_EQ(QVLoadBlobSet(8, 0, 0), 0);  // loaded by another path
  rm.unloadBlobSet(8);
  EXPECT_NE(QVFindBlobSet(8), nullptr) << "a set the service never loaded must stay";

  ASSERT_EQ(rm.loadBlobSet(7, 0, 0), 0);
  ASSERT_EQ(rm.loadBlobSet(7, 0, 0), 0);
  rm.unloadBlobSet(7);
  EXPECT_NE(QVGetBlob(100), nullptr);
  rm.unloadBlobSet(7);
  EXPECT_EQ(QVGetBlob(100), nullptr);
  EXPECT_EQ(QVFindBlobSet(7), nullptr);

  // A copy under a new set id is counted under that id.
  ASSERT_EQ(rm.loadBlobSetAs(8, 30, 200), 0);
  ASSERT_NE(QVGetBlob(200), nullptr);
  // Set 8's only sprite, 110, appears as 200 under set 30, and the count belongs to 30, the id
  // that has to be passed to unloadBlobSet.
  EXPECT_EQ(rm.findLoad(CQVFResourceManager::kBlobSetType, 30)->count, 1);
  rm.unloadBlobSet(30);
  EXPECT_EQ(QVGetBlob(200), nullptr);
  EXPECT_NE(QVGetBlob(110), nullptr) << "the source set stays";
}

TEST_F(ResourceService, SamplesStayInsideTheTableAndNeverReplaceStartUpSamples) {
  CQVFResourceManager& rm = *m_resources;
  // Moving the table out leaves the global null, which stands for sound never started. Only EXPECT
  // checks follow until it is moved back, so a failing one cannot skip the restore.
  QVSampleTable saved = std::move(g_sampleTable);
  EXPECT_EQ(rm.loadSample(4001), QVSTATUS_BADSTATE) << "no sound device, no table";

  // The trailing () value-initialises the array, so each slot starts out null.
  g_sampleTable.reset(new std::unique_ptr<QVSample>[QV_SAMPLE_SLOTS]());
  std::unique_ptr<QVSample>* table = g_sampleTable.get();
  QVSample* startUp = new QVSample();
  // A slot is the sample id less 4000, so 4005 is slot 5. The table owns the sample; the raw
  // pointer is kept only to compare identity later.
  table[5].reset(startUp);
  struct Case {
    uint16_t id;
    const char* name;
  } refused[] = {{3999, "below the range"}, {4064, "past the table"}, {4005, "slot filled at start-up"}};
  for (const Case& c : refused) EXPECT_EQ(rm.loadSample(c.id), QVSTATUS_FAILED) << c.name;
  // The refused load above must not entitle this unload to free a sample the service did not load.
  rm.unloadSample(4005);
  EXPECT_EQ(table[5].get(), startUp) << "the start-up sample must survive";
  EXPECT_LT(rm.loadSample(4006), 0);  // no 'OGGV' resource
  EXPECT_EQ(table[6], nullptr);
  rm.unloadSample(4006);
  g_sampleTable = std::move(saved);
}

TEST_F(ResourceService, StringsCopyBoundedAndMissingOnesWriteNothing) {
  const QVExeStringEntry strings[] = {{300, u"Hello"}};
  QVPlatformSetExecutableStrings(strings, 1);
  ASSERT_EQ(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()), 0);
  CQVFResourceManager& rm = *m_resources;
  EXPECT_EQ(rm.getStringLength(300), 5);
  EXPECT_EQ(rm.getStringLength(301), 0);
  // Filled with a marker so that any write by the next two calls would show.
  WCHAR buf[4] = {u'x', u'x', u'x', u'x'};
  rm.getString(301, buf, 4);
  rm.getString(300, buf, 0);
  EXPECT_EQ(buf[0], u'x');
  // The size includes the terminator: 4 units hold "Hel" and the closing zero.
  rm.getString(300, buf, 4);
  EXPECT_EQ(std::u16string(buf), u"Hel");
}

TEST_F(ResourceService, LockReleasesTheFirstResourceAndAnswersTheSize) {
  m_source->put(QV_FOURCC('t', 'F', 'R', 'M'), 1, {1, 2, 3});
  m_source->put(QV_FOURCC('t', 'F', 'R', 'M'), 2, {4, 5});
  {
    CQVFResourceLock lock;
    // Starts at a value no resource here has, so the check proves that lock() wrote it.
    uint32_t size = 99;
    const uint8_t* a = lock.lock(QV_FOURCC('t', 'F', 'R', 'M'), 1, false, &size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(m_source->outstanding(), 1);
    const uint8_t* b = lock.lock(QV_FOURCC('t', 'F', 'R', 'M'), 2, false, &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(m_source->outstanding(), 1) << "the first handle must be given back";
    QVByteReader view = lock.reader();
    EXPECT_EQ(view.size(), 2u) << "the view is exactly the resource";
    EXPECT_EQ(view.u8At(1), 5);
    EXPECT_EQ(view.u8At(2), 0);
    EXPECT_TRUE(view.failed()) << "a read past the resource fails";
    // A failed lock also gives up the resource held before it, leaving size 0, an empty view and
    // no handle outstanding.
    EXPECT_EQ(lock.lock(QV_FOURCC('t', 'F', 'R', 'M'), 3, false, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(lock.reader().size(), 0u);
    EXPECT_EQ(m_source->outstanding(), 0);
    {
      QVResource h = QVGetResourceManager()->getResource(QV_FOURCC('t', 'F', 'R', 'M'), 2, false);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(m_source->outstanding(), 1);
      // Both owners leave scope at the closing brace, but only the moved-to one still holds the
      // handle, so the count drops by exactly one.
      QVResource moved = std::move(h);
      EXPECT_EQ(m_source->outstanding(), 1) << "moving the owner gives nothing back";
    }
    EXPECT_EQ(m_source->outstanding(), 0) << "the handle's owner gives it back when it goes";
    (void)lock.lock(QV_FOURCC('t', 'F', 'R', 'M'), 1, false);
  }
  EXPECT_EQ(m_source->outstanding(), 0) << "the destructor releases";
}

}  // namespace

namespace {

// Binary mode keeps the bytes unaltered. A file that cannot be opened gives an empty vector, not
// an error here.
std::vector<uint8_t> ToneOgg() {
  std::ifstream f(std::string(VZ_SOURCE_DIR) + "/tests/core/fixtures/sample_tone_11025_mono.ogg",
                  std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(ResourceService, UnloadedSampleStopsItsVoicesAndAReloadedTableClearsTheRecords) {
  // Set before sound starts, so that the test itself advances playback through QVWaveOutPump.
  QVWaveOutSetMode(QVWAVEOUT_MANUAL);
  m_source->put(CQVFResourceManager::kSampleType, 4020, ToneOgg());
  ASSERT_EQ(QVStartSound(), QVSTATUS_OK);
  CQVFResourceManager& rm = *m_resources;
  ASSERT_EQ(rm.loadSample(4020), 0);
  ASSERT_NE(g_sampleTable[20], nullptr);

  // Unloading a sample that a voice plays: the voice stops first, so the mixer never reads
  // the freed bytes (the address sanitizer watches the pumps).
  ASSERT_EQ(QVPlaySound(4020, 1, nullptr, 0), QVSTATUS_OK);
  AuMixerVoice* v = QVGetMixerVoice(0);
  ASSERT_NE(v, nullptr);
  QVWaveOutPump(500);
  // Without a voice really playing, the unload below would prove nothing about stopping it.
  ASSERT_TRUE(v->isPlaying());
  rm.unloadSample(4020);
  EXPECT_EQ(g_sampleTable[20], nullptr);
  EXPECT_FALSE(v->isPlaying());
  QVWaveOutPump(3000);

  // A mode change empties the table; the record of a sample loaded through the service goes
  // with it, so the next load loads the sample again instead of answering 0 over an empty slot.
  ASSERT_EQ(rm.loadSample(4020), 0);
  ASSERT_EQ(QVGetResourceManager()->setGraphicsModeAndLanguage(68, 0), QVSTATUS_OK);
  EXPECT_EQ(g_sampleTable[20], nullptr);
  EXPECT_EQ(rm.findLoad(CQVFResourceManager::kSampleType, 4020)->loaded, 1) << "until looked at again";
  ASSERT_EQ(rm.loadSample(4020), 0);
  ASSERT_NE(g_sampleTable[20], nullptr) << "loaded again";
  EXPECT_EQ(QVPlaySound(4020, 1, nullptr, 0), QVSTATUS_OK);
  // The load from before the mode change still counts, so it takes two unloads to empty the slot.
  EXPECT_EQ(rm.findLoad(CQVFResourceManager::kSampleType, 4020)->count, 2);
  rm.unloadSample(4020);
  EXPECT_NE(g_sampleTable[20], nullptr) << "one load is still outstanding";
  rm.unloadSample(4020);
  EXPECT_EQ(g_sampleTable[20], nullptr);
  EXPECT_FALSE(v->isPlaying());
  QVWaveOutPump(1000);
  _UnloadSampleResources();
  // The output mode is global, so it is put back for the tests that follow.
  QVWaveOutSetMode(QVWAVEOUT_AUTO);
}
