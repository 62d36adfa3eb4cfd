// The framework's options sheet: a tab dialog with the default buttons
// (OK, Cancel, Apply, Help) and tool tips, whose Help first asks the
// application's context help for the dialog's help id (the page shown's).
#pragma once

#include "ui/tui/tui_tab_dialog.h"

class CTAFOptionsSheet : public CTUITabDialog {
 public:
  explicit CTAFOptionsSheet(const char* caption = nullptr);

  // Runs the sheet with its default buttons; 1 after OK, 0 after Cancel.
  int RunModal(UINT options) override;
  BOOL OnInitDialog() override;
  BOOL OnButton(UINT id) override;
};
