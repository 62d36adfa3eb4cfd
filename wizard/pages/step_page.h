// A step of the wizard whose own page is not built yet: it keeps the step's
// place, title and help topic and leads on to the next step.
#pragma once

#include "wizard/pages/wizard_page.h"

class CStepPage : public CWizardPage {
 public:
  CStepPage(UINT titleStringId, UINT helpId, UINT backgroundId);
  BOOL OnInitDialog() override;

 private:
  UINT m_titleStringId;
};
