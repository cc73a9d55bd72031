// CAppGadgetBoardButton ("gdtButt3"): a big menu button whose caption is spelt as puzzle-board
// tiles, one white cell per character with the board's letter images (a space leaves its step
// empty), focus shown by an image. The title form and the full-screen alerts use it.
#pragma once

#include <cstdint>

#include "game/app_gadget_mybutton.h"

class CAppGadgetBoardButton : public CAppGameButton {
 public:
  static constexpr const char* kTypeName = "gdtButt3";

  CAppGadgetBoardButton();

  // The tiles of the caption (layout entries 189-192, 172, 173), then the focus image when
  // focused; only where dirty.
  void draw(const QVRect& screen, uint8_t alpha) override;
  // Nothing: the focus image is drawn by draw.
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  // The caption's width in its font, or the images' width, at least the minimum width, plus
  // twice the padding.
  void updateBounds() override;
  // The width the caption's tiles take: the first cell's offset, the cells, and as much again
  // after the last; 0 without a caption. A menu's minimum width is meant to cover its longest
  // caption's tiles.
  int32_t tilesWidth() const;

 protected:
  const char* sourceFile() const override;
};

CQVFObject* AppCreateGadgetBoardButton();
