// CAppGameForm's rules: spinning, calling letters, buying vowels, solving, passing the turn and
// scoring.
#include "game/app_form_game.h"

void CAppGameForm::spinWheel() {}
void CAppGameForm::spinSmallWheel() {}
void CAppGameForm::onWheelStopped() {}
void CAppGameForm::onLetterChosen(uint16_t) {}
void CAppGameForm::buyVowel() {}
void CAppGameForm::updateLettersLeft() {}
void CAppGameForm::startSolve() {}
void CAppGameForm::failSolve() {}
void CAppGameForm::puzzleSolved() {}
void CAppGameForm::passTurn(uint8_t) {}
void CAppGameForm::answerSolveNow(uint8_t) {}
void CAppGameForm::answerMystery(uint8_t) {}
void CAppGameForm::answerWildCard(uint8_t) {}
void CAppGameForm::answerFreeSpin(uint8_t) {}
void CAppGameForm::updateTossUpPrize() {}
int16_t CAppGameForm::tossUpPrize(uint16_t, uint32_t) { return 0; }
int16_t CAppGameForm::addToPot(int16_t, uint32_t) { return 0; }
void CAppGameForm::showMarqueeMessage(const WCHAR*, uint32_t) {}
void CAppGameForm::showCategory(uint8_t) {}
void CAppGameForm::composeNameMessage(uint8_t, uint16_t, WCHAR*, uint32_t, uint32_t, uint32_t) const {}
void CAppGameForm::composeLetterMessage(uint16_t, uint8_t, uint16_t, WCHAR*, uint32_t) const {}
void CAppGameForm::playSound(uint16_t) {}
void CAppGameForm::appendLetterCalled(uint16_t) {}
bool CAppGameForm::isVowel(uint16_t) { return false; }