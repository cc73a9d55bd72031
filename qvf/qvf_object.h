// CQVFObject: the root of the framework's and the game's classes. It links an object to its
// parent, registers a kind under which descendants find it, holds a short type name for
// re-creating saved objects, and carries the serialise operations.
#pragma once

#include <cstdint>

#include "core/qv_types.h"

struct QVStream;

// Kinds under which objects register themselves (or an interface they hand out).
enum QVFObjectKind : uint16_t {
  QVFKIND_NONE = 0xFFFF,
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
  QVFKIND_AVATAR = 0x1001,
  QVFKIND_FIREWORKS = 0x1002,
  QVFKIND_FIREWORK = 0x1003,
  QVFKIND_SPARKS = 0x1004,
};

// Type names are 8-bit, at most 9 characters, always terminated.
constexpr int QVF_TYPE_NAME_SIZE = 10;

// The shared bodies of operations that have nothing to do.
QVStatus QVReturnZero();
void QVEmptyVirtual();

class CQVFObject {
 public:
  CQVFObject() = default;
  explicit CQVFObject(CQVFObject* parent) : m_parent(parent) {}
  virtual ~CQVFObject() = default;
  CQVFObject(const CQVFObject&) = delete;
  CQVFObject& operator=(const CQVFObject&) = delete;

  // Reads or writes the object's state through the stream; the default has none.
  virtual QVStatus serialise(QVStream* stream);
  // Bytes the state takes in a stream of this version.
  virtual uint32_t serialisedSize(uint16_t version);
  virtual QVStatus reserved1();
  virtual QVStatus reserved2();

  void setParent(CQVFObject* parent) { m_parent = parent; }
  CQVFObject* parent() const { return m_parent; }
  void registerKind(uint16_t kind, void* interface);
  uint16_t kind() const { return m_kind; }
  void* interface() const { return m_interface; }

  // The registered interface of the nearest ancestor (never this object) of the kind; null
  // when the chain ends without one.
  void* findByKind(uint16_t kind) const;
  void* parentInterface() const { return m_parent ? m_parent->m_interface : nullptr; }

  // Copies at most 9 characters and zero-fills the rest of the name.
  void setName(const char* text);
  const char* name() const { return m_name; }

  // Hands a failing status to the application's error report (source path such as
  // ".\qvf_controls", line of the failing call) and answers the status unchanged.
  QVStatus report(const char* sourcePath, int line, QVStatus status) const;

 private:
  uint16_t m_kind = QVFKIND_NONE;
  CQVFObject* m_parent = nullptr;  // borrowed
  void* m_interface = nullptr;
  char m_name[QVF_TYPE_NAME_SIZE] = {};
};

// Reports a failing status from inside a CQVFObject member with the file's path and the line.
#define QVF_REPORT(path, status) report(path, __LINE__, (status))
