// A form's part of a saved-form record (the gadget handler's state, the menu id, the open
// parameter, the form's own state) and its retries at older versions; the menu id a form
// waits on; the factory table and the lookup of saved type names.
#include <gtest/gtest.h>

#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_menu_handler.h"
#include "tests/qvf/form_test_env.h"

using namespace vzform;

namespace {

// A form whose own state is a u32, or whose own state fails with a chosen status.
class StateForm : public LogForm {
 public:
  StateForm() : LogForm("s") {}
  QVStatus serialise(QVStream* stream) override {
    ++calls;
    versions.push_back(stream->version);
    if (fail) return fail;
    return QVStreamSerialiseU32(stream, &own, 1);
  }
  uint32_t own = 0;
  QVStatus fail = 0;
  int calls = 0;
  std::vector<uint16_t> versions;
};

class FormState : public FormEnv {
 protected:
  void SetUp() override {
    FormEnv::SetUp();
    FormSpec s;
    s.count = 2;
    s.gadgets = Join({Label(1, At(0), At(0)), Label(2, At(20), At(0))});
    PutForm(1, s);
  }
  StateForm* OpenState(uint32_t parameter = 0) {
    auto* f = new StateForm;
    EXPECT_EQ(forms()->openForm(1, f, parameter), 0);
    return f;
  }
};

}  // namespace

TEST_F(FormState, AFormsStateRoundTripsAndItsSizeIsCountedExactly) {
  StateForm* a = OpenState(0xA1B2C3D4);
  a->own = 77;
  a->setGadgetValue(2, 5);
  uint8_t buffer[128] = {};
  QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, buffer, sizeof buffer);
  ASSERT_EQ(a->saveState(&w, nullptr), 0);
  EXPECT_EQ(a->serialisedSize(QVSTREAM_VERSION), w.position);
  // After the handler's block: the menu id (none) and the open parameter, big-endian.
  const size_t handler = 1 + 2 + 2 + 2 + 2 * (10 + 4 + 1);
  EXPECT_EQ(buffer[handler], 0xFF);
  EXPECT_EQ(buffer[handler + 1], 0xFF);
  EXPECT_EQ(buffer[handler + 2], 0xA1);
  EXPECT_EQ(buffer[handler + 5], 0xD4);
  EXPECT_EQ(w.position, handler + 2 + 4 + 4);

  StateForm* b = OpenState();
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, buffer, w.position);
  ASSERT_EQ(b->restoreState(&r, nullptr), 0);
  EXPECT_EQ(b->own, 77u);
  EXPECT_EQ(b->openParameter(), 0xA1B2C3D4u);
  EXPECT_EQ(b->getGadgetValue(2), 5u);
  EXPECT_EQ(b->menuId(), 0xFFFF);
}

TEST_F(FormState, AFailureOfMinusOneIsReadAgainAtEachOlderVersionOthersAreNot) {
  // A form without gadgets over zero bytes reads the same at every version, so only the
  // form's own state decides.
  PutForm(3, FormSpec{});
  uint8_t buffer[32] = {};
  auto* b = new StateForm;
  ASSERT_EQ(forms()->openForm(3, b, 0), 0);
  b->fail = QVSTATUS_FAILED;
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, buffer, sizeof buffer);
  EXPECT_EQ(b->restoreState(&r, nullptr), QVSTATUS_FAILED);
  EXPECT_EQ(b->versions, (std::vector<uint16_t>{4, 3, 2, 1}));
  EXPECT_EQ(r.position, 0);

  auto* c = new StateForm;
  ASSERT_EQ(forms()->openForm(3, c, 0), 0);
  c->fail = QVSTATUS_BADVERSION;
  QVStream r2 = QVStream::Memory(QVSTREAM_READMEM, buffer, sizeof buffer);
  EXPECT_EQ(c->restoreState(&r2, nullptr), QVSTATUS_BADVERSION);
  EXPECT_EQ(c->calls, 1);
}

TEST_F(FormState, AMenuThatCannotBeOpenedWaitsForTheNextMenuId) {
  FormSpec s;
  s.menuId = 9;
  PutForm(2, s);
  LogForm* f = Open(2, "m");
  ASSERT_NE(f->menus(), nullptr);
  EXPECT_EQ(f->menus()->rootMenuId(), 0xFFFF);  // no 'aMNU' 9
  CQVFMenuHandler* first = f->menus();
  forms()->tick();
  forms()->tick();
  EXPECT_EQ(f->menus(), first);  // not rebuilt every tick
  // A soft-key menu (26 bytes) whose two keys are both absent.
  std::vector<uint8_t> quick(26, 0xFF);
  quick[0] = 0;
  quick[1] = 2;
  quick[2] = quick[3] = 0;
  source->put(QV_FOURCC('a', 'M', 'N', 'U'), 9, quick);
  f->setMenuId(9);
  forms()->tick();
  ASSERT_NE(f->menus(), nullptr);
  EXPECT_EQ(f->menus()->rootMenuId(), 9);
  // With a menu handler the menu key goes to the menus: no right key takes it, so the handler
  // toggles the root (a soft-key menu stays shown) and the key ends there.
  log.clear();
  EXPECT_EQ(f->handleKey(QVFKEY_MENU, 0, 1), 1);
  EXPECT_TRUE(log.empty());
  f->setMenuId(0xFFFF);
  forms()->tick();
  EXPECT_EQ(f->menus(), nullptr);
}

TEST_F(FormState, FactoriesAreAddedInTableOrderAndFoundByTheirSavedNames) {
  // The framework's own table: the fourteen gadgets, the spinner's name in nine characters;
  // a name is found at its first factory, so a later one of the same name changes nothing.
  size_t n = 0;
  while (g_frameworkGadgetFactories[n].typeName) ++n;
  EXPECT_EQ(n, 14u);
  EXPECT_EQ(app.findTypeFactory("gdtSpinne"), nullptr) << "the test application registers no spinner";
  static int made = 0;
  const QVFFactoryEntry table[] = {
      {"gdtSpinne",
       [] {
         ++made;
         return static_cast<CQVFObject*>(new BoxGadget("gdtSpinne"));
       }},
      {"gdtSpinner", [] { return static_cast<CQVFObject*>(nullptr); }},  // the same nine characters
      {nullptr, nullptr},
  };
  const uint32_t before = app.factoryCount();
  ASSERT_EQ(app.addTypeFactories(table), 0);
  EXPECT_EQ(app.factoryCount(), before + 2);
  EXPECT_EQ(app.findTypeFactory("gdtSpinne"), table[0].factory);
  CQVFObject* o = CQVFFormHandler::createByTypeName(&app, "gdtSpinne");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(made, 1) << "the first of the two names is the one found";
  delete o;
  // The framework's own spinner answers to the same nine characters.
  ASSERT_EQ(app.addTypeFactories(g_frameworkGadgetFactories), 0);
  CQVFObject* spinner = CQVFFormHandler::createByTypeName(&app, "gdtSpinne");
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(made, 2) << "still the test's, added first";
  delete spinner;
  EXPECT_EQ(CQVFFormHandler::createByTypeName(&app, "gdtSpin"), nullptr);
  EXPECT_EQ(CQVFFormHandler::createByTypeName(nullptr, "gdtSpinne"), nullptr);
}
