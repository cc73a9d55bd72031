// CQVFLoadScreen: stepping past the count stays at the count and still redraws.
#include "qvf/qvf_load_screen.h"

void CQVFLoadScreen::step() {
  if (m_currentStep < m_stepCount) ++m_currentStep;
  draw();
}
