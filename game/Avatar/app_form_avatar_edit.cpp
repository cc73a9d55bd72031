// CAppAvatarEditForm (see app_form_avatar_edit.h).
#include "game/Avatar/app_form_avatar_edit.h"

#include <new>

#include "core/qv_system.h"
#include "game/Avatar/app_avatar_layers.h"
#include "game/Avatar/app_gadget_avatar.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_form_fullscreen_alert.h"
#include "game/app_form_user.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"

namespace {
constexpr const char* kSource = ".\\app_form_avatar_edit";
constexpr char kTypeName[] = "frmavedit";
// Room for 99 characters and the closing zero.
constexpr uint16_t kTitleUnits = 100;
constexpr uint16_t kMenuStep = 1001;
constexpr uint16_t kMenuDone = 1010;
constexpr uint16_t kChoiceForm = 1260;
constexpr uint16_t kChoiceFormOpen = 1250;
constexpr uint16_t kKeyRight = 39;
constexpr uint16_t kBackgroundTop = 3308;
constexpr uint16_t kBackgroundBottom = 3309;
// In gender order, since the index of the chosen item is handed to setGender as it is.
constexpr uint16_t kGenderStrings[2] = {3001, 3002};
// The features' names (the spinners' items are the name and the choice's number).
constexpr uint16_t kFeatureStrings[APP_AVATAR_FEATURE_COUNT] = {3683, 3684, 3685, 3686, 3687, 3688};
constexpr uint16_t kNoneString = 25;
// Large enough for the longest item: fillSpinners cuts the name to 27 characters, then come a
// space, at most two digits and the closing zero, 31 units in all.
constexpr int kItemUnits = 32;
}  // namespace

CAppAvatarEditForm::CAppAvatarEditForm() { setName(kTypeName); }

CAppAvatarEditForm::~CAppAvatarEditForm() = default;

CQVFObject* AppCreateAvatarEditForm() { return new (std::nothrow) CAppAvatarEditForm(); }

// Opens the editor with parameter 0, which selects the user's own avatar and not one of the
// places.
QVStatus AppOpenAvatarEditor(CQVFFormHandler* forms) {
  if (!forms) return QVSTATUS_BADSTATE;
  auto* editor = new (std::nothrow) CAppAvatarEditForm();
  if (!editor) return QVSTATUS_NOMEMORY;
  return forms->openForm(CAppAvatarEditForm::kFormId, editor, 0);
}

// The form edits the user form's avatar in place through a borrowed pointer, so the user form must
// outlive it. The base class opens first and the avatar gadget is added afterwards, because its
// anchors and the later steps refer to spinners and buttons that this method does not create.
QVStatus CAppAvatarEditForm::open(uint16_t formId, uint32_t parameter) {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  m_userForm = m_forms ? dynamic_cast<CAppUserForm*>(m_forms->findForm(APP_USER_FORM_ID)) : nullptr;
  if (!m_app || !m_forms || !m_userForm) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  // An avatar already set wins over the parameter. Otherwise 0 means the user's own and 1 to 4 the
  // places, so 3 selects placeAvatar(2).
  if (!m_avatar) {
    if (parameter > 4) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
    m_avatar = parameter == 0 ? &m_userForm->avatar() : &m_userForm->placeAvatar(int(parameter - 1));
  }
  m_avatar->edited = 1;
  m_avatar->stopAnimation();
  QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);

  CQVFGadgetDesc desc;
  desc.id = kAvatarGadget;
  desc.type = QVFGADGET_CUSTOM;
  desc.x.position = QVFLayout(11);
  desc.x.anchorId = kFirstFeatureSpinner;
  desc.x.alignment = 2;
  desc.x.offset = -1;
  desc.y.position = QVFLayout(233);
  desc.y.anchored = 1;
  desc.y.anchorId = kFirstFeatureSpinner;
  desc.y.alignment = 3;
  desc.y.offset = QVFLayout(6);
  desc.alignment = 1;
  desc.padding = m_gadgetPadding;
  desc.focusColour = m_focusColour;
  desc.focusAlpha = m_focusAlpha;
  // A local that the description only points to, so it has to stay alive until addGadget has
  // returned.
  AppAvatarGadgetDesc part{uint16_t(QVFLayout(15)), uint16_t(QVFLayout(14))};
  desc.part.custom = &part;
  auto* gadget = new (std::nothrow) CAppGadgetAvatar();
  if (!gadget) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  r = gadgets() ? gadgets()->addGadget(&desc, gadget) : QVStatus(QVSTATUS_BADSTATE);
  if (r < 0) return QVF_REPORT(kSource, r);
  gadget->setAvatar(m_avatar);
  // The random button stands below the last spinner; an avatar reaching lower than the spinners
  // (their pictures are smaller than the avatar in some modes) puts it below the avatar instead,
  // the buttons under it following.
  const CQVFGadget* last = getGadget(uint16_t(kFirstFeatureSpinner + APP_AVATAR_FEATURES - 1));
  const CQVFGadget* random = getGadget(kRandom);
  if (last && random) {
    const QVRect& a = gadget->getRect();
    const QVRect& s = last->getRect();
    // With the avatar ending at 120 and the last spinner at 110 the button moves. It moves only
    // while it is still anchored to that spinner, so a form that places it elsewhere keeps its
    // layout.
    if (a.y + a.h > s.y + s.h && random->yAnchor().anchorId == last->id()) {
      // Copied so that only the anchor's id changes and its other settings stay.
      CQVFGadgetAnchor y = random->yAnchor();
      y.anchorId = kAvatarGadget;
      gadgets()->setAnchors(kRandom, random->xAnchor(), y);
      fitHeight();
    }
  }

  // Only the features are kept for button 2 to bring back, and they must be copied before the user
  // can change anything.
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i) m_featuresAtOpen[i] = m_avatar->features[i];
  // Items come before selections, since fillSpinners empties the spinners it fills.
  fillSpinners();
  setSpinners(true);
  if (const WCHAR* title = getTitle()) {
    WCHAR upper[kTitleUnits] = {};
    QVFStrNCopyW(upper, title, kTitleUnits - 1);
    QVFUpperCaseW(upper);
    setTitle(upper);
  }
  const QVRect& rect = formRect();
  // Moves the form so that its bottom edge lies at the difference of the two layout values. If
  // that is 300 and the form has y = 40 and h = 200, dy is 60. The height must be final by now,
  // which is why fitHeight runs earlier.
  const int32_t dy = int32_t(QVFLayout(239)) - QVFLayout(181) - rect.y - rect.h;
  moveBy(0, int16_t(dy), true);
  return QVSTATUS_OK;
}

