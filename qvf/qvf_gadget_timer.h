// CQVFGadgetTimer: a label whose text is a template in which a token is replaced, every frame
// while it runs, by a value in whole seconds counting down to 0 or up to a target. On the
// frame after the value reaches its target it posts control event 10 to its form.
#pragma once

#include <cstdint>
#include <memory>

#include "qvf/qvf_gadget_label.h"

class CQVFMetrics;

class CQVFGadgetTimer : public CQVFGadgetLabel {
 public:
  static constexpr const char* kTypeName = "gdtTmr";

  CQVFGadgetTimer();
  explicit CQVFGadgetTimer(CQVFObject* parent);

  // Current, target, running, template, token, base state; a restored timer shows its value.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  // -50 without the application's metrics service.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  void update() override;
  // The start (counting down) or the target (counting up) in ticks; starts the timer when
  // start and target differ. The shown text follows at the next change of the value.
  void setValue(uint32_t ticks) override;
  // Sets the template.
  void setText(const WCHAR* templ) override;
  // Replaces the first occurrence of the token in the template.
  void replaceText(const WCHAR* token, const WCHAR* replacement) override;
  void setToken(const WCHAR* token);

  bool running() const { return m_running != 0; }
  int32_t current() const { return m_current; }
  int32_t target() const { return m_target; }
  const WCHAR* templateText() const { return m_template.get(); }
  const WCHAR* token() const { return m_token.get(); }

 private:
  // The shown text: the template with the token replaced by the current whole seconds.
  void buildShownText();

  CQVFMetrics* m_metrics = nullptr;
  uint8_t m_running = 0;
  uint8_t m_direction = 0;  // bit 0: count up
  int32_t m_current = 0;
  int32_t m_target = 0;
  std::unique_ptr<WCHAR[]> m_template;
  std::unique_ptr<WCHAR[]> m_token;
};

CQVFObject* QVFCreateGadgetTimer();
