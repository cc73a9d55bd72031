// The root of the framework's and the game's classes: a parent link, a kind under which an
// object can be found by its descendants, a short type name for re-creating saved objects,
// the serialise operations, and the error-report idiom.
#pragma once

#include <cstdint>

#include "base/qv_types.h"

struct QVStream;

enum QVFObjectKind : uint16_t {
  QVFKIND_APPLICATION = 1,
  QVFKIND_GRAPHICS = 2,
  QVFKIND_METRICS = 3,
  QVFKIND_RESOURCES = 4,
  QVFKIND_FONTS = 5,
  QVFKIND_UI = 6,
  QVFKIND_FORMHANDLER = 7,
  QVFKIND_FORM = 8,
  QVFKIND_GADGET = 9,
  QVFKIND_MINIMISE = 10,
  QVFKIND_MENUHANDLER = 11,
  QVFKIND_MENU = 12,
  QVFKIND_PREFERENCES = 13,
  QVFKIND_AUDIO = 14,
  QVFKIND_CONTROLS = 15,
  QVFKIND_HIGHSCORES = 16,
  QVFKIND_GADGETHANDLER = 19,
  QVFKIND_NONE = 0xFFFF,
};

// The shared bodies of slots that have nothing to do.
[[nodiscard]] QVStatus QVReturnZero();
void QVEmptyVirtual();

class CQVFObject {
 public:
  static constexpr int kNameSize = 10;  // 9 characters and the terminator

  CQVFObject();
  explicit CQVFObject(CQVFObject* parent);
  virtual ~CQVFObject();
  CQVFObject(const CQVFObject&) = delete;
  CQVFObject& operator=(const CQVFObject&) = delete;

  // Reads or writes the object's state through the stream; the default has no state.
  [[nodiscard]] virtual QVStatus serialise(QVStream* stream);
  // Bytes of the serialised state at a stream version; default 0.
  virtual uint32_t serialisedSize(uint16_t version);
  [[nodiscard]] virtual QVStatus reserved1();
  [[nodiscard]] virtual QVStatus reserved2();
  // The application's error report; only the application's version is ever reached, and it
  // does nothing in this program.
  virtual void reportError(const char* source, int line, QVStatus status);

  void setParent(CQVFObject* parent) { m_parent = parent; }
  CQVFObject* parent() const { return m_parent; }
  void registerKind(uint16_t kind, void* interfacePointer);
  uint16_t kind() const { return m_kind; }
  void* interface() const { return m_interface; }
  // The interface of the closest ancestor (never this object) of the kind, or null.
  void* findByKind(uint16_t kind) const;
  template <class T>
  T* findByKind(uint16_t kind) const {
    return static_cast<T*>(findByKind(kind));
  }
  void* parentInterface() const { return m_parent ? m_parent->m_interface : nullptr; }
  // Copies at most 9 characters and zero-fills the rest of the 10-byte name.
  void setName(const char* name);
  const char* name() const { return m_name; }

  // The report idiom: hands a failing status to the application (found by kind, or this
  // object when it is the application) with the source file and line; answers the status.
  [[nodiscard]] QVStatus report(const char* source, int line, QVStatus status) const;

 private:
  uint16_t m_kind = QVFKIND_NONE;
  CQVFObject* m_parent = nullptr;
  void* m_interface = nullptr;
  char m_name[kNameSize] = {};
};

// Reports a negative status with this file and line and answers it: return QVF_REPORT(st);
#define QVF_REPORT(source, status) report((source), __LINE__, (status))
