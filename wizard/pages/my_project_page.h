// The sixth step: the show from its start, in the preview that the wizard
// puts into the page (with its playback bar, without Close) while it shows.
#pragma once

#include "wizard/pages/wizard_page.h"

class CMyProjectPage : public CWizardPage {
 public:
  static constexpr UINT kHelpId = 14;

  CMyProjectPage();
  BOOL OnSetActive() override;
  // Gives the preview back to the wizard.
  BOOL OnKillActive() override;
};
