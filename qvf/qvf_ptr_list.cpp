// CQVFPtrList: a singly linked list with an end pointer, so appending costs one step.
#include "qvf/qvf_ptr_list.h"

#include <new>

QVStatus CQVFPtrList::append(void* item) {
  Node* n = new (std::nothrow) Node{item, nullptr};
  if (!n) return QVSTATUS_NOMEMORY;
  if (m_end)
    m_end->next = n;
  else
    m_first = n;
  m_end = n;
  ++m_count;
  return 0;
}

void* CQVFPtrList::at(uint32_t index) const {
  const Node* n = m_first;
  for (uint32_t i = 0; n && i < index; ++i) n = n->next;
  return n ? n->item : nullptr;
}

void CQVFPtrList::clear() {
  while (m_first) {
    Node* next = m_first->next;
    delete m_first;
    m_first = next;
  }
  m_end = nullptr;
  m_count = 0;
}
