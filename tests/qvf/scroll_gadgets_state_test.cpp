// The saved state of a form holding a scrolling text, a spinner, a table and a list: saved,
// restored into a form opened from the same record, and saved again to the same bytes.
#include <gtest/gtest.h>

#include "tests/qvf/scroll_gadget_env.h"

using namespace vzscroll;

namespace {

// Checks that a form's saved state carries everything its gadgets changed after opening. SetUp
// stores one form record with four gadgets, and OpenAll opens a new form from it each time, so any
// difference between two forms comes from their state alone. The test changes one form, saves it,
// restores the bytes into a second and compares a second save with the first. It then feeds
// shortened copies to further forms.
class ScrollGadgetsState : public ScrollGadgetEnv {
 protected:
  void SetUp() override {
    ScrollGadgetEnv::SetUp();
    PutString(20, "L0\nL1\nL2\nL3\nL4\nL5");
    ScrollTextSpec text;
    text.text = 20;
    FormSpec s;
    s.widthIndex = 200;
    s.heightIndex = 200;
    s.count = 4;
    s.gadgets =
        Join({ScrollTextRecord(1, At(0), At(0), text), SpinnerRecord(2, At(0), At(50), SpinnerSpec{}),
              TableRecord(3, At(0), At(70), TableSpec{}), ListRecord(4, At(110), At(70), ListSpec{})});
    PutForm(1, s);
  }
  LogForm* OpenAll() {
    auto* f = new LogForm("f");
    EXPECT_EQ(forms()->openForm(1, f, 0), 0);
    return f;
  }
  static std::vector<uint8_t> SaveForm(CQVFForm* f) {
    std::vector<uint8_t> buffer(1024);
    QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, buffer.data(), uint16_t(buffer.size()));
    EXPECT_EQ(f->saveState(&w, nullptr), 0);
    // The size announced beforehand must equal the bytes really written.
    EXPECT_EQ(f->serialisedSize(QVSTREAM_VERSION), w.position);
    buffer.resize(w.position);
    return buffer;
  }
};

TEST_F(ScrollGadgetsState, AFormOfEveryKindRoundTrips) {
  LogForm* a = OpenAll();
  auto* spinner = static_cast<CQVFGadgetSpinner*>(a->getGadget(2));
  auto* table = static_cast<CQVFGadgetTable*>(a->getGadget(3));
  spinner->addItemText(u"red");
  spinner->addItemText(u"blue");
  spinner->setValue(1);
  // addRow's result is used as the row index, and the loop counter is stored as the cell's extra
  // number.
  for (int i = 0; i < 4; ++i) table->setCellText(0, table->addRow(), u"cell", uint32_t(i));
  (void)table->handleKey(QVFKEY_DOWN, 1);
  (void)table->handleKey(QVFKEY_ENTER, 1);
  a->setGadgetVisible(1, false);
  const std::vector<uint8_t> saved = SaveForm(a);

  LogForm* b = OpenAll();
  std::vector<uint8_t> bytes = saved;
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, bytes.data(), uint16_t(bytes.size()));
  ASSERT_EQ(b->restoreState(&r, nullptr), 0);
  EXPECT_FALSE(b->isGadgetVisible(1));
  EXPECT_EQ(std::u16string(b->getGadgetText(2)), u"blue");
  auto* restored = static_cast<CQVFGadgetTable*>(b->getGadget(3));
  EXPECT_EQ(restored->rowCount(), 4);
  // Down followed by Enter, sent before the save, activated row 1.
  EXPECT_EQ(restored->activatedRow(), 1);
  // Comparing whole saves also covers state that has no check of its own above.
  EXPECT_EQ(SaveForm(b), saved);

  // Cut anywhere, the restore fails with a status and the form stays usable.
  for (size_t n = 0; n + 1 < saved.size(); n += 7) {
    // A new form for each cut keeps one partial restore from affecting the next. Lengths run 0, 7,
    // 14 and so on, with at least two bytes missing.
    LogForm* c = OpenAll();
    std::vector<uint8_t> cut(saved.begin(), saved.begin() + long(n));
    uint8_t none = 0;
    // An empty vector's data() may be null, so the zero-length cut points at a real byte instead.
    QVStream rc = QVStream::Memory(QVSTREAM_READMEM, cut.empty() ? &none : cut.data(), uint16_t(cut.size()));
    EXPECT_LT(c->restoreState(&rc, nullptr), 0) << n;
    // Drawing makes the gadgets use whatever the broken restore left in them.
    FullFrame();
    c->close();
    forms()->tick();
  }
}

}  // namespace
