// The user form's record and its 'apSV' game in progress. The input is read as a user record
// into a fresh user form (no application: a place naming another user becomes a place of its
// own); a record that reads must write back to bytes that read again to the same bytes, and
// every avatar read must be safe to draw. The input is also read as an 'apSV' record, once as
// it is and once with its check value made right, so the length checks behind it are reached.
// And it is read as an avatar's 'AVTR' record: what reads is safe to draw, every layer it
// draws lying in its gender's pictures.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_checksum.h"
#include "game/Avatar/app_avatar_layers.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_form_user.h"
#include "qvf/qvf_stream.h"

namespace {

std::vector<uint8_t> Write(CAppUserForm* u) {
  QVStream counting = QVStream::Counting();
  if (u->serialise(&counting) < 0) std::abort();
  std::vector<uint8_t> bytes(counting.position);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(bytes.size()));
  if (u->serialise(&s) < 0 || s.position != bytes.size()) std::abort();
  return bytes;
}

void CheckAvatar(const CAppAvatar& a) {
  if (a.gender > 1 || a.pose > 4 || a.animation > 15 || a.animation == 2 || a.name[APP_AVATAR_NAME_UNITS - 1])
    std::abort();
  for (int f = 0; f < APP_AVATAR_FEATURES; ++f)
    if (a.features[f] >= kAppAvatarFeatureRange[f]) std::abort();
}

void AvatarRecord(const uint8_t* data, size_t size) {
  CAppAvatar a;
  QVByteReader in(data, size);
  if (a.read(in) < 0) return;
  CheckAvatar(a);
  uint16_t ids[6];
  const size_t n = AppAvatarLayers(a.look(), a.animation, a.frame, a.pose, ids);
  if (n < 4 || n > 6) std::abort();
  for (size_t i = 0; i < n; ++i) {
    const uint16_t id = ids[i];
    const bool inRange = a.gender ? (id >= 810 && id <= 1205) || (id >= 2262 && id <= 3041)
                                  : (id >= 1206 && id <= 2261) || (id >= 3042 && id <= 3161);
    if (!inRange) std::abort();
  }
}

void SavedGame(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> block;
  uint16_t n = 0xFFFF;
  if (AppReadSavedGame(QVByteReader(data, size), &block, &n) < 0) {
    if (n != 0xFFFF || block) std::abort();
    return;
  }
  if (size != 6u + n || (n && !block)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  {
    CAppUserForm u;
    std::vector<uint8_t> in(data, data + size);
    QVStream s = QVStream::Memory(QVSTREAM_READMEM, in.data(), uint16_t(in.size()));
    if (u.serialise(&s) >= 0) {
      if (s.position > size) std::abort();
      for (int i = 0; i < 4; ++i) {
        if (u.place(i).userName[APP_USER_NAME_UNITS - 1] || u.place(i).kind == 1) std::abort();
        CheckAvatar(u.placeAvatar(i));
      }
      const std::vector<uint8_t> once = Write(&u);
      CAppUserForm v;
      std::vector<uint8_t> copy = once;
      QVStream r = QVStream::Memory(QVSTREAM_READMEM, copy.data(), uint16_t(copy.size()));
      if (v.serialise(&r) < 0 || Write(&v) != once) std::abort();
    }
  }
  SavedGame(data, size);
  AvatarRecord(data, size);
  if (size >= 4) {
    std::vector<uint8_t> fixed(data, data + size);
    QVPutU32BE(fixed.data(), QVRecordChecksum(fixed.data(), fixed.size()));
    SavedGame(fixed.data(), fixed.size());
  }
  return 0;
}
