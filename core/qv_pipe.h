// The graphics pipe: a buffer of queued drawing operations (blobs, fills, gradients, rotated
// planes, plane parts) that runs them in queued order into the drawing plane at flush, or
// earlier when it runs out of room, so drawing order is always queuing order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_plane.h"

struct QVBlob;

enum : uint16_t {
  QVPIPE_BLOB = 1,
  QVPIPE_FILL = 2,
  QVPIPE_ROTATED = 3,
  QVPIPE_PLANE = 4,
  QVPIPE_GRADIENT = 5,
};

// Every record starts with this header; the next record starts size bytes further on.
struct QVPipeOperation {
  uint16_t type;
  uint16_t zero;
  uint32_t size;
};

// Record sizes on this machine: pointer fields are pointer-sized, so the blob, rotated and
// plane records are wider than their 32-bit forms.
constexpr uint32_t QVPIPE_BLOB_SIZE = 24;
constexpr uint32_t QVPIPE_FILL_SIZE = 24;
constexpr uint32_t QVPIPE_ROTATED_SIZE = 32;
constexpr uint32_t QVPIPE_PLANE_SIZE = 32;
constexpr uint32_t QVPIPE_GRADIENT_SIZE = 28;

class QVGraphicsPipe {
 public:
  explicit QVGraphicsPipe(uint32_t size);
  ~QVGraphicsPipe();
  QVGraphicsPipe(const QVGraphicsPipe&) = delete;
  QVGraphicsPipe& operator=(const QVGraphicsPipe&) = delete;

  void reset();
  // n bytes at the write position, or null; runs the queue first when full and auto-run is on.
  uint8_t* reserve(uint32_t n);
  void execute();

  [[nodiscard]] QVStatus addBlob(uint16_t blobRef, int16_t x, int16_t y, uint16_t flags, uint16_t alpha);
  [[nodiscard]] QVStatus addBlobPtr(const QVBlob* blob, int16_t x, int16_t y, uint16_t flags, uint16_t alpha);
  [[nodiscard]] QVStatus addFillRectangle(uint16_t colour, int16_t x, int16_t y, int16_t width,
                                          int16_t height, uint16_t flags, uint16_t alpha);
  [[nodiscard]] QVStatus addFillRectangleRect(uint16_t colour, const QVRect* rect, uint16_t flags,
                                              uint16_t alpha);
  [[nodiscard]] QVStatus addGradientFill(uint16_t topColour, uint16_t bottomColour, int16_t x, int16_t y,
                                         int16_t width, int16_t height, uint16_t flags, uint16_t alpha);
  [[nodiscard]] QVStatus addGradientFillRect(uint16_t topColour, uint16_t bottomColour, const QVRect* rect,
                                             uint16_t flags, uint16_t alpha);
  [[nodiscard]] QVStatus addRotatedPlane(uint16_t planeId, int16_t x, int16_t y, uint16_t flags,
                                         uint16_t alpha, int16_t angle);
  [[nodiscard]] QVStatus addPlane(uint16_t planeId, int16_t srcX, int16_t srcY, int16_t dstX, int16_t dstY,
                                  int16_t width, int16_t height, uint32_t extra);
  [[nodiscard]] QVStatus addPlaneRect(uint16_t planeId, const QVRect* srcRect, int16_t dstX, int16_t dstY,
                                      uint32_t extra);

  uint8_t* start() const { return m_start; }
  uint8_t* writePosition() const { return m_write; }
  uint32_t capacity() const { return m_capacity; }
  uint32_t bytesLeft() const { return m_left; }
  uint8_t autoRun() const { return m_autoRun; }
  void setAutoRun(uint8_t on) { m_autoRun = on; }

 private:
  uint8_t* m_start;
  uint8_t* m_write;
  uint32_t m_capacity;
  uint32_t m_left;
  uint8_t m_autoRun;
};
