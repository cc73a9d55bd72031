// CQVFPreferences: one preference block of the application in the core preference store. A
// derived class lays the block out with one serialise operation; the base counts, writes and
// reads it, puts a check value in front, and refuses a stored block whose size is not exactly
// what the current layout needs.
#pragma once

#include <cstdint>

#include "qvf/qvf_object.h"
#include "qvf/qvf_stream.h"

class CQVFPreferences : public CQVFObject {
 public:
  CQVFPreferences(CQVFObject* parent, uint16_t blockId, uint8_t saved);
  ~CQVFPreferences() override {}

  // Puts the defaults in place.
  virtual void reset() = 0;
  // The payload (default: nothing).
  [[nodiscard]] virtual QVStatus serialiseData(QVStream* stream);
  // Size of a raw payload; 0 means serialiseData writes it.
  virtual uint32_t rawSize();
  [[nodiscard]] virtual QVStatus saveRaw(uint8_t* buffer);
  [[nodiscard]] virtual QVStatus loadRaw(uint32_t size, const uint8_t* buffer, uint32_t bufferSize);

  // Reads the block: 0, or -4 with the defaults in place (missing, other size, check value,
  // a payload that does not read back), -9 out of memory.
  [[nodiscard]] QVStatus load();
  // Writes the block with its check value; -4 for an empty payload (nothing written).
  [[nodiscard]] QVStatus save();

  uint16_t blockId() const { return m_blockId; }
  uint8_t isSaved() const { return m_saved; }

 private:
  [[nodiscard]] QVStatus payloadSize(uint32_t* size);
  uint8_t m_saved;
  uint16_t m_blockId;
};
