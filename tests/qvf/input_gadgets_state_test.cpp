// The four gadgets' saved state as their gadget handler carries it in a saved form: one of
// each saves, reads back into a fresh form of the same record and saves again to the same
// bytes; a record cut anywhere answers a failure.
#include <gtest/gtest.h>

#include "tests/qvf/gadget_input_env.h"

using namespace vzinput;

namespace {

class InputState : public InputEnv {
 protected:
  HookForm* OpenAll(uint16_t formId) {
    PutString(41, "http://www.example.com/vz");
    UrlSpec u;
    u.address = 41;
    return OpenWith(formId, {SliderRecord(1, At(0), At(0), kTrack, 255, 0xFFFF, 255, kThumb, 25),
                             EntryRecord(2, At(0), At(30), EntrySpec{}),
                             KeyboardRecord(3, At(0), At(60), 2, 1, 20, 20, {{0, 0, 'a', 0}, {1, 0, 'b', 0}}),
                             UrlRecord(4, At(0), At(90), u)});
  }
  static std::vector<uint8_t> SaveHandler(CQVFGadgetHandler* h) { return Save(h); }
};

TEST_F(InputState, OneOfEachSavesRestoresAndSavesAgainToTheSameBytes) {
  HookForm* a = OpenAll(1);
  a->setGadgetValue(1, 75);
  Get<CQVFGadgetTextEntry>(a, 2)->setText(u"SAVED1");
  a->setGadgetVisible(3, false);
  Get<CQVFGadgetURL>(a, 4)->setCaption(u"Link");
  const std::vector<uint8_t> bytes = SaveHandler(a->gadgets());

  HookForm* b = OpenAll(2);
  ASSERT_EQ(Load(b->gadgets(), bytes), 0);
  EXPECT_EQ(b->getGadgetValue(1), 75u);
  EXPECT_EQ(Narrow(b->getGadgetText(2)), "SAVED1");
  EXPECT_FALSE(b->isGadgetVisible(3));
  EXPECT_EQ(Narrow(Get<CQVFGadgetURL>(b, 4)->caption()), "Link");
  EXPECT_EQ(SaveHandler(b->gadgets()), bytes);

  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_LT(Load(b->gadgets(), bytes, n), 0) << n;
}

}  // namespace
