// Object base: parent chain, kinds, type names and the error report (see qvf_object.h).
#include "qvf/qvf_object.h"

#include <cstring>

// Links objects to their parents and searches that chain upwards, both to find a service by kind
// and to find the application that receives an error report. An ancestor must have called
// registerKind before findByKind can reach it. The virtual operations have defaults that succeed
// or do nothing, so a derived class overrides just what it needs.
QVStatus QVReturnZero() { return QVSTATUS_OK; }
void QVEmptyVirtual() {}

CQVFObject::CQVFObject() = default;
CQVFObject::CQVFObject(CQVFObject* parent) : m_parent(parent) {}
CQVFObject::~CQVFObject() = default;

QVStatus CQVFObject::serialise(QVStream*) { return QVReturnZero(); }
uint32_t CQVFObject::serialisedSize(uint16_t) { return 0; }
QVStatus CQVFObject::reserved1() { return QVReturnZero(); }
QVStatus CQVFObject::reserved2() { return QVReturnZero(); }
void CQVFObject::reportError(const char*, int, QVStatus) { QVEmptyVirtual(); }

void CQVFObject::registerKind(uint16_t kind, void* interfacePointer) {
  m_kind = kind;
  m_interface = interfacePointer;
}

void* CQVFObject::findByKind(uint16_t kind) const {
  // The closest match wins. The stored pointer comes back untyped, so the caller must cast it to
  // the very type that was registered.
  for (const CQVFObject* o = m_parent; o; o = o->m_parent)
    if (o->m_kind == kind) return o->m_interface;
  return nullptr;
}

void CQVFObject::setName(const char* name) {
  std::memset(m_name, 0, sizeof m_name);
  if (!name) return;
  // Stops after 9 characters, so the last byte keeps its zero from the memset.
  for (int i = 0; i < kNameSize - 1 && name[i]; ++i) m_name[i] = name[i];
}

QVStatus CQVFObject::report(const char* source, int line, QVStatus status) const {
  // The application is the one object of kind 1; it reports for itself too.
  const CQVFObject* app = nullptr;
  for (const CQVFObject* o = m_parent; o; o = o->m_parent)
    if (o->m_kind == QVFKIND_APPLICATION) {
      app = o;
      break;
    }
  if (!app && m_kind == QVFKIND_APPLICATION) app = this;
  if (app) const_cast<CQVFObject*>(app)->reportError(source, line, status);
  return status;
}
