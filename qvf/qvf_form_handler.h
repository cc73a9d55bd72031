// CQVFFormHandler: the stack of open forms. Only the top form receives input. Closing only
// marks a form; the marked forms are removed at the next tick, so a form may close itself (or
// the forms above another) from inside its own hooks. The handler owns every form it holds.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CQVFForm;
struct QVFFactoryNode;

struct QVFFormNode {
  CQVFForm* form;  // owned
  QVFFormNode* above;
  QVFFormNode* below;
};

class CQVFFormHandler : public CQVFObject {
 public:
  explicit CQVFFormHandler(CQVFObject* parent = nullptr);
  // Marks every form closing and removes them all, top first.
  ~CQVFFormHandler() override;

  // Opens the form (owned from now on) from its record and pushes it on top; on failure the
  // form is deleted and the stack is unchanged.
  [[nodiscard]] QVStatus openForm(uint16_t formId, CQVFForm* form, uint32_t parameter);
  void closeForm(uint16_t formId);
  void closeFormsAbove(uint16_t formId, bool inclusive);
  void closeAll();
  // Removes the closing forms and ticks the others, top-down.
  void tick();
  // Preparation pass top-down, drawing pass bottom-up.
  void draw();
  QVStatus dispatchKey(uint16_t key, uint16_t parameter, uint8_t flag);
  QVStatus dispatchPen(uint32_t type, int16_t x, int16_t y);
  QVStatus dispatchText(const WCHAR* text);
  void broadcastActive(bool on);
  uint16_t topFormId() const;
  CQVFForm* topForm() const;
  CQVFForm* findForm(uint16_t formId) const;
  CQVFForm* bottomForm() const;
  CQVFForm* formAbove(uint16_t formId) const;
  uint32_t formCount() const;
  uint16_t language() const { return m_language; }

  // Saving and restoring the open forms in a user's save database ('Afrm' records).
  [[nodiscard]] QVStatus saveAll(uint32_t creator, const char* databaseName);
  // 0 all restored (or nothing saved), 4 partly restored with the kept form left, negative
  // on failure.
  [[nodiscard]] QVStatus restoreAll(uint32_t creator, const char* databaseName, bool deleteAfterwards,
                                    uint16_t keepId);
  // A new object of the type name through the factory list, or null.
  static CQVFObject* createByTypeName(const QVFFactoryNode* factories, const char* typeName);

 protected:
  void removeForm(QVFFormNode* node);
  QVFFormNode* findNode(uint16_t formId) const;

  uint16_t m_language;
  QVFFormNode* m_top = nullptr;
  QVFFormNode* m_bottom = nullptr;
  bool m_ticking = false;
};
