// The framework's dialog: a skinned dialog whose controls show tool tips
// from the string table.
#pragma once

#include "ui/tui/tui_dialog.h"

class CTAFDialog : public CTUIDialog {
 public:
  explicit CTAFDialog(UINT templateId, CWnd* parent = nullptr) : CTUIDialog(templateId, parent) {}

  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
