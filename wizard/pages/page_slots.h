// The seven steps of the main wizard, in order, and the page that fills
// each step.
#pragma once

class CWizardPage;

enum WizardStep : int {
  kWelcomeStep = 0,
  kProjectSettingsStep = 1,
  kImportStep = 2,
  kImageConfigStep = 3,
  kSoundStep = 4,
  kMyProjectStep = 5,
  kOutputStep = 6,
  kStepCount = 7,
};

// A new page for the step; the wizard owns it.
CWizardPage* MakeStepPage(WizardStep step);
