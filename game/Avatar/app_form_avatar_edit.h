// CAppAvatarEditForm (form 2001): the avatar editor. The user picks the gender (spinner 2099)
// and the six features (spinners 2101-2106) or draws them at random (2161, a button), and
// keeps the result (button 1) or cancels (button 2: the features as they were at open come
// back, the gender chosen meanwhile stays). The avatar being edited is the one handed to
// setAvatar before the open, else the one the open parameter names (0 the user's own, 1 to 4
// contestant place 0 to 3), so a restored editor finds its avatar again. The form shows it in gadget 2170,
// which it adds itself, and its display name in label 2162. While it is active it loads sprite set 122, which
// holds every layer the editor can show. Menu item 1001 steps the focused spinner; 1010 ends the editor, and
// during the first play leads on to the choice of game (form 1260).
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CAppAvatar;
class CAppGadgetAvatar;
class CAppUserForm;
class CQVFApplication;
class CQVFFormHandler;

class CAppAvatarEditForm : public CQVFForm {
 public:
  static constexpr uint16_t kFormId = 2001;
  static constexpr uint16_t kGenderSpinner = 2099;
  static constexpr uint16_t kFirstFeatureSpinner = 2101;  // 2101..2106: features 1..6
  static constexpr uint16_t kRandom = 2161;
  static constexpr uint16_t kNameLabel = 2162;
  static constexpr uint16_t kAvatarGadget = 2170;
  static constexpr uint16_t kSpriteSet = 122;

  CAppAvatarEditForm();
  ~CAppAvatarEditForm() override;

  // The application, the form handler and the user form (any missing: -50); the avatar (see
  // above; a parameter past 4: -50) marked edited and stopped; the form's own open;
  // the avatar gadget added; the spinners set; the title in upper case; the form moved so that
  // its bottom stands layout entry 181 above entry 239.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Activated (2): the name label and sprite set 122 loaded; closing (1): the set unloaded.
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;
  // While active: the avatar's frame, its gadget redrawn; 2.
  [[nodiscard]] QVStatus onTick() override;
  // The editor's background pictures 3308 and 3309; 1.
  [[nodiscard]] QVStatus onDrawBackground() override;

  void setAvatar(CAppAvatar* avatar) { m_avatar = avatar; }
  CAppAvatar* avatar() const { return m_avatar; }
  const uint8_t* featuresAtOpen() const { return m_featuresAtOpen; }

 protected:
  // Opens the choice of game (form 1260) over the forms.
  virtual void openChoiceOfGame();

 private:
  // The spinners' items: the two looks, and each feature's choices by name and number.
  void fillSpinners();
  void setSpinners(bool gender);
  void markAvatarDirty();

  CAppUserForm* m_userForm = nullptr;
  CQVFApplication* m_app = nullptr;
  CQVFFormHandler* m_forms = nullptr;
  CAppAvatar* m_avatar = nullptr;
  uint8_t m_featuresAtOpen[6] = {};
  uint8_t m_setLoaded = 0;
};

// Creates an avatar editor with no parent.
CQVFObject* AppCreateAvatarEditForm();
// Opens the avatar editor (form 2001) on the user's own avatar over the forms; the handler's
// answer (-9 without memory).
[[nodiscard]] QVStatus AppOpenAvatarEditor(CQVFFormHandler* forms);
