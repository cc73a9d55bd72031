// CAppGadgetAvatar (see app_gadget_avatar.h).
#include "game/Avatar/app_gadget_avatar.h"

#include <new>

#include "game/Avatar/app_avatar_layers.h"
#include "game/Avatar/app_object_avatar.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_stream.h"

namespace {
// Draws an avatar as a pile of sprite blobs clipped to the gadget's rectangle. initialise takes
// the size from the custom part, layout turns anchor and size into the rectangle, and draw asks
// AppAvatarLayers for the layers of the avatar's current state and queues them. The avatar is only
// read here; stepping its animation is left to others.
constexpr const char* kSource = ".\\app_gadget_avatar";
constexpr char kTypeName[] = "gavatar";
}  // namespace

CAppGadgetAvatar::CAppGadgetAvatar() { setName(kTypeName); }

CAppGadgetAvatar::CAppGadgetAvatar(CQVFObject* parent) : CQVFGadget(parent) { setName(kTypeName); }

CAppGadgetAvatar::~CAppGadgetAvatar() = default;

CQVFObject* AppCreateGadgetAvatar() { return new (std::nothrow) CAppGadgetAvatar(); }

QVStatus CAppGadgetAvatar::serialise(QVStream* stream) {
  const QVStatus r = QVStreamSerialiseU32(stream, &m_storedWord, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_NOTHANDLED;
}

QVStatus CAppGadgetAvatar::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (desc) {
    takeCommon(*desc);
    if (desc->type == QVFGADGET_CUSTOM && desc->part.custom) {
      const auto* part = static_cast<const AppAvatarGadgetDesc*>(desc->part.custom);
      m_width = part->width;
      m_height = part->height;
    }
  }
  m_storedWord = kStoredWord;
  layout();
  markDirty();
  return QVSTATUS_OK;
}

void CAppGadgetAvatar::layout() {
  CQVFGadget::layout();
  int32_t x = m_xAnchor.position;
  // With the anchor at 88 and a width of 40, alignment 1 gives x 68 and alignment 2 gives 48;
  // other values start at the anchor itself.
  if (m_alignment == 1) x -= m_width / 2;
  if (m_alignment == 2) x -= m_width;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(m_width), int16_t(m_height)};
  markDirty();
}

void CAppGadgetAvatar::queueLayer(uint16_t blobId, int16_t x, int16_t y) {
  if (m_graphics) m_graphics->drawBlob(blobId, x, y, 0, 255);
}

void CAppGadgetAvatar::draw(const QVRect& screen, uint8_t) {
  if (!m_drawing || !m_avatar || !m_graphics || !m_graphics->isDirty(screen)) return;
  // Drawing is queued, so earlier work is flushed first or this clip would cut it. The second
  // flush puts the layers out before the clip is reset.
  m_graphics->flush();
  m_graphics->setClip(screen);
  uint16_t ids[6];
  const size_t n =
      AppAvatarLayers(m_avatar->look(), m_avatar->animation, m_avatar->frame, m_avatar->pose, ids);
  // Array order is the stacking order: a later layer covers an earlier one.
  for (size_t i = 0; i < n; ++i) queueLayer(ids[i], screen.x, screen.y);
  m_graphics->flush();
  m_graphics->resetClip();
}
