// The prize wheel's renderers and the wedge table of the game's five wheels.
//
// A wheel is not drawn from a picture of a wheel: its 24 wedges are upright strips standing
// side by side in an off-screen plane (the texture), and every frame the visible band of the
// wheel is painted pixel by pixel through a polar lookup table that gives each screen pixel a
// texture column (its angle) and a texture row (its distance inward from the rim). Turning the
// wheel only shifts the texture's columns. Texture coordinates u (across) and v (down from the
// rim) are kept in 1/16 pixel.
//
// CAppBigWheel is the main wheel, whose top part fills the band; CAppSmallWheel is a small
// colour-only wheel. The application makes one of each at start-up (with itself as parent)
// and keeps them; the wheel gadgets borrow them (AppFindBigWheel, AppFindSmallWheel).
#pragma once

#include <cstdint>
#include <memory>

#include "base/qv_types.h"
#include "qvf/qvf_object.h"

class CQVFGraphics;
class CAppWheel;

// The live big (or small) renderer whose parent is the application, or null.
CAppWheel* AppFindWheel(const CQVFObject* application, bool big);

// Wedge values with a meaning of their own; any other value is an amount.
enum : uint32_t {
  APP_WEDGE_LOSE_TURN = 0,
  APP_WEDGE_WILD_CARD = 1,
  APP_WEDGE_JACKPOT = 2,
  APP_WEDGE_MYSTERY = 3,
  APP_WEDGE_FREE_SPIN = 4,
  APP_WEDGE_BANKRUPT = 65535,
};

constexpr int APP_WHEEL_COUNT = 5;
constexpr int APP_WHEEL_WEDGES = 24;
// The special values 1 to 5 each have a present flag (no wheel holds 5).
constexpr int APP_WHEEL_SPECIALS = 5;

// One wedge: its value, its colour (red, green, and blue in `third`), and the blob id of its
// picture strip. For a special wedge (value 1 to 4) `third` is the blob id of the picture of
// the plain wedge beneath it instead of a blue component.
struct AppWheelWedge {
  uint32_t value;
  uint16_t red;
  uint16_t green;
  uint16_t third;
  uint16_t label;
};

// The five wheels, wheel-major: wheel 0 the plain wheel (toss-ups, and the small wheel's
// colours), 1 to 3 the regular, jackpot and mystery rounds' wheels, 4 the bonus wheel.
extern const AppWheelWedge g_wheelWedges[APP_WHEEL_COUNT * APP_WHEEL_WEDGES];
inline const AppWheelWedge& AppWheelWedgeAt(int wheel, int wedge) {
  return g_wheelWedges[wheel * APP_WHEEL_WEDGES + wedge];
}

// Table planes of the two textures.
constexpr uint16_t APP_BIG_WHEEL_PLANE = 2;
constexpr uint16_t APP_SMALL_WHEEL_PLANE = 3;

// One entry of the lookup table: texture column and row, both in 1/16 pixel.
struct AppWheelLookup {
  int32_t u;
  int32_t v;
};

// How the renderers paint: through the lookup table as it stands (plain), through the compact
// copy of it with the pixels of each row sorted into rim and inside runs (compact, one pixel at
// a time), or the compact way eight pixels at a time where the processor has the vector
// instructions for it (best, the default). All three give the same picture.
enum class AppWheelPaintPath : uint8_t { Plain, Compact, Best };
// Chooses the paint path of every renderer; returns the one chosen before.
AppWheelPaintPath AppWheelSetPaintPath(AppWheelPaintPath path);

class CAppWheel : public CQVFObject {
 public:
  // The band covers band.x .. band.x + band.w (the width rounded down to an even number) and
  // band.h rows from band.y; the wheel's centre is at the band's middle column and centreY.
  CAppWheel(CQVFObject* parent, const QVRect& band, int16_t centreY);
  ~CAppWheel() override;

  // Computes the next row of the lookup table, or every remaining row when `all` is non-zero;
  // nothing once every row exists.
  virtual void buildLookupRows(uint8_t all) = 0;
  // Builds the texture for a wheel (0 to 4; others are refused with -50). The base has none.
  [[nodiscard]] virtual QVStatus buildWheelTexture(uint16_t planeId, uint16_t wheel);
  // Paints the wheel turned by `rotation` (256 a turn) into the drawing plane: the renderer's
  // rows from rect's top, min(rect.w, the renderer's width) columns from rect's left, clipped
  // to the drawing plane. -1 when the texture plane or the drawing plane is missing.
  [[nodiscard]] virtual QVStatus render(uint16_t planeId, const QVRect& rect, uint8_t rotation) = 0;
  // Paints the plain picture beneath a special wedge over it in the texture; nothing in the
  // base.
  virtual void restoreWedge(uint16_t wedge);
  // The value of the wedge under the pointer at a rotation; 0 in the base.
  virtual uint32_t valueAt(uint8_t rotation, uint8_t deflected);

