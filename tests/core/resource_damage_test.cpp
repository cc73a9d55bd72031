// Randomly damaged resource databases (fixed seed): every lookup answers or fails cleanly,
// never reading outside what the file holds (the sanitizers watch each case).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "content/tool/vz_pdb.h"
#include "content/tool/vz_text.h"
#include "core/qv_resource.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

TEST(ResourceDamage, RandomlyDamagedDatabasesAnswerOrFailCleanly) {
  vztest::ScopedTestDirs dirs("fuzz");
  constexpr uint32_t kCreator = QV_CODE("xMqJ");
  QVPdbImage img = VZNewResourceImage("Fuzz", QVRES_QRES, kCreator);
  std::string err;
  VZStringTable t;
  for (uint16_t id = 0; id < 40; ++id) t.strings[id] = {'s', uint8_t('0' + id % 10)};
  std::vector<QVPdbImageEntry> tables;
  ASSERT_TRUE(VZEncodeStringTables({t}, 3, 10, &tables, &err)) << err;
  img.entries = tables;
  ASSERT_TRUE(VZAddResource(&img, QVRES_ARIL, 1, VZEncodeARIL({{0, QVRES_ASTR, 0, 5, 6}}), &err));
  ASSERT_TRUE(VZAddResource(&img, QVRES_AGML, 0, VZEncodeAGML({68, 3}), &err));
  ASSERT_TRUE(VZAddResource(&img, QVRES_ASTR, 6, {'x', 'y', 0}, &err));
  std::vector<uint8_t> good;
  ASSERT_TRUE(VZBuildDatabase(img, &good, &err)) << err;

  std::mt19937 rng(20261219);
  const std::string path = dirs.installDir() + "/Fuzz.pdb";
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = good;
    const int edits = 1 + int(rng() % 6);
    for (int k = 0; k < edits; ++k) {
      // Mostly inside the resources' own bytes, sometimes the table, sometimes a cut.
      const size_t at = rng() % 4 == 0 ? 78 + rng() % 100 : 78 + rng() % (bad.size() - 78);
      if (rng() % 10 == 0)
        bad.resize(at);
      else if (at < bad.size())
        bad[at] = uint8_t(rng());
    }
    ASSERT_TRUE(QVWriteWholeFile(path, bad.data(), bad.size()));
    CQVResourceManager* m = QVGetResourceManager();
    m->reset();
    // A damaged database may be refused or read in part: either answer is right here; what
    // is checked is what the lookups below hand back.
    (void)m->addSourceDatabases(kCreator, QVRES_QRES);
    (void)m->setGraphicsModeAndLanguage(int16_t(rng() % 2 ? 68 : 3), rng() % 2 ? 1033 : 1031);
    for (uint16_t id = 0; id < 45; ++id) {
      if (QVResource h = m->getString(id)) {
        const WCHAR* text = h->wideText();
        ASSERT_NE(text, nullptr) << "round " << round << " id " << id;
        EXPECT_LE(h->textLength(), 0xFFFF);
      }
    }
  }
  QVGetResourceManager()->reset();
}
