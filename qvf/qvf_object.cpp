// CQVFObject: kind look-up up the parent chain, type names and the error-report idiom.
#include "qvf/qvf_object.h"

#include <cstring>

#include "qvf/qvf_application.h"

QVStatus QVReturnZero() { return 0; }
void QVEmptyVirtual() {}

QVStatus CQVFObject::serialise(QVStream*) { return QVReturnZero(); }
uint32_t CQVFObject::serialisedSize(uint16_t) { return 0; }
QVStatus CQVFObject::reserved1() { return QVReturnZero(); }
QVStatus CQVFObject::reserved2() { return QVReturnZero(); }

void CQVFObject::registerKind(uint16_t kind, void* interface) {
  m_kind = kind;
  m_interface = interface;
}

void* CQVFObject::findByKind(uint16_t kind) const {
  for (const CQVFObject* o = m_parent; o; o = o->m_parent)
    if (o->m_kind == kind) return o->m_interface;
  return nullptr;
}

void CQVFObject::setName(const char* text) {
  std::memset(m_name, 0, sizeof m_name);
  if (!text) return;
  for (int i = 0; i < QVF_TYPE_NAME_SIZE - 1 && text[i]; ++i) m_name[i] = text[i];
}

QVStatus CQVFObject::report(const char* sourcePath, int line, QVStatus status) const {
  auto* app = static_cast<CQVFApplication*>(findByKind(QVFKIND_APPLICATION));
  if (!app && m_kind == QVFKIND_APPLICATION)
    app = static_cast<CQVFApplication*>(const_cast<CQVFObject*>(this));
  if (app) app->reportError(sourcePath, line, status);
  return status;
}
