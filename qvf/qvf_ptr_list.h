// CQVFPtrList: the framework's ordered list of pointers (the spinner's item texts, the table's
// rows, the resource manager's load records). Elements are appended at the end and walked from
// the first; the list frees its nodes but never what the pointers point to.
#pragma once

#include <cstdint>

#include "base/qv_types.h"

class CQVFPtrList {
 public:
  struct Node {
    void* item;
    Node* next;
  };

  CQVFPtrList() = default;
  ~CQVFPtrList() { clear(); }
  CQVFPtrList(const CQVFPtrList&) = delete;
  CQVFPtrList& operator=(const CQVFPtrList&) = delete;

  // QVSTATUS_NOMEMORY when no node can be made (the list is unchanged).
  [[nodiscard]] QVStatus append(void* item);
  // The element at a position in the list, or null past the end.
  void* at(uint32_t index) const;
  // Forgets every node; the elements stay the caller's.
  void clear();
  uint32_t count() const { return m_count; }
  const Node* first() const { return m_first; }

  template <class T>
  T* atAs(uint32_t index) const {
    return static_cast<T*>(at(index));
  }

 private:
  uint32_t m_count = 0;
  Node* m_first = nullptr;
  Node* m_end = nullptr;
};
