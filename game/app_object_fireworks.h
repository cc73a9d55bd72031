// Fireworks over the game screen: rockets (shells) climb from where they are launched
// trailing white sparks, slow under gravity and burst at the top of their flight into 50 to
// 99 coloured sparks that fall, drift, fade and die. CAppObjectFireworks owns the shells and
// one particle system, CAppObjectSparks, with a fixed pool of 1000 sparks. The sparks are not
// drawn through the graphics pipe: each frame they are blended additively, straight into the
// drawing plane, through a queue of up to 10000 pixels, after the caller has flushed the pipe.
//
// Positions and velocities are in layout units (the application's scalers turn them into
// pixels); y grows downward.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/qv_types.h"
#include "qvf/qvf_object.h"

class CQVFApplication;
class CAppObjectFireworks;

enum : uint16_t {
  APP_KIND_FIREWORKS = 0x1002,
  APP_KIND_FIREWORK = 0x1003,
  APP_KIND_SPARKS = 0x1004,
};

// A rocket's motion; the fireworks object is its parent.
class CAppObjectFirework : public CQVFObject {
 public:
  explicit CAppObjectFirework(CQVFObject* parent);

  // x -= vx, y -= vy; vx moves 2 toward 1 (+2 below 1, else -2); vy -= 16. Answers 1.
  virtual int update();

  int32_t x = 0, y = 0, vx = 0, vy = 0;

 protected:
  CQVFApplication* m_application = nullptr;
  CAppObjectFireworks* m_fireworks = nullptr;
};

class CAppObjectFireworkShell : public CAppObjectFirework {
 public:
  // At (x, y): a horizontal speed toward the screen's middle, a climb of 456 to 782 units a
  // frame, one of six colours, 50 to 99 sparks.
  CAppObjectFireworkShell(CQVFObject* parent, int32_t x, int32_t y);

  // While rising: six white trail sparks, 1. Else the burst: 0 (the shell is done).
  int update() override;

  uint16_t colour = 0;
  int16_t sparkCount = 0;
};

struct CAppSpark {
  int32_t x, y, vx, vy;
  int16_t life, fadeStep;
  uint16_t colour;  // RGB565
  uint8_t bigStamp;
};

struct CAppSparkPixel {
  uint16_t x, y, colour;
};

class CAppObjectSparks : public CQVFObject {
 public:
  static constexpr uint16_t kPoolSize = 1000;
  static constexpr uint16_t kQueueSize = 10000;
  // 7 x 7 grids of brightness levels 0..3, row by row, centred on the spark.
  typedef uint8_t Grid[49];
  static const Grid kSmallGrid, kMediumGrid, kLargeGrid;

  explicit CAppObjectSparks(CQVFObject* parent);

  // The application by kind; the pool and the queue emptied; the stamps by the screen mode
  // (74 and above: medium and large; 67 to 73: small and medium; below: one pixel a spark).
  [[nodiscard]] QVStatus init();
  // Takes the next pool slot (the oldest spark when the pool is full: its area is marked).
  void addSpark(int32_t x, int32_t y, int32_t vx, int32_t vy, int16_t life, uint16_t colour, int16_t fadeStep,
                uint8_t bigStamp);
  // Moves, fades and ends the sparks by the frame delta clamped to 1..20; each spark's old
  // and new 8 x 8 areas are marked dirty.
  void update();
  // Stamps every living spark into the queue, then flushes it.
  void draw();
  // Queues the spark's stamp at pixel (px, py); a full queue is flushed first.
  void stamp(int32_t px, int32_t py, uint16_t colour, uint8_t big);
  // Adds every queued pixel to the drawing plane with saturation, clipped to the plane.
  void flush();

  // A colour added to a pixel, each of red, green and blue saturating.
  static uint16_t addSaturated(uint16_t destination, uint16_t colour);
  // The stamps of a screen mode: 1 with the small and big grids, 0 (both null) for one pixel a
  // spark.
  static uint8_t stampsForMode(uint16_t modeCode, const uint8_t** smallGrid, const uint8_t** bigGrid);
  // The colour of brightness level 1..3 of a spark colour (0 for level 0).
  static uint16_t levelColour(uint16_t colour, uint8_t level);

  uint16_t nextSlot() const { return m_nextSlot; }
  const CAppSpark& spark(uint16_t i) const { return m_sparks[i % kPoolSize]; }
  uint16_t liveCount() const;
  uint16_t queueCount() const { return m_queueCount; }
  uint8_t stampsOn() const { return m_stampsOn; }
  const uint8_t* smallStamp() const { return m_smallStamp; }
  const uint8_t* bigStamp() const { return m_bigStamp; }

 private:
  void markSpark(const CAppSpark& s) const;

  CQVFApplication* m_application = nullptr;
  uint16_t m_nextSlot = 0;
  CAppSpark m_sparks[kPoolSize] = {};
  uint16_t m_queueCount = 0;
  CAppSparkPixel m_queue[kQueueSize] = {};
  uint8_t m_stampsOn = 0;
  const uint8_t* m_smallStamp = nullptr;
  const uint8_t* m_bigStamp = nullptr;
};

class CAppObjectFireworks : public CQVFObject {
 public:
  // No parent: the game form makes it its child (setParent) before init.
  CAppObjectFireworks();
  ~CAppObjectFireworks() override;

  [[nodiscard]] QVStatus init();
  // A new shell at (x, y) in units, after the others. -9 on no memory.
  [[nodiscard]] QVStatus launch(int32_t x, int32_t y);
  // The sparks, then every shell; a shell that has burst is removed and deleted.
  void update();
  // The sparks; the caller flushes the graphics pipe first.
  void draw();

  CAppObjectSparks* sparks() { return m_sparks.get(); }
  size_t shellCount() const { return m_shells.size(); }
  CAppObjectFireworkShell* shell(size_t i) const { return i < m_shells.size() ? m_shells[i].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<CAppObjectFireworkShell>> m_shells;  // in launch order
  std::unique_ptr<CAppObjectSparks> m_sparks;
};