QVStatus CAppAvatarEditForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

// An item's index is the feature's value while its text counts from 1, so value 0 reads as the
// name and 1. onControl stores the index directly, so items must not be reordered or left out. A
// missing gadget, or one that is no spinner, is passed over.
void CAppAvatarEditForm::fillSpinners() {
  if (auto* spinner = dynamic_cast<CQVFGadgetSpinner*>(getGadget(kGenderSpinner))) {
    spinner->clearItems();
    for (uint16_t id : kGenderStrings) spinner->addItem(id);
  }
  CQVFResourceManager* res = m_app ? m_app->resources() : nullptr;
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i) {
    auto* spinner = dynamic_cast<CQVFGadgetSpinner*>(getGadget(uint16_t(kFirstFeatureSpinner + i)));
    if (!spinner) continue;
    spinner->clearItems();
    WCHAR name[kItemUnits] = {};
    if (res) res->getString(kFeatureStrings[i], name, kItemUnits - 4);
    name[kItemUnits - 5] = 0;
    for (uint8_t v = 0; v < kAppAvatarFeatureRange[i]; ++v) {
      WCHAR item[kItemUnits] = {};
      // The entry without glasses still takes its place at index 4, so index and value stay equal.
      if (i == APP_AVATAR_FEATURE_COUNT - 1 && v == APP_AVATAR_NO_GLASSES) {
        if (res) res->getString(kNoneString, item, kItemUnits);
        item[kItemUnits - 1] = 0;
      } else {
        QVFStrCatW(item, kItemUnits, name);
        QVFStrCatW(item, kItemUnits, u" ");
        WCHAR number[4] = {};
        QVFIntToTextW(number, 4, int32_t(v + 1));
        QVFStrCatW(item, kItemUnits, number);
      }
      spinner->addItemText(item);
    }
  }
}

// Shows the avatar's values in the spinners. False leaves the gender spinner alone, for changes
// that touch only the features.
void CAppAvatarEditForm::setSpinners(bool gender) {
  if (!m_avatar) return;
  if (gender && getGadget(kGenderSpinner)) setGadgetValue(kGenderSpinner, m_avatar->gender);
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i)
    if (getGadget(uint16_t(kFirstFeatureSpinner + i)))
      setGadgetValue(uint16_t(kFirstFeatureSpinner + i), m_avatar->features[i]);
}

void CAppAvatarEditForm::markAvatarDirty() {
  if (CQVFGadget* g = getGadget(kAvatarGadget)) g->markDirty();
}

