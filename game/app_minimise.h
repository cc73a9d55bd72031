// CAppMinimise: the game's close button in the top-right corner, inset by layout entry 243 from
// the top and the right edge, drawn with its up and pressed pictures. The framework's button
// base gives it its pen rules.
#pragma once

#include "qvf/qvf_ui.h"

class CAppMinimise : public CQVFMinimise {
 public:
  static constexpr uint16_t kUpImage = 508, kPressedImage = 509;

  // The parent is the application; the pictures' sprite set must be loaded for the button to
  // take their size (else it is empty, at the corner).
  explicit CAppMinimise(CQVFObject* parent);

  void draw() override;
};