  // The present flag of a special value 1 to 5 (0 for any other value).
  uint8_t specialPresent(uint32_t value) const;
  void setSpecialPresent(uint32_t value, uint8_t present);
  int16_t wheelIndex() const { return m_wheelIndex; }
  int32_t stripWidth16() const { return m_stripWidth16; }
  int32_t stripHeight16() const { return m_stripHeight16; }
  int16_t bandY() const { return m_bandY; }
  int16_t width() const { return m_width; }
  int16_t height() const { return m_height; }
  int16_t centreY() const { return m_centreY; }
  uint16_t lookupRows() const { return m_nextRow; }
  bool lookupComplete() const { return m_nextRow >= uint16_t(m_height > 0 ? m_height : 0); }
  // False when the table could not be allocated; such a renderer draws nothing.
  bool hasTable() const { return m_table != nullptr; }
  const AppWheelLookup* lookup() const { return m_table.get(); }

  // The texture's height in rows: the deepest row a pixel of the band reaches, plus one.
  int16_t textureHeight() const;

 protected:
  // One row of the table with the wheel's radius in 1/16 pixel.
  void buildRow(int32_t radius16);
  void buildRows(uint8_t all, int32_t radius16);
  // The shared per-pixel loop of both renderers.
  [[nodiscard]] QVStatus paint(uint16_t planeId, const QVRect& rect, uint8_t rotation) const;
  // The compact copy of a built row and its runs (see m_compact).
  void buildCompactRow(int32_t r);
  // Flushes, deletes and re-creates the texture plane (W/16 x textureHeight, no mask) and
  // makes it the drawing target, wholly dirty.
  [[nodiscard]] QVStatus beginTexture(CQVFGraphics* g, uint16_t planeId);
  void endTexture(CQVFGraphics* g);
  // The application's graphics service, looked up each time (it outlives no restart).
  CQVFGraphics* graphicsService() const;

  uint16_t m_nextRow = 0;
  std::unique_ptr<AppWheelLookup[]> m_table;
  // Per built row, the first column on the wheel and the one past the last (the others lie
  // outside its rim and are never painted): two entries a row.
  std::unique_ptr<int16_t[]> m_spans;
  // A compact copy of the table for painting: per pixel of a row's span u in the low 16 bits
  // and v in the high 16, 4 bytes instead of 8. Per built row, in m_runs (three entries), the
  // start and end of the run of pixels inside the rim (v >= 0) and the deepest texture row
  // that run reads; the span's pixels before and after it lie on the rim's ring. A row whose
  // values do not fit, or do not fall into that order, has a start of -1 and is painted the
  // plain way. Both null when they could not be allocated (no compact painting).
  std::unique_ptr<uint32_t[]> m_compact;
  std::unique_ptr<int16_t[]> m_runs;
  int16_t m_bandY = 0;
  int16_t m_width = 0;
  int16_t m_height = 0;
  int16_t m_centreY = 0;
  int16_t m_wheelIndex = 0;
  uint8_t m_specialPresent[APP_WHEEL_SPECIALS] = {1, 1, 1, 1, 1};
  int32_t m_stripWidth16 = 0;
  int32_t m_stripHeight16 = 0;

 private:
  friend CAppWheel* AppFindWheel(const CQVFObject* application, bool big);
  bool m_big = false;
  CAppWheel* m_nextLive = nullptr;  // the live renderers, so gadgets find their application's

 protected:
  void setBig(bool big) { m_big = big; }
};

class CAppBigWheel : public CAppWheel {
 public:
  // stripHeight and stripWidth are layout entries 145 and 144 (pixels): the texture is
  // stripWidth x 16 wide and stripHeight x 16 high in 1/16 pixel, and the wheel's radius is
  // the texture's height.
  CAppBigWheel(CQVFObject* parent, const QVRect& band, int16_t stripHeight, int16_t stripWidth,
               int16_t centreY);

  void buildLookupRows(uint8_t all) override;
  // Texture in plane 2 (the argument is not used): the 24 pictures (the bonus wheel's over its
  // colours), then the present flags of the wheel's specials.
  [[nodiscard]] QVStatus buildWheelTexture(uint16_t planeId, uint16_t wheel) override;
  [[nodiscard]] QVStatus render(uint16_t planeId, const QVRect& rect, uint8_t rotation) override;
  // Only over a wedge that holds a special (1 to 4) on the current wheel.
  void restoreWedge(uint16_t wedge) override;
  // Wedge i under the pointer (the next one when the flapper is deflected near the wedge's
  // end); a taken special reads as the plain wedge beneath, a taken mystery as 1000.
  uint32_t valueAt(uint8_t rotation, uint8_t deflected) override;
};

class CAppSmallWheel : public CAppWheel {
 public:
  // stripHeight and radius in pixels (layout entries 109 / 2 and 109 / 10); `unused` is not
  // kept. The texture is as wide as the rim's length.
  CAppSmallWheel(CQVFObject* parent, const QVRect& band, int16_t stripHeight, int16_t radius, int16_t unused,
                 int16_t centreY);

  void buildLookupRows(uint8_t all) override;
  // Texture in plane 3: wheel 0's colours whatever the wheel, the 24 wedges spread evenly
  // over the texture's width, and a green hub from layout entry 110 down.
  [[nodiscard]] QVStatus buildWheelTexture(uint16_t planeId, uint16_t wheel) override;
  [[nodiscard]] QVStatus render(uint16_t planeId, const QVRect& rect, uint8_t rotation) override;
  int32_t radius16() const { return m_radius16; }

 private:
  int32_t m_radius16 = 0;
};

// The live renderers whose parent is the application, or null.
CAppBigWheel* AppFindBigWheel(const CQVFObject* application);
CAppSmallWheel* AppFindSmallWheel(const CQVFObject* application);
