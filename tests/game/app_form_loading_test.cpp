// The loading form: each step draws a whole frame at once, the bar grows with the steps and is
// full on the last one (and for a total of 0), and once marked closing the form handler removes
// it at its next tick.
#include "game/app_form_loading.h"

#include <gtest/gtest.h>

#include "game/app_layout.h"
#include "tests/qvf/form_test_env.h"

namespace {

using vzform::FormSpec;

constexpr uint16_t kEmpty = 0x001F, kFull = 0xF800, kInside = 0x7BEF;
constexpr int kBarWidth = 100, kBarHeight = 6;

class LoadingForm : public vzform::FormEnv {
 protected:
  void SetUp() override {
    vzform::g_testLayout = AppLayoutTable(68);
    vzform::FormEnv::SetUp();
    std::vector<vzpack::BlobInput> blobs = {{519, vzgfx::Solid(kBarWidth, kBarHeight, kEmpty)},
                                            {520, vzgfx::Solid(kBarWidth, kBarHeight, kFull)}};
    for (uint16_t id : {532, 533, 535, 536, 537, 541, 542, 543})
      blobs.push_back({id, vzgfx::Solid(2, 2, kInside)});
    source->put(CQVFResourceManager::kBlobSetType, 2, vzgfx::SetOf(blobs));
    ASSERT_EQ(gfx()->loadBlobSet(2, 0, 0), 0);
    FormSpec s;
    s.flags = QVF_FORM_FLAGS_FULLSCREEN;
    QVByteWriter block;
    block.u16be(0xFFFF);
    block.u8(255);
    block.u16be(0xFFFF);
    block.zeros(40);  // no title buttons
    s.block = block.buffer();
    s.widthIndex = QVF_LAYOUT_DESIGN_WIDTH;
    s.heightIndex = QVF_LAYOUT_DESIGN_HEIGHT;
    PutForm(CAppLoadingForm::kFormId, s);
  }
  void TearDown() override {
    vzform::FormEnv::TearDown();
    vzform::g_testLayout = nullptr;
  }
  CAppLoadingForm* OpenLoading() {
    auto* f = new CAppLoadingForm;
    EXPECT_EQ(forms()->openForm(CAppLoadingForm::kFormId, f, 0), 0);
    return f;
  }
  // Columns of the bar that show the full picture, read from the back buffer.
  static int FilledColumns() {
    const int x0 = (240 - kBarWidth) / 2, y = QVFLayout(183) + kBarHeight / 2;
    int n = 0;
    for (int x = x0; x < x0 + kBarWidth; ++x) {
      const uint16_t c = Px(x, y);
      EXPECT_TRUE(c == kFull || c == kEmpty) << x;
      if (c == kFull) ++n;
    }
    return n;
  }
};

TEST_F(LoadingForm, EachStepDrawsTheBarAtOnceAndTheLastStepFillsIt) {
  for (uint16_t contestants : {1, 3}) {
    SCOPED_TRACE(contestants);
    CAppLoadingForm* f = OpenLoading();
    const uint16_t total = uint16_t(4 + 9 * contestants);
    f->addToTotal(total);
    Frame();
    EXPECT_EQ(FilledColumns(), 0);
    for (uint16_t step = 1; step <= total; ++step) {
      ASSERT_EQ(f->tick(), 0);  // no frame is drawn between the steps but the form's own
      EXPECT_EQ(f->stepsDone(), step);
      EXPECT_EQ(FilledColumns(), step * kBarWidth / total) << step;
    }
    EXPECT_EQ(f->percent(), 100);
    // The final tick past the last step keeps the bar full.
    ASSERT_EQ(f->tick(), 0);
    EXPECT_EQ(f->stepsDone(), total);
    EXPECT_EQ(FilledColumns(), kBarWidth);
    // The inside of the box is filled, its frame drawn around it.
    EXPECT_EQ(Px(120, QVFLayout(186) + 5), gfx()->makeColour(206, 235, 255));
    EXPECT_EQ(Px(QVFLayout(187) - 1, QVFLayout(186) - 1), kInside);
    f->close();
    forms()->tick();
    EXPECT_EQ(forms()->findForm(CAppLoadingForm::kFormId), nullptr);
  }
}

TEST_F(LoadingForm, ATotalOfNothingDrawsAFullBar) {
  CAppLoadingForm* f = OpenLoading();
  EXPECT_EQ(f->percent(), 100);
  ASSERT_EQ(f->tick(), 0);
  EXPECT_EQ(f->stepsDone(), 0);
  EXPECT_EQ(FilledColumns(), kBarWidth);
}

TEST_F(LoadingForm, AClosingLoadingFormGoesAtTheNextTickWhereverItSits) {
  CAppLoadingForm* f = OpenLoading();
  FormSpec plain;
  PutForm(5, plain);
  ASSERT_NE(Open(5, "above"), nullptr);
  f->addToTotal(2);
  ASSERT_EQ(f->tick(), 0);
  EXPECT_EQ(f->stepsDone(), 1);
  f->close();
  forms()->tick();
  EXPECT_EQ(forms()->findForm(CAppLoadingForm::kFormId), nullptr);
  EXPECT_EQ(forms()->topFormId(), 5);
}

}  // namespace
