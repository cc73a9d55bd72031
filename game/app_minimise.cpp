// CAppMinimise: the close button's place and look (see app_minimise.h).
#include "game/app_minimise.h"

#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"

// Sizes the button by its up picture, sets it against the top-right corner and picks the picture
// by the pressed flag; without a graphics service its size is 0 and draw does nothing.
CAppMinimise::CAppMinimise(CQVFObject* parent) : CQVFMinimise(parent) {
  const int16_t w = m_graphics ? int16_t(m_graphics->blobWidth(kUpImage)) : 0;
  const int16_t h = m_graphics ? int16_t(m_graphics->blobHeight(kUpImage)) : 0;
  const int16_t screenW = m_graphics ? int16_t(m_graphics->screenWidth()) : 0;
  const int16_t inset = QVFLayout(243);
  setRect(int16_t(screenW - inset - w), inset, w, h);
}

void CAppMinimise::draw() {
  if (!m_graphics) return;
  m_graphics->drawBlob(m_pressed ? kPressedImage : kUpImage, m_rect.x, m_rect.y, 0, 255);
}
