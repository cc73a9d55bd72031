// CQVFFormHandler: the stack of open forms, opening, deferred removal, the two draw passes and
// the dispatch of input to the top form.
#include "qvf/qvf_form_handler.h"

#include <cstring>
#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_system.h"

namespace {
constexpr const char* kSource = ".\\qvf_form_handler";
}

CQVFFormHandler::CQVFFormHandler(CQVFObject* parent) : CQVFObject(parent), m_language(QVFGetLanguage()) {
  registerKind(QVFKIND_FORMHANDLER, this);
}

CQVFFormHandler::~CQVFFormHandler() {
  closeAll();
  tick();
}

QVStatus CQVFFormHandler::openForm(uint16_t formId, CQVFForm* form, uint32_t parameter) {
  auto* node = new (std::nothrow) QVFFormNode{form, nullptr, nullptr};
  if (!node) {
    delete form;
    return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  }
  if (!form) {
    delete node;
    return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  }
  form->setParent(this);
  const QVStatus r = form->open(formId, parameter);
  if (r != 0) {
    delete node;
    delete form;
    return r;
  }
  if (m_top) {
    m_top->form->suspend();
    // Linked above the top as it is after the suspension: its hook may have opened forms.
    node->below = m_top;
    m_top->above = node;
    m_top = node;
  } else {
    m_top = m_bottom = node;
  }
  form->resume();
  return 0;
}

QVFFormNode* CQVFFormHandler::findNode(uint16_t formId) const {
  for (QVFFormNode* n = m_top; n; n = n->below)
    if (n->form->formId() == formId) return n;
  return nullptr;
}

void CQVFFormHandler::closeForm(uint16_t formId) {
  if (QVFFormNode* n = findNode(formId)) n->form->close();
}

void CQVFFormHandler::closeFormsAbove(uint16_t formId, bool inclusive) {
  for (QVFFormNode* n = m_top; n; n = n->below) {
    if (n->form->formId() == formId) {
      if (inclusive) n->form->close();
      return;
    }
    n->form->close();
  }
}

void CQVFFormHandler::closeAll() {
  for (QVFFormNode* n = m_top; n; n = n->below) n->form->close();
}

void CQVFFormHandler::tick() {
  // A tick asked for from inside a tick (a hook that closes everything and ticks at once)
  // would free the nodes the outer walk holds: the outer walk removes what it still meets,
  // the rest goes at the next tick.
  if (m_ticking) return;
  m_ticking = true;
  for (QVFFormNode* n = m_top; n;) {
    QVFFormNode* below = n->below;
    if (n->form->isClosing())
      removeForm(n);
    else
      (void)n->form->tick();
    n = below;
  }
  m_ticking = false;
}

void CQVFFormHandler::removeForm(QVFFormNode* node) {
  const CQVFApplication* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  const bool quiet = app && (app->isQuitting() || app->restartPending());
  CQVFForm* form = node->form;
  if (!quiet) form->suspend();
  (void)form->sendFormEvent(QVFFORM_CLOSING);
  // Linked again from the node as it is now: the hooks above may have opened forms.
  if (node == m_top) {
    m_top = node->below;
    if (m_top) {
      m_top->above = nullptr;
      // A form below that is closing too stays suspended.
      if (!quiet && !m_top->form->isClosing()) m_top->form->resume();
    } else {
      m_bottom = nullptr;
    }
  } else {
    if (node->above) node->above->below = node->below;
    if (node->below)
      node->below->above = node->above;
    else
      m_bottom = node->above;
  }
  delete form;
  delete node;
}

void CQVFFormHandler::draw() {
  // Only the forms that took part in the preparation pass draw: each pops the overlay level
  // it pushed.
  QVFFormNode* topPrepared = m_top;
  for (QVFFormNode* n = m_top; n; n = n->below) n->form->prepareDraw();
  if (!topPrepared) return;
  for (QVFFormNode* n = m_bottom; n; n = n->above) {
    n->form->draw();
    if (n == topPrepared) break;
  }
}

QVStatus CQVFFormHandler::dispatchKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return m_top ? m_top->form->handleKey(key, parameter, flag) : QVStatus(QVSTATUS_NOTHANDLED);
}

QVStatus CQVFFormHandler::dispatchPen(uint32_t type, int16_t x, int16_t y) {
  return m_top ? m_top->form->handlePen(type, x, y) : QVStatus(QVSTATUS_NOTHANDLED);
}

QVStatus CQVFFormHandler::dispatchText(const WCHAR* text) {
  return m_top ? m_top->form->handleText(text) : QVStatus(QVSTATUS_NOTHANDLED);
}

void CQVFFormHandler::broadcastActive(bool on) {
  for (QVFFormNode* n = m_top; n; n = n->below) (void)n->form->setActive(on);
}

uint16_t CQVFFormHandler::topFormId() const { return m_top ? m_top->form->formId() : uint16_t(0xFFFF); }
CQVFForm* CQVFFormHandler::topForm() const { return m_top ? m_top->form : nullptr; }
CQVFForm* CQVFFormHandler::bottomForm() const { return m_bottom ? m_bottom->form : nullptr; }

CQVFForm* CQVFFormHandler::findForm(uint16_t formId) const {
  QVFFormNode* n = findNode(formId);
  return n ? n->form : nullptr;
}

CQVFForm* CQVFFormHandler::formAbove(uint16_t formId) const {
  QVFFormNode* n = findNode(formId);
  return n && n->above ? n->above->form : nullptr;
}

uint32_t CQVFFormHandler::formCount() const {
  uint32_t count = 0;
  for (QVFFormNode* n = m_top; n; n = n->below) ++count;
  return count;
}

CQVFObject* CQVFFormHandler::createByTypeName(const QVFFactoryNode* factories, const char* typeName) {
  if (!typeName) return nullptr;
  for (const QVFFactoryNode* n = factories; n; n = n->next) {
    bool equal = true;
    for (int i = 0; i < CQVFObject::kNameSize; ++i) {
      if (n->typeName[i] != typeName[i]) {
        equal = false;
        break;
      }
      if (typeName[i] == 0) break;
    }
    if (equal && n->factory) return n->factory();
  }
  return nullptr;
}
