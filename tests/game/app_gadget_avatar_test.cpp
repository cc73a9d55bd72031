// The avatar gadget: the layers it queues for an avatar's look, animation frame and pose (on a
// recording gadget), its drawing switch, its placement by alignment, its stored word, and one
// real drawing from a synthetic sprite set.
#include "game/Avatar/app_gadget_avatar.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/Avatar/app_object_avatar.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_stream.h"
#include "tests/game/game_forms_env.h"

namespace vzgame {
namespace {

constexpr uint16_t kForm = 4000;

// Records the layers instead of queuing them.
class RecordingAvatarGadget : public CAppGadgetAvatar {
 public:
  // One call of queueLayer, kept in call order, so that the sequence itself can be compared and
  // not just the set of ids.
  struct Layer {
    uint16_t id;
    int16_t x, y;
  };
  std::vector<Layer> layers;
  std::vector<uint16_t> ids() const {
    std::vector<uint16_t> out;
    for (const Layer& l : layers) out.push_back(l.id);
    return out;
  }

 protected:
  // The note is taken before the base class gets the call, so a layer is recorded whatever the
  // base then does with it.
  void queueLayer(uint16_t id, int16_t x, int16_t y) override {
    layers.push_back({id, x, y});
    CAppGadgetAvatar::queueLayer(id, x, y);
  }
};

class AvatarGadget : public GameFormsEnv {
 protected:
  // The form has to be put before Open can find it, and the avatar needs the app that the base
  // SetUp prepares, hence this order.
  void SetUp() override {
    GameFormsEnv::SetUp();
    vzform::FormSpec full;
    full.flags = QVF_FORM_FLAGS_FULLSCREEN;
    QVByteWriter block;
    block.u16be(0xFFFF);
    block.u8(255);
    block.u16be(0xFFFF);
    block.zeros(40);
    full.block = block.buffer();
    PutForm(kForm, full);
    form = Open(kForm, "avatars");
    ASSERT_NE(form, nullptr);
    avatar = std::make_unique<CAppAvatar>(&app);
  }
  // The form's gadgets hold a raw pointer to the avatar, so the forms are closed and ticked before
  // it is destroyed, and the base environment goes last.
  void TearDown() override {
    forms()->closeAll();
    forms()->tick();
    avatar.reset();
    GameFormsEnv::TearDown();
  }
  // A gadget of 74 x 102 at (x, 20) with the alignment, showing the avatar.
  template <class G = RecordingAvatarGadget>
  G* Add(uint16_t id, int16_t x, uint32_t alignment = 0) {
    CQVFGadgetDesc desc;
    desc.id = id;
    desc.type = QVFGADGET_CUSTOM;
    desc.x.position = x;
    desc.y.position = 20;
    desc.alignment = alignment;
    // This lives only until Add returns, so addGadget must take the size from it during the call.
    AppAvatarGadgetDesc part{74, 102};
    desc.part.custom = &part;
    auto* g = new G();
    EXPECT_GE(form->gadgets()->addGadget(&desc, g), 0);
    g->setAvatar(avatar.get());
    return g;
  }
  // f needs at least six entries. The fields are written directly, without telling the gadget, so
  // a test that has already drawn a frame must call markDirty itself.
  void Look(uint8_t gender, std::vector<uint8_t> f, uint32_t animation, uint8_t frame, uint32_t pose) {
    avatar->gender = gender;
    for (int i = 0; i < 6; ++i) avatar->features[i] = f[i];
    avatar->animation = animation;
    avatar->frame = frame;
    avatar->pose = pose;
  }

