// CAppGameForm: opening and closing, the round schedule, the end of a game, the turn state
// machine and its input hooks.
#include "game/app_form_game.h"

CAppGameForm::CAppGameForm() { setName("frmgame"); }

CAppGameForm::~CAppGameForm() {}

QVStatus CAppGameForm::open(uint16_t, uint32_t) { return QVSTATUS_OK; }
QVStatus CAppGameForm::onControl(const CQVFControlEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CAppGameForm::onKey(const CQVFKeyEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CAppGameForm::onPen(const CQVFPenEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CAppGameForm::onMenu(const CQVFMenuEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CAppGameForm::onTick() { return QVSTATUS_NOTHANDLED; }
QVStatus CAppGameForm::onFormEvent(const CQVFFormEvent&) { return QVSTATUS_NOTHANDLED; }
void CAppGameForm::loadResources() {}
void CAppGameForm::loadAvatarResources() {}
void CAppGameForm::makeAvatarsDistinct() {}
void CAppGameForm::chooseAvatarSets(uint8_t) {}
void CAppGameForm::startRound() {}
void CAppGameForm::gameOver(uint32_t) {}
void CAppGameForm::startTurn() {}
void CAppGameForm::showKeyboard() {}
void CAppGameForm::startPowerMeter() {}
void CAppGameForm::startWindUp() {}
void CAppGameForm::startSpin() {}
void CAppGameForm::skipBanner() {}
void CAppGameForm::endRound() {}
void CAppGameForm::startHostWalkOn() {}
void CAppGameForm::startHostWalkOff() {}
void CAppGameForm::animateHost() {}
QVStatus CAppGameForm::trySkip() { return QVSTATUS_NOTHANDLED; }
void CAppGameForm::resumeFromPause() {}
void CAppGameForm::showMessageBox(uint16_t, uint16_t, const WCHAR*) {}
void CAppGameForm::reopenPendingBox() {}
void CAppGameForm::closeFormsAbove() {}
