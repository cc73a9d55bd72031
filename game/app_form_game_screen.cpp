// CAppGameForm's drawing: background, overlay, light chase, round banner, host, fireworks and
// avatars. Placeholder bodies until the screen is written.
#include "game/app_form_game.h"

QVStatus CAppGameForm::onDrawBackground() { return QVSTATUS_HANDLED; }
QVStatus CAppGameForm::onDrawOverlay() { return QVSTATUS_HANDLED; }
void CAppGameForm::startLightChase() {
  m_chaseRunning = 1;
  m_chaseImage = 654;
  m_chaseStepTimer = 0;
}
void CAppGameForm::runLightChase() {}
void CAppGameForm::startRoundBanner() {}
void CAppGameForm::animateBanner() {}
void CAppGameForm::drawBanner() {}
void CAppGameForm::drawHost() {}
void CAppGameForm::launchFirework() {}
void CAppGameForm::redrawAvatars() {}
void CAppGameForm::addPlayerAvatar(uint16_t, int16_t, CAppAvatar*) {}
void CAppGameForm::markHostDirty() {}
void CAppGameForm::markPowerDirty() {}
void CAppGameForm::markPrizeDirty() {}
void CAppGameForm::markCountdownDirty() {}
void CAppGameForm::markBannerTextDirty() {}
void CAppGameForm::clearPictureFlags() {
  m_pictureFreeSpin = 0;
  m_pictureWildCard = 0;
  m_pictureMystery = 0;
  m_bestRoundCelebration = 0;
}
