// The framework's dialog: a class-library dialog whose controls show tool
// tips from the string table.
#pragma once

#include "ui/classlib/dialog.h"

class CTAFDialog : public CDialog {
 public:
  explicit CTAFDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
