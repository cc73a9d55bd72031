// CAppFontManager: the font metrics of the layout table (see app_font_manager.h).
#include "game/app_font_manager.h"

#include "qvf/qvf_layout.h"

// Answers the font metrics from layout entries through QVFLayout, so they follow the layout table;
// the font argument is ignored and each font gets the same values.
uint16_t CAppFontManager::fontMetric7(uint16_t) { return uint16_t(QVFLayout(249)); }
uint16_t CAppFontManager::fontMetric8(uint16_t) { return uint16_t(QVFLayout(248)); }
uint16_t CAppFontManager::fontHeight(uint16_t) { return uint16_t(QVFLayout(252)); }
uint16_t CAppFontManager::charSpacing(uint16_t) { return uint16_t(QVFLayout(251)); }
uint16_t CAppFontManager::spaceWidth(uint16_t) { return uint16_t(QVFLayout(250)); }
