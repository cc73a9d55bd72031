// Chooses the song class for a module by its magic bytes, and loads a module of either kind.
#include <cstring>
#include <new>

#include "audio/au_it.h"
#include "audio/au_s3m.h"
#include "audio/au_song.h"
#include "base/qv_bytes.h"

namespace {

// Picks the song class from the magic bytes and hands out a song only after it has parsed.
// AuNewSongForImage builds an empty song of the kind AuSongKindOf finds, and the two loaders then
// give it the bytes. Until that succeeds a local unique_ptr owns the song, so the caller's pointer
// stays null on failure.
bool HasMagic(const QVByteReader& bytes, size_t offset, const char (&magic)[5]) {
  const QVByteReader part = bytes.sub(offset, 4);
  return part.ok() && std::memcmp(part.data(), magic, 4) == 0;
}

}  // namespace

AuSongKind AuSongKindOf(const uint8_t* data, size_t size) {
  // Null data becomes an empty view whatever size says, so both magic tests fail.
  const QVByteReader bytes(data, data != nullptr ? size : 0);
  if (HasMagic(bytes, 0, "IMPM")) return AuSongKind::ImpulseTracker;
  if (HasMagic(bytes, 44, "SCRM")) return AuSongKind::ScreamTracker;
  return AuSongKind::Unknown;
}

AuSong* AuNewSongForImage(const uint8_t* data, size_t size, QVStatus* status) {
  AuSong* song = nullptr;
  switch (AuSongKindOf(data, size)) {
    case AuSongKind::ImpulseTracker: song = new (std::nothrow) AuImpulseTrackerSong(); break;
    case AuSongKind::ScreamTracker: song = new (std::nothrow) AuScreamTrackerSong(); break;
    case AuSongKind::Unknown: *status = QVSTATUS_UNSUPPORTED; return nullptr;
  }
  *status = song != nullptr ? QVSTATUS_OK : QVSTATUS_NOMEMORY;
  return song;
}

QVStatus AuLoadSongFile(const std::string& path, std::unique_ptr<AuSong>* song) {
  song->reset();
  std::unique_ptr<uint8_t[]> image;
  size_t size = 0;
  QVStatus st = AuSong::ReadFileImage(path, &image, &size);
  if (st < 0) return st;
  // The image is only lent here; ownership moves to the song in loadFromImage.
  std::unique_ptr<AuSong> made(AuNewSongForImage(image.get(), size, &st));
  if (!made) return st;
  st = made->loadFromImage(std::move(image), size);
  if (st < 0) return st;
  *song = std::move(made);
  return QVSTATUS_OK;
}

QVStatus AuLoadSongMemory(const uint8_t* data, size_t size, std::unique_ptr<AuSong>* song) {
  song->reset();
  // Checked before the magic, so an oversized block answers -4 even when its kind is unknown.
  if (size > AuSong::kMaxImageSize) return QVSTATUS_BADSIZE;
  QVStatus st = QVSTATUS_OK;
  std::unique_ptr<AuSong> made(AuNewSongForImage(data, size, &st));
  if (!made) return st;
  st = made->loadFromMemory(data, size);
  if (st < 0) return st;
  *song = std::move(made);
  return QVSTATUS_OK;
}
