// A property page that shows a text in a read-only multi-line edit field
// kept 10 pixels inside the page.
#pragma once

#include <string>

#include "core/framework/taf_property_page.h"
#include "ui/tui/tui_controls.h"

class CTAFPropertyPageLog : public CTAFPropertyPage {
  DECLARE_DYNAMIC(CTAFPropertyPageLog)

 public:
  CTAFPropertyPageLog(UINT templateId, UINT titleId, const char* text);

  void SetText(const char* text);
  CEdit& GetEdit() { return m_edit; }
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr int kInset = 10;
  static constexpr UINT kEditId = 1000;

 private:
  void PlaceEdit();
  CTUIEdit m_edit;
  std::string m_text;
};
