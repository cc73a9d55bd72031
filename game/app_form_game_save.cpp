// CAppGameForm's saved game block. Placeholder bodies until the saved game is written.
#include "game/app_form_game.h"

QVStatus CAppGameForm::serialise(QVStream*) { return QVSTATUS_OK; }
QVStatus CAppGameForm::serialiseTail(QVStream*) { return QVSTATUS_OK; }
