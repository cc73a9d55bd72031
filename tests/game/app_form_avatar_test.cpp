// The avatar forms: the editor (form 2001) from its shipped record, its spinners, random
// draws, keep and cancel, its sprite set, its menu and the first play's way on to the choice
// of game; the preview and the name forms on test records.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/tool/form_kinds.h"
#include "core/qv_system.h"
#include "game/Avatar/app_form_avatar_edit.h"
#include "game/Avatar/app_form_avatar_preview.h"
#include "game/Avatar/app_form_avatar_rename.h"
#include "game/Avatar/app_gadget_avatar.h"
#include "game/Avatar/app_object_avatar.h"
#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_gadget_label.h"
#include "qvf/qvf_gadget_spinner.h"
#include "tests/game/game_forms_env.h"

namespace vzgame {
namespace {

// Runs the avatar editor, preview and name forms in a form handler and checks what they do to the
// user form's avatar. SetUp stores the form records and strings in the in-memory resource source
// and gives that avatar known values; it is the state the tests share. Events go straight to
// onControl and onMenu, and a tick of the handler then lets closing forms go and new ones come up.
// Random values come from the `draws` queue, so each outcome can be stated exactly.
constexpr uint16_t kPreviewForm = 4100;
constexpr uint16_t kRenameForm = 4101;

class AvatarForms : public GameFormsEnv {
 protected:
  void SetUp() override {
    GameFormsEnv::SetUp();
    // The fixture passes itself as the context that Next casts back, so TearDown must remove the
    // source before this object is destroyed, or a later draw would use a dead pointer.
    QVSetRandomSource(Next, this);
    // The whole parsed file is kept in `shipped`, because the first test also looks up the
    // editor's menu there.
    std::ifstream in(std::string(VZ_SOURCE_DIR) + "/content/src/resources.json");
    shipped = nlohmann::json::parse(in);
    // The defaults given to value() let records without a kind or id be passed over instead of
    // throwing.
    for (const nlohmann::json& item : shipped["resources"])
      if (item.value("kind", std::string()) == "form" && item.value("id", 0) == 2001) Put(item);
    // The choice of game the first play leads to, and the forms without ids of their own.
    Put(nlohmann::json::parse(R"({"kind": "form", "id": 1260, "clientWidth": "dialogWidth",
      "clientHeight": "auto", "gadgets": [{"id": 20, "type": "label", "text": 2340}]})"));
    Put(nlohmann::json::parse(R"({"kind": "form", "id": 4100, "title": 2340, "clientWidth": "dialogWidth",
      "clientHeight": "auto", "gadgets": [
      {"id": 1, "type": "button", "caption": 2340}, {"id": 2, "type": "button", "caption": 2340}]})"));
    // A last index of 1 gives spinner 2100 two choices, 0 and 1, one for each gender the test
    // uses.
    Put(nlohmann::json::parse(R"({"kind": "form", "id": 4101, "clientWidth": "dialogWidth",
      "clientHeight": "auto", "gadgets": [
      {"id": 1210, "type": "textEntry", "maxLength": 10, "width": "dialogTextWidth",
       "filter": ["letters", "digits", "glyphs", "keepCase"]},
      {"id": 2100, "type": "spinner", "lastIndex": 1},
      {"id": 1206, "type": "button", "caption": 2340}, {"id": 2, "type": "button", "caption": 2340}]})"));
    // The name form's spinner has one whole string per choice: index 1 must read "Look 2".
    PutString(3001, "Look 1");
    PutString(3002, "Look 2");
    PutString(3683, "Skin");
    PutString(25, "None");
    // Set 122: one layer of the editor's, so its loading shows.
    source->put(CQVFResourceManager::kBlobSetType, CAppAvatarEditForm::kSpriteSet,
                vzgfx::SetOf({{810, vzgfx::Solid(4, 4, 0x1234)}}));
    user = OpenUser();
    user->avatar().setName(u"Ann");
    user->avatar().gender = 1;
    // Neighbouring values differ, so a spinner that showed the feature next to its own would be
    // noticed.
    const uint8_t f[6] = {1, 2, 3, 4, 5, 1};
    for (int i = 0; i < 6; ++i) user->avatar().features[i] = f[i];
  }
  void TearDown() override {
    // The forms go first, and the tick completes their closing, while the random source and the
    // base fixture's services are still in place.
    forms()->closeAll();
    forms()->tick();
    QVSetRandomSource(nullptr, nullptr);
    GameFormsEnv::TearDown();
  }
  // Converts a JSON form to record bytes and stores them under the id the converter reports. A
  // failed ASSERT_TRUE returns from Put only: the test is marked as failed, but SetUp carries on
  // without that record.
  void Put(const nlohmann::json& item) {
    std::vector<uint8_t> bytes;
    std::string err;
    uint16_t id = 0;
    ASSERT_TRUE(VZFormFromJson(item, &id, &bytes, &err)) << err;
    source->put(QVF_FORM_RECORD_TYPE, id, bytes);
  }
  // Hands out the queued values in order. An empty queue gives 0, so draws a test has not planned
  // are still repeatable.
  static uint32_t Next(void* self) {
    auto* t = static_cast<AvatarForms*>(self);
    if (t->draws.empty()) return 0;
    const uint32_t v = t->draws.front();
    t->draws.pop_front();
    return v;
  }
  // The opening call returns a status and not the form, so the form is looked up by id after a
  // tick. The result is null if the form is not open or has another type, which is why callers
  // check it first.
  CAppAvatarEditForm* OpenEditor() {
    EXPECT_EQ(AppOpenAvatarEditor(forms()), 0);
    forms()->tick();
    return dynamic_cast<CAppAvatarEditForm*>(forms()->findForm(CAppAvatarEditForm::kFormId));
  }
  // Gives the form the event of a pressed button without going through the gadget, so only the
  // form's own answer is tested.
  static QVStatus Button(CQVFForm* f, uint16_t id) {
    CQVFControlEvent e;
    e.id = id;
    e.code = QVFCONTROL_BUTTON;
    return f->onControl(e);
  }
  // The index travels in the event and is not limited by the gadget, so a test can also send one
  // that lies past the spinner's range.
  static QVStatus Spin(CQVFForm* f, uint16_t id, uint8_t index) {
    CQVFControlEvent e;
    e.id = id;
    e.code = QVFCONTROL_SPINNER;
    e.spinnerIndex = index;
    return f->onControl(e);
  }
  static QVStatus Menu(CQVFForm* f, uint16_t item) {
    return f->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, item});
  }
  // Returns a copy, so a result saved before an edit does not change with the avatar.
  std::vector<uint8_t> Features() const {
    return std::vector<uint8_t>(user->avatar().features, user->avatar().features + 6);
  }

