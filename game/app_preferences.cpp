// CAppPreferences (see app_preferences.h).
#include "game/app_preferences.h"

#include <string>

#include "platform/qv_file.h"
#include "qvf/qvf_string.h"

// Keeps a packed list of user names with the current index, and stores just the count, that index
// and one name. Saving runs serialiseData over a memory stream of fixed size, while loading checks
// the whole block through a bounded reader before it replaces anything. The count marks the end of
// the list, and names are moved down on removal so that no gap is left.
const WCHAR g_appSaveSuffix[] = u"Vantaro-Save";

namespace {
constexpr const char* kSource = ".\\app_preferences";
constexpr uint16_t kStreamVersion = 4;

// Null counts as empty, and the cap at 0xFFFF keeps the counter from wrapping.
uint16_t NameLength(const WCHAR* name) {
  uint16_t n = 0;
  while (name && n < 0xFFFF && name[n]) ++n;
  return n;
}
}  // namespace

CAppPreferences::CAppPreferences(CQVFObject* parent) : CQVFPreferences(parent, APP_PREFERENCES_ID, 1) {}

CAppPreferences::~CAppPreferences() { delete[] m_serverNumber; }

void CAppPreferences::reset() {
  delete[] m_serverNumber;
  m_serverNumber = nullptr;
  clearUsers();
}

