// The docking page of a bar's options (dialog 1003): where the bar docks,
// whether it is kept floating or docked, and whether it shows its close
// button. OK and Apply store the choices in the options given.
#pragma once

#include "core/framework/taf_property_page.h"

struct TAFDockingOptions {
  DWORD position = 0;  // CBRS_ALIGN_LEFT, _RIGHT, _TOP or _BOTTOM
  BOOL forceFloating = FALSE;
  BOOL forceDocked = FALSE;
  BOOL showCloseButton = TRUE;
};

class CTAFDockingPage : public CTAFPropertyPage {
 public:
  explicit CTAFDockingPage(TAFDockingOptions* options);

  BOOL OnInitDialog() override;
  BOOL OnButton(UINT id, BOOL current) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void Store();
  TAFDockingOptions* m_options;
};