  nlohmann::json shipped;
  TestUserForm* user = nullptr;
  std::deque<uint32_t> draws;
};

TEST_F(AvatarForms, TheShippedEditorCarriesItsSpinnersButtonsLabelAndMenu) {
  CAppAvatarEditForm* e = OpenEditor();
  ASSERT_NE(e, nullptr);
  // The gender spinner comes first, then the six features in order. The record holds the last
  // index, so a spinner with 12 choices reports 11 and the check adds one.
  const uint16_t spinners[7] = {2099, 2101, 2102, 2103, 2104, 2105, 2106};
  const uint8_t items[7] = {2, 3, 10, 5, 5, 12, 5};
  for (int i = 0; i < 7; ++i) {
    auto* s = dynamic_cast<CQVFGadgetSpinner*>(e->getGadget(spinners[i]));
    ASSERT_NE(s, nullptr) << spinners[i];
    EXPECT_EQ(s->lastIndex() + 1, items[i]) << spinners[i];
  }
  EXPECT_NE(dynamic_cast<CQVFGadgetButton*>(e->getGadget(2161)), nullptr) << "random is a button";
  for (uint16_t id : {1, 2}) EXPECT_NE(dynamic_cast<CQVFGadgetButton*>(e->getGadget(id)), nullptr) << id;
  ASSERT_NE(dynamic_cast<CQVFGadgetLabel*>(e->getGadget(2162)), nullptr);
  EXPECT_EQ(Narrow(e->getGadgetText(2162)), "Ann");
  auto* g = dynamic_cast<CAppGadgetAvatar*>(e->getGadget(CAppAvatarEditForm::kAvatarGadget));
  ASSERT_NE(g, nullptr);
  // Compares addresses: the gadget must show the user form's own avatar, so edits appear without
  // being copied back.
  EXPECT_EQ(g->avatar(), &user->avatar());
  // The spinners show the avatar; the skin spinner names its choices.
  EXPECT_EQ(e->getGadgetValue(2099), 1u);
  // Spinner 2101 stands for features[0], which SetUp made 1. The index counts from 0 and the label
  // from 1, hence "Skin 2" below.
  EXPECT_EQ(e->getGadgetValue(2101), 1u);
  EXPECT_EQ(e->getGadgetValue(2105), 5u);
  EXPECT_EQ(Narrow(e->getGadgetText(2101)), "Skin 2");
  // Its menu offers the step and the end.
  std::vector<uint32_t> commands;
  // Finds the menu by the id the open form reports. The left key is read before the right, which
  // fixes the expected order, and a missing menu leaves the list empty and fails the comparison.
  for (const nlohmann::json& item : shipped["resources"])
    if (item.value("kind", std::string()) == "menu" && item.value("id", 0) == e->menuId())
      for (const char* key : {"leftKey", "rightKey"})
        if (item.contains(key)) commands.push_back(item[key]["command"].get<uint32_t>());
  EXPECT_EQ(commands, (std::vector<uint32_t>{1001, 1010}));
}

