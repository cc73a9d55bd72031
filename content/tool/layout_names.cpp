// The one table of layout-entry names (see layout_names.h). Entries gain names as the forms
// that use them are authored; an entry without a name is written as its number.
#include "content/tool/layout_names.h"

#include <iterator>

namespace vzpack {

namespace {

struct NamedEntry {
  uint8_t entry;
  const char* name;
};

// Entry 235 is 0 in every table, the value of a size or offset that is nothing.
constexpr NamedEntry kNames[] = {
    // The board and its tiles.
    {170, "tileRowStep"},
    {171, "tileColumnStep"},
    {172, "tileHeight"},
    {173, "tileWidth"},
    {174, "tileOriginX"},
    {175, "tileOriginY"},

    // The wheels.
    {109, "smallWheelSize"},
    {110, "smallWheelHubRow"},
    {111, "smallWheelCentreY"},
    {112, "bonusPointerY"},
    {113, "bonusPointerX"},
    {115, "flapperThresholdLow"},
    {116, "flapperNearEdge"},
    {117, "flapperThresholdMid"},
    {118, "flapperThresholdHigh"},
    {119, "wheelFlapperSlot0Y"},
    {120, "wheelFlapperSlot0X"},
    {121, "wheelFlapperSlot1Y"},
    {122, "wheelFlapperSlot1X"},
    {123, "wheelFlapperSlot2Y"},
    {124, "wheelFlapperSlot2X"},
    {125, "wheelFlapperSlot3Y"},
    {126, "wheelFlapperSlot3X"},
    {127, "wheelFlapperSlot4Y"},
    {128, "wheelFlapperSlot4X"},
    {129, "wheelPointerSlot0Y"},
    {130, "wheelPointerSlot0X"},
    {131, "wheelPointerSlot1Y"},
    {132, "wheelPointerSlot1X"},
    {133, "wheelPointerSlot2Y"},
    {134, "wheelPointerSlot2X"},
    {135, "wheelPointerSlot3Y"},
    {136, "wheelPointerSlot3X"},
    {137, "wheelPointerSlot4Y"},
    {138, "wheelPointerSlot4X"},
    {139, "smallWheelPointerY"},
    {140, "smallWheelPointerX"},
    {143, "wheelRimDepth"},
    {144, "wheelStripWidth"},
    {145, "wheelStripHeight"},

    // The game's buttons, the marquee and the fireworks (the board button's cells are the lit
    // tile's size, entries 172 and 173, named with the tiles).
    {176, "imageButtonWidth"},
    {189, "boardButtonCellStep"},
    {190, "boardButtonLetterY"},
    {191, "boardButtonCellTop"},
    {192, "boardButtonCellLeft"},

    // The contestants, the letter keyboard, the load screen and the close button.
    {16, "tokenColumnSeat2"},
    {17, "tokenColumnSeat1"},
    {18, "tokenColumnSeat0"},
    {19, "freeSpinTokenY"},
    {20, "wildCardTokenY"},
    {21, "bubbleLetterInset"},
    {22, "bubbleLetterY"},
    {23, "bubbleSeat2Y"},
    {24, "bubbleSeat2X"},
    {25, "bubbleSeat1Y"},
    {26, "bubbleSeat1X"},
    {27, "bubbleSeat0Y"},
    {28, "bubbleSeat0X"},
    {114, "winnerPanelY"},
    {154, "turnsLeftWidth"},
    {155, "turnsLeftY"},
    {156, "turnsLeftX"},
    {157, "panelMoneyWidth"},
    {158, "panelMoneyX"},
    {159, "panelMoneyY"},
    {160, "panelFirstX"},
    {161, "panelY"},
    {162, "panelHeight"},
    {163, "panelWidth"},
    {164, "keyRowStep"},
    {165, "keyColumnStep"},
    {166, "keyFirstY"},
    {167, "keyFirstX"},
    {213, "loadDecorationBY"},
    {214, "loadDecorationBX"},
    {215, "loadDecorationAY"},
    {216, "loadDecorationAX"},
    {217, "loadFrameHalfWidth"},
    {219, "loadFrameY"},
    {220, "loadBarY"},
    {243, "closeButtonInset"},

    // The avatars: their size, their seats on the game screen, the editor's avatar and its
    // background pictures.
    {0, "editorBackgroundWidth"},
    {1, "editorBackgroundSplit"},
    {3, "avatarSeatY"},
    {4, "avatarSeatInset"},
    {6, "editorAvatarGap"},
    {10, "editorBackgroundY"},
    {11, "editorAvatarX"},
    {14, "avatarHeight"},
    {15, "avatarWidth"},
    {233, "editorAvatarY"},

    // The application, the user form, the alerts and the title.
    {181, "dialogBottomMargin"},
    {193, "menuButtonMinWidth"},
    {194, "menuButtonX"},
    {195, "menuButtonStep"},
    {196, "menuFirstButtonY"},
    {206, "dialogTextWidth"},
    {207, "dialogButtonMinWidth"},
    {210, "dialogPadding"},
    {212, "dialogWidth"},
    {142, "userListHeight"},
    {239, "dialogDesignHeight"},

    // The game form: its marquee, action buttons and wheel panel, the host's walk.
    {106, "hostWalkStep"},
    {108, "hostStartY"},
    {150, "marqueeHeight"},
    {151, "marqueeY"},
    {153, "marqueeWidth"},
    {236, "marqueeX"},
    {168, "wheelPanelHeight"},
    {169, "wheelPanelY"},
    {177, "actionButtonsY"},

    // The game form's screen, the message box, the game-over and loading forms (the banner's
    // targets relative to bannerX and bannerY, the last tile's pair first).
    {29, "bannerTile23Y"},
    {30, "bannerTile23X"},
    {31, "bannerTile22Y"},
    {32, "bannerTile22X"},
    {33, "bannerTile21Y"},
    {34, "bannerTile21X"},
    {35, "bannerTile20Y"},
    {36, "bannerTile20X"},
    {37, "bannerTile19Y"},
    {38, "bannerTile19X"},
    {39, "bannerTile18Y"},
    {40, "bannerTile18X"},
    {41, "bannerTile17Y"},
    {42, "bannerTile17X"},
    {43, "bannerTile16Y"},
    {44, "bannerTile16X"},
    {45, "bannerTile15Y"},
    {46, "bannerTile15X"},
    {47, "bannerTile14Y"},
    {48, "bannerTile14X"},
    {49, "bannerTile13Y"},
    {50, "bannerTile13X"},
    {51, "bannerTile12Y"},
    {52, "bannerTile12X"},
    {53, "bannerTile11Y"},
    {54, "bannerTile11X"},
    {55, "bannerTile10Y"},
    {56, "bannerTile10X"},
    {57, "bannerTile9Y"},
    {58, "bannerTile9X"},
    {59, "bannerTile8Y"},
    {60, "bannerTile8X"},
    {61, "bannerTile7Y"},
    {62, "bannerTile7X"},
    {63, "bannerTile6Y"},
    {64, "bannerTile6X"},
    {65, "bannerTile5Y"},
    {66, "bannerTile5X"},
    {67, "bannerTile4Y"},
    {68, "bannerTile4X"},
    {69, "bannerTile3Y"},
    {70, "bannerTile3X"},
    {71, "bannerTile2Y"},
    {72, "bannerTile2X"},
    {73, "bannerTile1Y"},
    {74, "bannerTile1X"},
    {75, "bannerTile0Y"},
    {76, "bannerTile0X"},
    {77, "bannerTextHeight"},
    {78, "bannerLine2Y"},
    {79, "bannerLine1Y"},
    {80, "bannerY"},
    {81, "bannerX"},
    {82, "bannerTextWidth"},
    {83, "lightChaseY"},
    {84, "lightChaseX"},
    {85, "prizeBoxWidth"},
    {86, "prizeBoxY"},
    {87, "prizeBoxX"},
    {88, "messageBoxTop"},
    {91, "hostCardQuarterStep"},
    {107, "hostCardAmountY"},
    {146, "powerBarWidth"},
    {147, "powerBarHeight"},
    {148, "powerBarY"},
    {149, "powerBarX"},
    {183, "loadingBarY"},
    {184, "loadingBoxHeight"},
    {185, "loadingBoxWidth"},
    {186, "loadingBoxY"},
    {187, "loadingBoxX"},

    // The art's own placements.
    {197, "logoStripHeight"},
    {198, "logoStripSpacing"},
    {199, "logoStripY"},
    {200, "logoStripX"},
    {218, "logoHeight"},

    // Fixed in every table.
    {235, "zero"},
    {248, "fontMetric8"},
    {249, "fontMetric7"},
    {250, "fontSpaceWidth"},
    {251, "fontCharSpacing"},
    {252, "fontLineHeight"},
    {253, "screenHalfWidth"},
    {254, "screenHeight"},
    {255, "screenWidth"},
};

// Each entry has one name: a second name for the same entry would never be written back.
constexpr bool EachEntryNamedOnce() {
  for (size_t i = 0; i < std::size(kNames); ++i)
    for (size_t j = i + 1; j < std::size(kNames); ++j)
      if (kNames[i].entry == kNames[j].entry) return false;
  return true;
}
static_assert(EachEntryNamedOnce(), "a layout entry is named twice");

}  // namespace

bool LayoutEntryByName(const std::string& name, uint8_t* entry) {
  for (const NamedEntry& n : kNames)
    if (name == n.name) {
      *entry = n.entry;
      return true;
    }
  return false;
}

const char* LayoutEntryName(uint8_t entry) {
  for (const NamedEntry& n : kNames)
    if (n.entry == entry) return n.name;
  return nullptr;
}

}  // namespace vzpack
