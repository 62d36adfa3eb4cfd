// The first step: a greeting and the choice between a new project and an
// open one. New and Open are the wizard's own commands, passed on by the
// page.
#pragma once

#include "wizard/pages/wizard_page.h"

class CWelcomePage : public CWizardPage {
 public:
  static constexpr UINT kHelpId = 10;

  CWelcomePage();
  BOOL OnInitDialog() override;
};