TEST_F(AvatarForms, OpeningMarksTheAvatarEditedStopsItAndLoadsTheSetWhileActive) {
  // Starts an animation first, so that the zeros expected after opening prove the editor stopped
  // it.
  user->avatar().startCheer();
  // Blob 810 belongs to the set stored in SetUp. It must be absent here for its later presence to
  // show that opening the editor loaded it.
  ASSERT_EQ(gfx()->getBlob(810), nullptr);
  CAppAvatarEditForm* e = OpenEditor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(user->avatar().edited, 1);
  EXPECT_EQ(user->avatar().animation, 0u);
  EXPECT_EQ(user->avatar().pose, 0u);
  EXPECT_NE(gfx()->getBlob(810), nullptr) << "set 122 loaded";
  EXPECT_EQ(Button(e, 1), QVSTATUS_HANDLED);
  forms()->tick();
  EXPECT_EQ(forms()->findForm(CAppAvatarEditForm::kFormId), nullptr);
  EXPECT_EQ(gfx()->getBlob(810), nullptr) << "set 122 unloaded";
}

TEST_F(AvatarForms, CancelRestoresTheFeaturesAndKeepsTheGender) {
  const std::vector<uint8_t> before = Features();
  CAppAvatarEditForm* e = OpenEditor();
  ASSERT_NE(e, nullptr);
  Spin(e, 2099, 0);
  Spin(e, 2101, 2);
  Spin(e, 2106, 4);
  Spin(e, 2104, 12);  // past the range: not taken
  // Spinner changes reach the live avatar at once, before any button is pressed, so cancelling has
  // to undo them.
  EXPECT_EQ(user->avatar().gender, 0);
  EXPECT_EQ(user->avatar().features[0], 2);
  EXPECT_EQ(user->avatar().features[5], 4);
  EXPECT_EQ(user->avatar().features[4], 5);
  EXPECT_EQ(Button(e, 2), QVSTATUS_HANDLED);
  // Checked before the next tick: the features are put back while the button is handled, not when
  // the form goes away. The gender went from 1 to 0 and is not part of what is restored.
  EXPECT_EQ(Features(), before);
  EXPECT_EQ(user->avatar().gender, 0) << "the gender chosen stays";

  // Keeping keeps everything.
  forms()->tick();
  e = OpenEditor();
  ASSERT_NE(e, nullptr);
  // Spinner 2103 stands for features[2], which holds 3 here, so the 0 is a real change that must
  // survive button 1.
  Spin(e, 2103, 0);
  EXPECT_EQ(Button(e, 1), QVSTATUS_HANDLED);
  EXPECT_EQ(user->avatar().features[2], 0);
}