  vzform::LogForm* form = nullptr;
  std::unique_ptr<CAppAvatar> avatar;
};

TEST_F(AvatarGadget, QueuesTheLayersOfTheLookAnimationFrameAndPoseAtItsCorner) {
  // Ids are listed bottom layer first. Row four has the look of row one, but animation 12 keeps
  // 870, 810, 885 and 935 and puts 1149 and 1197 in place of the single 939. A last feature of 4
  // leaves out the glasses layer: of the two animation 13 rows, the one with 3 there queues six
  // ids and the one with 4 queues five.
  struct Case {
    uint8_t gender;
    std::vector<uint8_t> f;
    uint32_t animation;
    uint8_t frame;
    uint32_t pose;
    std::vector<uint16_t> ids;
  } cases[] = {
      {1, {0, 0, 0, 0, 0, 0}, 0, 0, 0, {870, 810, 885, 935, 939}},
      {0, {2, 4, 1, 3, 7, 2}, 0, 0, 0, {1276, 1244, 1295, 1333, 1349}},
      {1, {1, 3, 2, 4, 5, 4}, 3, 2, 2, {877, 839, 908, 1020, 1114}},  // no glasses
      {1, {0, 0, 0, 0, 0, 0}, 12, 3, 0, {870, 810, 885, 935, 1149, 1197}},
      {0, {0, 0, 0, 0, 0, 4}, 14, 1, 4, {1270, 1206, 1281, 3043, 3139}},  // no glasses
      {1, {2, 9, 4, 4, 11, 3}, 13, 3, 0, {2575, 2560, 2920, 2655, 2670, 2595}},
      {0, {0, 0, 0, 0, 0, 4}, 13, 0, 0, {1902, 1602, 2012, 1937, 1997}},  // no glasses
  };
  RecordingAvatarGadget* g = Add(3001, 30);
  const QVRect r = g->screenRect();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gender " << int(c.gender) << " animation " << c.animation);
    Look(c.gender, c.f, c.animation, c.frame, c.pose);
    // One gadget serves every row: without the clear, ids would pile up from row to row, and
    // without the dirty mark only the first row would draw.
    g->layers.clear();
    g->markDirty();
    Frame();
    EXPECT_EQ(g->ids(), c.ids);
    // Layers share the gadget's screen corner; none gets an offset of its own.
    for (const auto& l : g->layers) {
      EXPECT_EQ(l.x, r.x);
      EXPECT_EQ(l.y, r.y);
    }
  }
}

TEST_F(AvatarGadget, DrawsNothingWithItsSwitchOffOrWhenNotDirty) {
  RecordingAvatarGadget* g = Add(3001, 30);
  Frame();
  ASSERT_FALSE(g->layers.empty()) << "a new gadget is dirty";
  g->layers.clear();
  Frame();
  EXPECT_TRUE(g->layers.empty()) << "nothing changed, nothing drawn";
  g->setDrawing(false);
  // Marked dirty again so that the switch alone can explain the empty list.
  g->markDirty();
  Frame();
  EXPECT_TRUE(g->layers.empty()) << "switched off";
  // The switch goes back on first, leaving the missing avatar as the only reason not to draw.
  g->setDrawing(true);
  g->setAvatar(nullptr);
  g->markDirty();
  Frame();
  EXPECT_TRUE(g->layers.empty()) << "no avatar";
}

TEST_F(AvatarGadget, ItsAlignmentPlacesItByTheAnchor) {
  // The anchor x is 100 and the width 74: alignment 0 starts there, 1 moves left by half the width
  // to 63, and 2 by all of it to 26.
  struct Case {
    uint32_t alignment;
    int16_t x;
  } cases[] = {{0, 100}, {1, 100 - 37}, {2, 100 - 74}};
  uint16_t id = 3001;
  for (const Case& c : cases) {
    RecordingAvatarGadget* g = Add(id++, 100, c.alignment);
    EXPECT_EQ(g->getRect().x, c.x) << c.alignment;
    EXPECT_EQ(g->getRect().y, 20);
    EXPECT_EQ(g->getRect().w, 74);
    EXPECT_EQ(g->getRect().h, 102);
    EXPECT_EQ(g->handleKey(39, 0), QVSTATUS_NOTHANDLED);
    // In getRect's coordinates this point is inside the gadget for alignments 0 and 1 and right of
    // it for 2, and the pen is declined either way.
    EXPECT_EQ(g->handlePen(0, 110, 30), QVSTATUS_NOTHANDLED);
  }
}

TEST_F(AvatarGadget, StoresItsWord) {
  RecordingAvatarGadget* g = Add(3001, 30);
  EXPECT_EQ(g->storedWord(), CAppGadgetAvatar::kStoredWord);
  uint8_t bytes[4] = {};
  QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, bytes, 4);
  // A completed transfer reports not handled rather than zero, both writing and reading. The word
  // 65537 is 0x00010001, stored high byte first as 0, 1, 0, 1.
  EXPECT_EQ(g->serialise(&w), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 1);
  CAppGadgetAvatar fresh;
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, bytes, 4);
  EXPECT_EQ(fresh.serialise(&r), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(fresh.storedWord(), 65537u);
  // One byte short of the word, which must give a negative status.
  QVStream cut = QVStream::Memory(QVSTREAM_READMEM, bytes, 3);
  EXPECT_LT(fresh.serialise(&cut), 0);
}

// A synthetic set under the ids of one look: the top layer's colour shows at the gadget.
TEST_F(AvatarGadget, DrawsTheLoadedLayersBottomFirst) {
  std::vector<vzpack::BlobInput> blobs;
  // Each colour is 0x2000 plus the layer's id, so a pixel tells which layer is on top. The last
  // layer is only 10 x 10: the point at (2, 2) falls within it, while (40, 60) is outside and
  // shows 935, the last of the four full-size layers.
  for (uint16_t id : {870, 810, 885, 935, 939})
    blobs.push_back({id, vzgfx::Solid(id == 939 ? 10 : 74, id == 939 ? 10 : 102, uint16_t(0x2000 + id))});
  source->put(CQVFResourceManager::kBlobSetType, 122, vzgfx::SetOf(blobs));
  ASSERT_EQ(gfx()->loadBlobSet(122, 0, 0), 0);
  Look(1, {0, 0, 0, 0, 0, 0}, 0, 0, 0);
  // The plain gadget class is used here, since pixels are checked and not recorded calls.
  auto* g = Add<CAppGadgetAvatar>(3001, 30);
  Frame();
  const QVRect r = g->screenRect();
  EXPECT_EQ(Px(r.x + 2, r.y + 2), 0x2000 + 939) << "the mouth on top";
  EXPECT_EQ(Px(r.x + 40, r.y + 60), 0x2000 + 935) << "the glasses over the hair, face and body";
  gfx()->unloadBlobSet(122);
}

}  // namespace
}  // namespace vzgame
