// Saving the open forms into a user's save database and restoring them ('Afrm' records, ids
// 0, 1, 2 ... from the bottom form up).
//
// A record, big-endian:
//   0  u32  check value (QVRecordChecksum over the record from byte 4)
//   4  u16  stream version
//   6  u16  form id (the 'aFRM' record the form was opened from)
//   8  10   type name of the form's factory, zero-terminated inside the field
//   18 u16  language of the form handler
//   20 ...  the form's state (CQVFForm::saveState)
//
// A save never touches the previous save file until the new one is complete: the records go
// into a temporary database file beside it, whose header already holds the real database
// name, and only a save whose every record and close succeeded renames that file over the
// old one. A failed save removes the temporary file and leaves the old save as it was.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/qv_bytes.h"
#include "base/qv_pdb_layout.h"
#include "core/qv_checksum.h"
#include "core/qv_database.h"
#include "core/qv_database_format.h"
#include "core/qv_text.h"
#include "platform/qv_file.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_stream.h"

namespace {

constexpr const char* kSource = ".\\qvf_form_save";
constexpr uint32_t kSaveType = QV_FOURCC('U', 'S', 'E', 'R');
constexpr uint32_t kSavedFormType = QV_FOURCC('A', 'f', 'r', 'm');
constexpr uint16_t kHeaderSize = 20;
constexpr uint16_t kHeaderVersion = 1;  // the header's fields exist in every version
// The temporary file of a save in progress: the database name with this appended.
constexpr const char16_t* kTempSuffix = u".new";
// Names longer than this do not fit a database path anyway.
constexpr size_t kMaxName = 200;
// restoreAll's answer when a record failed and the form to keep is open.
constexpr QVStatus kPartlyRestored = 4;

// The name as UTF-16 (Windows-1252 widened); false when it is empty or too long.
bool WideName(const char* name, std::u16string* out) {
  if (!name || !name[0] || std::strlen(name) > kMaxName) return false;
  WCHAR wide[kMaxName + 1];
  QVWidenText(wide, kMaxName + 1, name);
  *out = wide;
  return !out->empty();
}

// The path create would give the database: the save folder, else the program's folder.
bool NewDatabasePath(const std::u16string& fileName, std::string* path) {
  WCHAR p[QVDB_PATH_MAX];
  if (QVBuildDatabasePath(QVDB_FOLDER_SAVE, fileName.c_str(), true, true, p) != QVSTATUS_OK &&
      QVBuildDatabasePath(QVDB_FOLDER_CURRENT, fileName.c_str(), true, true, p) != QVSTATUS_OK)
    return false;
  *path = QVPathToUtf8(p);
  return true;
}

// Writes an empty resource database file at path whose header names the database (not the
// file), as create would for a file of that name.
[[nodiscard]] QVStatus CreateEmptyDatabase(const std::string& path, const std::u16string& databaseName,
                                           uint32_t creator) {
  QVPdbHeader h;
  QVPdbSetName(&h, databaseName.c_str());
  h.attributes = QVPDB_ATTRIBUTES_RESOURCE;
  h.version = 1;
  h.type = kSaveType;
  h.creator = creator;
  uint8_t bytes[QVPDB_HEADER_SIZE + 2] = {};
  QVPdbWriteHeader(h, bytes);
  return QVWriteWholeFile(path, bytes, sizeof bytes) ? QVSTATUS_OK : QVSTATUS_FAILED;
}

// The path of the database file of that name, creator and type, or "" when none opens. Looked
// up lazily and closed again without writing anything.
std::string ExistingDatabasePath(const std::u16string& name, uint32_t creator) {
  std::unique_ptr<CQVResourceDatabase> db(QVNewResourceDatabase());
  if (!db || db->open(name.c_str(), creator, kSaveType, 1, 0) != QVSTATUS_OK) return std::string();
  std::string path = QVPathToUtf8(db->path());
  (void)db->close();
  return path;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Saving.

QVStatus CQVFFormHandler::saveAll(uint32_t creator, const char* databaseName) {
  std::u16string name;
  if (!WideName(databaseName, &name)) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  const std::u16string tempName = name + kTempSuffix;
  std::string tempPath, finalPath;
  if (!NewDatabasePath(tempName, &tempPath) || !NewDatabasePath(name, &finalPath))
    return QVF_REPORT(kSource, QVSTATUS_FAILED);

  std::unique_ptr<CQVFRsrcDatabase> db(new (std::nothrow) CQVFRsrcDatabase);
  if (!db || !db->database()) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  const std::string oldPath = ExistingDatabasePath(name, creator);

  QVStatus r = CreateEmptyDatabase(tempPath, name, creator);
  if (r != QVSTATUS_OK) return QVF_REPORT(kSource, r);
  // The temporary file is opened by its file name: its header names the real database.
  r = db->open(tempName.c_str(), creator, kSaveType, 1);
  if (r == QVSTATUS_OK && QVPathToUtf8(db->database()->path()) != tempPath) {
    // Another folder searched first holds a file of the temporary name: not ours to write.
    (void)db->database()->unloadAll();
    (void)db->close();
    r = QVSTATUS_FAILED;
  }
  if (r != QVSTATUS_OK) {
    (void)QVFileDelete(tempPath);
    return QVF_REPORT(kSource, r);
  }

  for (QVFFormNode* n = m_bottom; n; n = n->above) (void)n->form->sendFormEvent(QVFFORM_BEFORESAVE);

  uint16_t index = 0;
  r = QVSTATUS_OK;
  for (QVFFormNode* n = m_bottom; n && r >= 0; n = n->above) {
    CQVFForm* form = n->form;
    if (form->name()[0] == 0 || form->isClosing()) continue;
    // The record's size must fit the 16 bits the database answers sizes in. A counting pass
    // that failed answers 0, and no form's state is empty (the gadget handler writes its count).
    const uint32_t stateSize = form->serialisedSize(QVSTREAM_VERSION);
    const uint32_t size = stateSize + kHeaderSize;
    if (stateSize == 0 || size > 0xFFFF) {
      r = QVSTATUS_BADSIZE;
      break;
    }
    const uint8_t zero = 0;
    r = db->addResource(kSavedFormType, index, 1, &zero);
    if (r >= 0) r = db->resizeResource(kSavedFormType, index, size);
    if (r < 0) break;
    QVResource record = db->getResource(kSavedFormType, index);
    uint8_t* bytes = record ? record->recordBytes() : nullptr;
    if (!bytes || record->size() != size) {
      r = QVSTATUS_FAILED;
      break;
    }
    QVStream s = QVStream::Record(QVSTREAM_WRITEDB, db.get(), bytes, uint16_t(size));
    uint32_t check = 0;
    uint16_t version = s.version;
    uint16_t formId = form->formId();
    char typeName[CQVFObject::kNameSize] = {};
    std::memcpy(typeName, form->name(), sizeof typeName);
    uint16_t language = m_language;
    r = QVStreamSerialiseU32(&s, &check, kHeaderVersion);
    if (r >= 0) r = QVStreamSerialiseU16(&s, &version, kHeaderVersion);
    if (r >= 0) r = QVStreamSerialiseU16(&s, &formId, kHeaderVersion);
    if (r >= 0) r = QVStreamSerialiseBytes(&s, sizeof typeName, typeName, kHeaderVersion);
    if (r >= 0) r = QVStreamSerialiseU16(&s, &language, kHeaderVersion);
    if (r >= 0) r = form->saveState(&s, db.get());
    if (r >= 0) r = db->putU32(bytes, size, 0, QVRecordChecksum(bytes, size));
    record.reset();
    ++index;
  }

  if (r < 0) {
    // The temporary file goes; the previous save stays as it was. No event 6.
    (void)db->deleteDatabase();
    (void)QVFileDelete(tempPath);
    (void)QVF_REPORT(kSource, r);
    return QVSTATUS_NODATA;
  }

  // The close writes the temporary file; only then does it replace the previous save.
  r = db->close();
  db.reset();
  if (r == QVSTATUS_OK) {
    if (QVFileRename(tempPath, QVResolvePathCase(finalPath)) != 0) {
      r = QVSTATUS_FAILED;
    } else if (!oldPath.empty() && oldPath != QVResolvePathCase(finalPath)) {
      // The previous save lay in another folder: the new one takes its place.
      (void)QVFileDelete(oldPath);
    }
  }
  if (r != QVSTATUS_OK) (void)QVFileDelete(tempPath);

  for (QVFFormNode* n = m_bottom; n; n = n->above) (void)n->form->sendFormEvent(QVFFORM_AFTERSAVE);
  if (r != QVSTATUS_OK) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}

// ---------------------------------------------------------------------------------------------
// Restoring.

QVStatus CQVFFormHandler::restoreAll(uint32_t creator, const char* databaseName, bool deleteAfterwards,
                                     uint16_t keepId) {
  std::u16string name;
  if (!WideName(databaseName, &name)) return QVF_REPORT(kSource, QVSTATUS_DBNOTFOUND);
  std::unique_ptr<CQVFRsrcDatabase> db(new (std::nothrow) CQVFRsrcDatabase);
  if (!db || !db->database()) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  // Read lazily: restoring only reads, so closing the database never writes the save again.
  QVStatus r = db->database()->open(name.c_str(), creator, kSaveType, 1, 0);
  if (r != QVSTATUS_OK) return r;

  auto* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  bool failed = false;
  for (uint16_t index = 0; !failed; ++index) {
    QVResource record = db->getResource(kSavedFormType, index);
    if (!record || record->size() == 0) break;
    failed = true;
    QVByteReader in = record->reader();
    uint8_t* bytes = record->recordBytes();
    // A record larger than a stream can span was never written by a save.
    if (!bytes || in.size() > 0xFFFF) break;
    const uint32_t check = in.u32be();
    const uint16_t version = in.u16be();
    const uint16_t formId = in.u16be();
    char typeName[CQVFObject::kNameSize] = {};
    const bool named = in.bytes(typeName, sizeof typeName);
    const uint16_t language = in.u16be();
    if (!in.ok() || !named || check != QVRecordChecksum(in.data(), in.size())) break;
    if (std::memchr(typeName, 0, sizeof typeName) == nullptr) break;

    CQVFObject* object = app ? createByTypeName(app, typeName) : nullptr;
    if (!object) break;
    if (object->kind() != QVFKIND_FORM) {
      delete object;
      break;
    }
    auto* form = static_cast<CQVFForm*>(object->interface());
    if (language != m_language && !form->restoreAnyLanguage()) {
      delete form;
      break;
    }
    form->setParent(this);
    if (openForm(formId, form, 0) != QVSTATUS_OK || topFormId() != formId) break;

    (void)form->sendFormEvent(QVFFORM_RESTOREBEGIN);
    QVStream s = QVStream::Record(QVSTREAM_READDB, db.get(), bytes, uint16_t(in.size()), version);
    s.position = kHeaderSize;
    if (form->restoreState(&s, db.get()) != QVSTATUS_OK) break;
    (void)form->sendFormEvent(QVFFORM_RESTOREDONE);
    failed = false;
  }

  if (!failed) {
    if (deleteAfterwards) (void)db->deleteDatabase();
    return QVSTATUS_OK;
  }
  if (keepId != 0xFFFF) {
    for (QVFFormNode* n = m_top; n; n = n->below)
      if (n->form->formId() != keepId) n->form->close();
    tick();
    if (findNode(keepId)) {
      if (deleteAfterwards) (void)db->deleteDatabase();
      return kPartlyRestored;
    }
  }
  (void)db->close();
  closeAll();
  return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
}