TEST_F(AvatarForms, RandomDrawsFeaturesAndAsASpinnerAGenderToo) {
  CAppAvatarEditForm* e = OpenEditor();
  ASSERT_NE(e, nullptr);
  // Each draw is below its feature's number of choices (3, 10, 5, 5, 12 and 5), so it must arrive
  // unchanged. The queue has no value for a gender.
  draws = {2, 9, 4, 0, 11, 4};
  Button(e, 2161);
  EXPECT_EQ(Features(), (std::vector<uint8_t>{2, 9, 4, 0, 11, 4}));
  EXPECT_EQ(user->avatar().gender, 1) << "the button keeps the gender";
  EXPECT_EQ(e->getGadgetValue(2102), 9u);
  EXPECT_EQ(e->getGadgetValue(2106), 4u);
  // Seven values this time: the first is the gender, the other six are the features. Gender 0
  // differs from the current 1, so the change is visible.
  draws = {0, 1, 1, 1, 1, 1, 1};
  Spin(e, 2161, 0);
  EXPECT_EQ(user->avatar().gender, 0);
  EXPECT_EQ(Features(), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(e->getGadgetValue(2099), 0u);
  EXPECT_EQ(e->getGadgetValue(2104), 1u);
}

TEST_F(AvatarForms, TheEndOfTheFirstPlaysEditorOpensTheChoiceOfGameOnce) {
  user->setFirstPlayFlag(1);
  // In the first round the flag is 1, so ending the editor clears it and opens form 1260. In the
  // second it is already 0, and the editor only closes.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CAppAvatarEditForm* e = OpenEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Menu(e, 1010), QVSTATUS_HANDLED);
    forms()->tick();
    EXPECT_EQ(forms()->findForm(CAppAvatarEditForm::kFormId), nullptr);
    EXPECT_EQ(user->firstPlayFlag(), 0);
    EXPECT_EQ(forms()->findForm(1260) != nullptr, round == 0);
    // Removes form 1260 after the first round; otherwise the second would find it and seem to have
    // opened it again.
    forms()->closeFormsAbove(APP_USER_FORM_ID, false);
    forms()->tick();
  }
  CAppAvatarEditForm* e = OpenEditor();
  EXPECT_EQ(Menu(e, 1007), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(Menu(e, 1001), QVSTATUS_HANDLED);
}

TEST_F(AvatarForms, AnEditorWithoutTheUserFormDoesNotOpen) {
  // SetUp opened the user form, so it has to be closed here. Without it the editor has no avatar
  // to work on and refuses to open.
  forms()->closeAll();
  forms()->tick();
  auto* e = new CAppAvatarEditForm();
  EXPECT_EQ(forms()->openForm(CAppAvatarEditForm::kFormId, e, 0), QVSTATUS_BADSTATE);
}

TEST_F(AvatarForms, ThePreviewShowsTheAvatarAndLeadsToTheEditor) {
  auto* p = new CAppAvatarPreviewForm();
  ASSERT_EQ(forms()->openForm(kPreviewForm, p, 0), 0);
  forms()->tick();
  // The record's own title is string 2340, so "Ann" shows that the form replaces it with the
  // avatar's name.
  EXPECT_EQ(Narrow(p->getTitle()), "Ann");
  auto* g = dynamic_cast<CAppGadgetAvatar*>(p->getGadget(CAppAvatarPreviewForm::kAvatarGadget));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->avatar(), &user->avatar());
  EXPECT_EQ(Button(p, 1), QVSTATUS_HANDLED);
  forms()->tick();
  EXPECT_EQ(forms()->findForm(kPreviewForm), nullptr);
  auto* e = dynamic_cast<CAppAvatarEditForm*>(forms()->findForm(CAppAvatarEditForm::kFormId));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->avatar(), &user->avatar());

  // The editor opened above is still up; button 2 is pressed on a second preview and must close
  // it.
  auto* q = new CAppAvatarPreviewForm();
  ASSERT_EQ(forms()->openForm(kPreviewForm, q, 0), 0);
  EXPECT_EQ(Button(q, 2), QVSTATUS_HANDLED);
  forms()->tick();
  EXPECT_EQ(forms()->findForm(kPreviewForm), nullptr);
}

TEST_F(AvatarForms, TheNameFormEditsTheNameAndTheGender) {
  // Buttons 1206 and 1 both keep the typed name; button 2 drops it.
  struct Case {
    uint16_t button;
    const char* name;
  } cases[] = {{1206, "Bea"}, {1, "Bea"}, {2, "Ann"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Each case changes the name or the gender, so both are set again before the next one.
    user->avatar().setName(u"Ann");
    user->avatar().gender = 1;
    auto* r = new CAppAvatarRenameForm();
    ASSERT_EQ(forms()->openForm(kRenameForm, r, 0), 0);
    forms()->tick();
    EXPECT_EQ(r->avatar(), &user->avatar());
    EXPECT_EQ(Narrow(r->getGadgetText(1210)), "Ann");
    EXPECT_EQ(r->getGadgetValue(2100), 1u);
    EXPECT_EQ(Narrow(r->getGadgetText(2100)), "Look 2");
    Spin(r, 2100, 0);
    EXPECT_EQ(user->avatar().gender, 0) << "taken at once";
    // The typed name stays in the gadget until a keeping button is pressed, unlike the gender,
    // which remains 0 even after button 2.
    r->setGadgetText(1210, u"Bea");
    EXPECT_EQ(Button(r, c.button), QVSTATUS_HANDLED);
    forms()->tick();
    EXPECT_EQ(forms()->findForm(kRenameForm), nullptr);
    EXPECT_EQ(Narrow(user->avatar().name), c.name);
    EXPECT_EQ(user->avatar().gender, 0);
  }
  // A place's avatar by the parameter; a parameter past the places opens nothing.
  auto* r = new CAppAvatarRenameForm();
  // Parameter 0 meant the user's own avatar above, so places count from 1: parameter 2 is
  // placeAvatar(1).
  ASSERT_EQ(forms()->openForm(kRenameForm, r, 2), 0);
  EXPECT_EQ(r->avatar(), &user->placeAvatar(1));
  forms()->closeFormsAbove(APP_USER_FORM_ID, false);
  forms()->tick();
  EXPECT_LT(forms()->openForm(kRenameForm, new CAppAvatarRenameForm(), 5), 0);
}

}  // namespace
}  // namespace vzgame
