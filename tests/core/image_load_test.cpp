// Images and sprite sets found by id through the resource sources, with the mask flag of a
// plane id and the set list's bookkeeping.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/tool/blobset_writer.h"
#include "content/tool/image_pln.h"
#include "core/qv_blob.h"
#include "core/qv_image.h"
#include "core/qv_plane.h"
#include "core/qv_resource.h"

namespace {

// A resource source holding byte blocks in memory.
class MemorySource : public CQVResourceSource {
 public:
  // Keyed by type and id. getResource passes a pointer into these vectors, so an entry must stay
  // unchanged while a handle to it may be in use.
  std::map<std::pair<uint32_t, uint16_t>, std::vector<uint8_t>> items;
  QVResource getResource(uint32_t type, uint16_t id) override {
    auto it = items.find({type, id});
    // A null handle is how a source says it lacks the item; the loaders turn that into
    // QVSTATUS_NOTFOUND.
    if (it == items.end()) return nullptr;
    return std::make_unique<CQVResourceHandle>(this, type, id, it->second.data(),
                                               uint32_t(it->second.size()));
  }
  QVStatus releaseResource(CQVResourceHandle* h) override {
    // Only the handle is emptied. The bytes stay in items, so the same image can be loaded again.
    h->clear();
    return QVSTATUS_OK;
  }
  QVStatus loadResources(const QVResourceRef*, size_t) override { return QVSTATUS_OK; }
  QVStatus loadAll() override { return QVSTATUS_OK; }
  QVStatus unloadAll() override { return QVSTATUS_OK; }
};

constexpr uint32_t kPln = QV_FOURCC('a', 'P', 'L', 'N'), kBst = QV_FOURCC('a', 'B', 'S', 'T');

class ResourceImages : public ::testing::Test {
 protected:
  void SetUp() override {
    QVGetResourceManager()->reset();
    // The manager takes ownership on the next line; this raw pointer only lets tests add items,
    // and it dangles once TearDown resets the manager.
    m_source = new MemorySource;
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(m_source)), 0);
    ASSERT_EQ(QVCreatePlaneTable(), 0);
    ASSERT_EQ(QVStartGraphicsBlob(), 0);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp, with the source destroyed last.
    QVStopGraphicsBlob();
    (void)QVDeleteAllPlanes();
    QVFreePlaneTable();
    QVGetResourceManager()->reset();
  }
  MemorySource* m_source = nullptr;
};

std::vector<uint8_t> TransparentImage() {
  vzpack::RgbaImage img(4, 3);
  for (int i = 0; i < 12; ++i) {
    uint8_t* p = img.at(i % 4, i / 4);
    // Red steps by 20 up to 220, and pixel 5, at column 1 of row 1, is the only transparent one.
    p[0] = uint8_t(i * 20);
    p[3] = i == 5 ? 0 : 255;
  }
  std::vector<uint8_t> out;
  std::string err;
  EXPECT_EQ(vzpack::PlnEncode(img, {QV_PLN_PALETTE_LZ, 0}, &out, &err), 0) << err;
  return out;
}

}  // namespace

TEST_F(ResourceImages, TablePlaneLoadsItsImageByIndexWithOrWithoutMask) {
  m_source->items[{kPln, 3}] = TransparentImage();
  // Id 2003 loads image 3 into plane 3 together with its mask; adding 0x4000 below leaves the mask
  // out.
  ASSERT_EQ(QVLoadPlane(2003), 0);
  QVPlane* p = QVGetPlane(3, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width, 4);
  ASSERT_NE(p->mask, nullptr);
  // A mask word is 0xFFFF where the pixel is transparent and 0 where it is opaque.
  EXPECT_EQ(p->mask[5], 0xFFFF);
  EXPECT_EQ(p->mask[4], 0);
  ASSERT_EQ(QVDeletePlane(3), 0);
  ASSERT_EQ(QVLoadPlane(0x4000 | 2003), 0);  // no mask wanted
  EXPECT_EQ(QVGetPlane(3, 0)->mask, nullptr);
  EXPECT_EQ(QVLoadPlane(4), QVSTATUS_NOTFOUND);
  // The resource exists but is shorter than an image header, so the answer is QVSTATUS_FAILED and
  // not QVSTATUS_NOTFOUND.
  m_source->items[{kPln, 5}] = {1, 2, 3};
  EXPECT_EQ(QVLoadPlaneFromPln(QVGetPlane(5, 1), 5, 0), QVSTATUS_FAILED);
}

TEST_F(ResourceImages, BlobSetLoadsOnceAndFailedLoadsLeaveNothingListed) {
  vzpack::RgbaImage img(2, 2);
  for (int i = 0; i < 4; ++i) img.at(i % 2, i / 2)[3] = 255;
  std::vector<uint8_t> set;
  std::string err;
  ASSERT_EQ(vzpack::BlobSetEncode({{7, img}, {8, img}}, {17, vzpack::kBlobSetLz}, &set, &err), 0) << err;
  m_source->items[{kBst, 40}] = set;
  ASSERT_EQ(QVLoadBlobSet(40, 1, 0), 0);
  ASSERT_NE(QVFindBlobSet(40), nullptr);
  // Blobs are looked up by their own id, without naming the set they came from.
  EXPECT_NE(QVGetBlob(8), nullptr);
  EXPECT_EQ(QVLoadBlobSet(40, 0, 0), 0);  // already listed
  EXPECT_EQ(QVPostLoadBlobSet(40), 0);
  EXPECT_EQ(QVLoadBlobSet(41, 0, 0), QVSTATUS_NOTFOUND);
  // Two bytes short at the end, so the set is found but cannot be read whole.
  std::vector<uint8_t> damaged(set.begin(), set.end() - 2);
  m_source->items[{kBst, 42}] = damaged;
  EXPECT_EQ(QVLoadBlobSet(42, 0, 0), QVSTATUS_FAILED);
  EXPECT_EQ(QVFindBlobSet(42), nullptr);
  EXPECT_EQ(QVUnloadBlobSet(40), 0);
  // Unloading the set also takes its blobs out of the lookup.
  EXPECT_EQ(QVGetBlob(8), nullptr);
}