QVStatus CAppPreferences::serialiseData(QVStream* stream) {
  uint16_t count = uint16_t(m_count);
  uint16_t current = uint16_t(m_current);
  QVStatus r = QVStreamSerialise16(stream, &count, 1, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  r = QVStreamSerialise16(stream, &current, 1, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  // The current user's name, or user 0's when none is current.
  WCHAR name[APP_USER_NAME_UNITS] = {};
  // Slot 0 exists even in an empty list, so this fallback needs no check of the count.
  const int16_t shown = isValidIndex(m_current) ? m_current : 0;
  // One unit less than the array is copied, so the last stays 0 and ends the name.
  for (int i = 0; i < APP_USER_NAME_UNITS - 1; ++i) name[i] = m_names[shown][i];
  r = QVStreamSerialiseChars(stream, APP_USER_NAME_UNITS, name, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (QVStreamDirection(stream) == 1) {
    // Checked as signed values before a member changes: 0xFFFF is a current index of -1, but as a
    // count it is refused, and so is a current index of 3 with 3 users.
    const int16_t c = int16_t(count), u = int16_t(current);
    if (c < 0 || c > APP_MAX_USERS || u < -1 || u >= c) return QVSTATUS_BADSIZE;
    m_count = int16_t(count);
    m_current = int16_t(current);
    if (isValidIndex(m_current)) QVFStrNCopyW(m_names[m_current], name, APP_USER_NAME_UNITS - 1);
  }
  return QVStreamSerialiseString(stream, &m_serverNumber, 1);
}

QVStatus CAppPreferences::saveRaw(uint8_t* buffer) {
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, buffer, uint16_t(APP_PREFERENCES_PAYLOAD), kStreamVersion);
  const QVStatus r = serialiseData(&s);
  if (r < 0) return r;
  // 2 + 2 + 22 + 2 bytes make 28. Another end position means a block that readPayload would
  // refuse, such as one with a number text.
  return s.position == APP_PREFERENCES_PAYLOAD ? QVStatus(QVSTATUS_OK) : QVStatus(QVSTATUS_BADSIZE);
}

QVStatus CAppPreferences::loadRaw(uint32_t size, const uint8_t* buffer, uint32_t bufferSize) {
  if (!buffer || size > bufferSize) return QVSTATUS_BADSIZE;
  return readPayload(QVByteReader(buffer, size));
}

QVStatus CAppPreferences::readPayload(QVByteReader in) {
  if (in.size() != APP_PREFERENCES_PAYLOAD) return QVSTATUS_BADSIZE;
  const int16_t count = in.i16be();
  const int16_t current = in.i16be();
  WCHAR name[APP_USER_NAME_UNITS] = {};
  bool terminated = false;
  for (int i = 0; i < APP_USER_NAME_UNITS; ++i) {
    name[i] = WCHAR(in.u16be());
    if (name[i] == 0) terminated = true;
  }
  const uint16_t numberLength = in.u16be();
  if (!in.ok() || in.remaining() != 0) return QVSTATUS_BADSIZE;
  // The current index reaches into the names: a count or index out of range, an unended
  // name or a number text that cannot be there mean the block is not ours to trust.
  if (count < 0 || count > APP_MAX_USERS || current < -1 || current >= count || !terminated ||
      numberLength != 0)
    return QVSTATUS_BADSIZE;
  // The list is dropped only after the last check. Afterwards just the current user's slot holds a
  // name, whatever the count says.
  reset();
  m_count = count;
  m_current = current;
  if (current >= 0) QVFStrNCopyW(m_names[current], name, APP_USER_NAME_UNITS - 1);
  return QVSTATUS_OK;
}

uint8_t CAppPreferences::userName(int32_t i, WCHAR* out) const {
  if (!isValidIndex(i) || !out) return 0;
  for (int k = 0; k < APP_USER_NAME_UNITS; ++k) out[k] = m_names[i][k];
  return 1;
}

uint8_t CAppPreferences::setUserName(int32_t i, const WCHAR* name) {
  if (!isValidIndex(i)) return 0;
  WCHAR* dst = m_names[i];
  // Clearing the whole slot ends the new name and removes the tail of a longer old one. For the
  // same reason name must not point into this slot.
  for (int k = 0; k < APP_USER_NAME_UNITS; ++k) dst[k] = 0;
  for (int k = 0; name && k < APP_USER_NAME_UNITS - 1 && name[k]; ++k) dst[k] = name[k];
  return 1;
}

uint8_t CAppPreferences::saveDatabaseName(int32_t i, WCHAR* out) const {
  if (!isValidIndex(i) || !out) return 0;
  QVFStrCopyW(out, m_names[i]);
  // 10 characters, the suffix's 12 and the terminator take 23 of the 32 units.
  QVFStrCatW(out, 32, g_appSaveSuffix);
  return 1;
}

int16_t CAppPreferences::findUser(const WCHAR* name) const {
  if (!name) return -1;
  const std::u16string wanted(name);
  for (int16_t i = 0; i < m_count; ++i)
    if (QVNameEqualsNoCase(std::u16string(m_names[i]), wanted)) return i;
  return -1;
}

uint8_t CAppPreferences::addUser(const WCHAR* name, int16_t* indexOut) {
  const uint16_t length = NameLength(name);
  if (length == 0 || length >= APP_USER_NAME_UNITS) return 0;
  const int16_t same = findUser(name);
  // Taken out before the limit is tested, so a name already in a full list can be added again: 8
  // users become 7, and it returns at index 7.
  if (same >= 0) (void)removeUser(same);
  if (m_count >= APP_MAX_USERS) return 0;
  const int16_t index = m_count++;
  (void)setUserName(index, name);
  // Set outright, so it does not matter what the removal above did to the current index.
  m_current = index;
  if (indexOut) *indexOut = index;
  return 1;
}

uint8_t CAppPreferences::removeUser(int32_t i) {
  if (!isValidIndex(i) || m_count > APP_MAX_USERS) return 0;
  for (int k = i; k + 1 < m_count; ++k)
    for (int u = 0; u < APP_USER_NAME_UNITS; ++u) m_names[k][u] = m_names[k + 1][u];
  // The last name has moved down or was the one removed. This uses the old count and so must come
  // before the decrement.
  for (int u = 0; u < APP_USER_NAME_UNITS; ++u) m_names[m_count - 1][u] = 0;
  if (m_current > i) --m_current;
  --m_count;
  return 1;
}

void CAppPreferences::clearUsers() {
  for (auto& n : m_names)
    for (WCHAR& u : n) u = 0;
  m_current = -1;
  m_count = 0;
}
