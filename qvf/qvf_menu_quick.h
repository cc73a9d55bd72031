// CQVFMenuQuick: menu kind 0, a left and a right soft key along the bottom (or the top) of the
// screen, each a picture with a label that sends a command to the form or opens a submenu.
// It shows itself when it loads, ignores every later show or hide, and is never modal.
#pragma once

#include <cstdint>
#include <memory>

#include "qvf/qvf_menu.h"

struct CQVFMenuQuickKey {
  uint8_t present = 0;
  uint8_t pressed = 0;
  uint16_t labelId = 0xFFFF;
  uint16_t command = 0xFFFF;
  uint8_t flags = 0;  // bit 1: the command names a submenu
  uint16_t pressedBlob = 0xFFFF;
  uint8_t pressedAlpha = 0;
  uint16_t normalBlob = 0xFFFF;
  uint8_t normalAlpha = 0;
  int16_t x = 0, y = 0;
  int16_t w = 0, h = 0;  // the normal blob's size
  std::unique_ptr<WCHAR[]> label;
};

class CQVFMenuQuick : public CQVFMenu {
 public:
  static constexpr size_t kRecordSize = 26;

  explicit CQVFMenuQuick(CQVFObject* parent) : CQVFMenu(parent) {}
  ~CQVFMenuQuick() override;

  [[nodiscard]] QVStatus load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y,
                              uint8_t placement) override;
  [[nodiscard]] QVStatus create(uint16_t menuId, QVByteReader record) override;
  void setItemFlags(uint16_t, uint16_t) override {}
  void show(bool) override {}
  uint8_t getType() const override { return QVFMENU_QUICK; }
  [[nodiscard]] QVStatus handleKey(uint16_t code, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void draw() override;

  const CQVFMenuQuickKey& key(int k) const { return m_keys[k & 1]; }
  uint8_t placement() const { return m_placement; }
  uint16_t font() const { return m_font; }

 private:
  void activate(int k);
  [[nodiscard]] QVStatus penToKey(int k, uint32_t type, int16_t x, int16_t y);

  uint8_t m_placement = 0;
  uint16_t m_font = 0;
  CQVFMenuQuickKey m_keys[2];
};