// Changes go straight into the avatar, so button 1 has nothing to store and just closes, while
// button 2 must first put the old features back. The random button and the spinners answer not
// handled even after they have acted.
QVStatus CAppAvatarEditForm::onControl(const CQVFControlEvent& event) {
  if (!m_avatar) return QVSTATUS_NOTHANDLED;
  if (event.code == QVFCONTROL_BUTTON) {
    switch (event.id) {
      case 1:
        invalidate();
        close();
        return QVSTATUS_HANDLED;
      case 2:
        // The features come back; a gender chosen meanwhile stays.
        for (int i = 0; i < APP_AVATAR_FEATURES; ++i) m_avatar->features[i] = m_featuresAtOpen[i];
        invalidate();
        close();
        return QVSTATUS_HANDLED;
      // As a button event this redraws only the features; the same id arriving as a spinner event
      // below picks a new gender too.
      case kRandom:
        m_avatar->randomise();
        setSpinners(false);
        markAvatarDirty();
        return QVSTATUS_NOTHANDLED;
      default: return QVSTATUS_NOTHANDLED;
    }
  }
  if (event.code != QVFCONTROL_SPINNER) return QVSTATUS_NOTHANDLED;
  if (event.id == kRandom) {
    m_avatar->setGender(uint8_t(QVRandom(2)));
    m_avatar->randomise();
    setSpinners(true);
  } else if (event.id == kGenderSpinner) {
    m_avatar->setGender(event.spinnerIndex);
  } else if (event.id >= kFirstFeatureSpinner && event.id < kFirstFeatureSpinner + APP_AVATAR_FEATURES) {
    const int i = event.id - kFirstFeatureSpinner;
    // A spinner holds only its feature's choices; anything else is not taken.
    if (event.spinnerIndex < kAppAvatarFeatureRange[i]) m_avatar->features[i] = event.spinnerIndex;
  } else {
    return QVSTATUS_NOTHANDLED;
  }
  markAvatarDirty();
  return QVSTATUS_NOTHANDLED;
}

QVStatus CAppAvatarEditForm::onFormEvent(const CQVFFormEvent& event) {
  CQVFGraphics* g = m_app ? m_app->graphics() : nullptr;
  if (event.type == QVFFORM_ACTIVATED) {
    if (m_avatar) setGadgetText(kNameLabel, m_avatar->name);
    if (g) {
      const QVStatus r = g->loadBlobSet(kSpriteSet, 0, 0);
      // Returns before the count goes up, so a failed load is not given back at closing.
      if (r < 0) return QVF_REPORT(kSource, r);
      ++m_setLoaded;
    }
  } else if (event.type == QVFFORM_CLOSING) {
    // Every load of the set is counted: each is given back.
    for (; g && m_setLoaded; --m_setLoaded) g->unloadBlobSet(kSpriteSet);
  }
  return QVSTATUS_HANDLED;
}

// Failure to create or open the form is ignored, and the editor closes all the same.
void CAppAvatarEditForm::openChoiceOfGame() {
  auto* choice = new (std::nothrow) CAppFullScreenAlertForm();
  if (choice && m_forms) (void)m_forms->openForm(kChoiceForm, choice, 0);
}

QVStatus CAppAvatarEditForm::onMenu(const CQVFMenuEvent& event) {
  if (event.code != QVFMENU_CHOSEN) return QVSTATUS_NOTHANDLED;
  if (event.itemId == kMenuStep) {
    // A soft key steps the focused spinner as its Right key would.
    if (CQVFGadget* focused = gadgets() ? gadgets()->focusedGadget() : nullptr)
      (void)focused->handleKey(kKeyRight, 1);
    return QVSTATUS_HANDLED;
  }
  if (event.itemId != kMenuDone) return QVSTATUS_NOTHANDLED;
  if (m_forms && !m_forms->findForm(kChoiceFormOpen) && m_userForm && m_userForm->firstPlayFlag()) {
    // Cleared before the form opens, so finishing the editor again does not bring it up a second
    // time.
    m_userForm->setFirstPlayFlag(0);
    openChoiceOfGame();
  }
  invalidate();
  close();
  return QVSTATUS_HANDLED;
}

QVStatus CAppAvatarEditForm::onTick() {
  if (isActive() && m_avatar) {
    // Marked on both sides of the step, so the gadget is flagged for the picture it leaves as well
    // as for the one it takes on.
    markAvatarDirty();
    (void)m_avatar->update();
    markAvatarDirty();
  }
  return QVSTATUS_NOTHANDLED;
}

QVStatus CAppAvatarEditForm::onDrawBackground() {
  CQVFGraphics* g = m_app ? m_app->graphics() : nullptr;
  if (!g) return QVSTATUS_HANDLED;
  const QVRect& client = clientRect();
  // With a client x of 100 and layout values 0 and 11 of 160 and 60, the background starts at 100
  // - 80 + 60 = 80. Layout value 11 also positions the avatar gadget in open, so changing it moves
  // both.
  const int16_t x = int16_t(client.x - QVFLayout(0) / 2 + QVFLayout(11));
  const int16_t y = int16_t(QVFLayout(10) + client.y);
  g->drawBlob(kBackgroundTop, x, y, 0, 255);
  g->drawBlob(kBackgroundBottom, x, int16_t(y + QVFLayout(1)), 0, 255);
  return QVSTATUS_HANDLED;
}
