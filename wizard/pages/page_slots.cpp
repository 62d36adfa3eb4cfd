#include "wizard/pages/page_slots.h"

#include "resources/VistrelleRizurez/resource_ids.h"
#include "wizard/pages/import_page.h"
#include "wizard/pages/project_settings_page.h"
#include "wizard/pages/step_page.h"
#include "wizard/pages/welcome_page.h"

namespace {

// Help topics of the steps.
enum : UINT {
  kImageConfigHelp = 13,
  kMyProjectHelp = 14,
  kSoundHelp = 15,
  kOutputHelp = 16,
};

}  // namespace

CWizardPage* MakeStepPage(WizardStep step) {
  switch (step) {
    case kWelcomeStep:
      return new CWelcomePage;
    case kProjectSettingsStep:
      return new CProjectSettingsPage;
    case kImportStep:
      return new CImportPage;
    case kImageConfigStep:
      return new CStepPage(IDS_STEP_IMAGE_CONFIGURATION, kImageConfigHelp, 0);
    case kSoundStep:
      return new CStepPage(IDS_STEP_SOUND_FILES, kSoundHelp, IDB_SOUND_CORNER);
    case kMyProjectStep:
      return new CStepPage(IDS_STEP_MY_PROJECT, kMyProjectHelp, 0);
    case kOutputStep:
      return new CStepPage(IDS_STEP_OUTPUT, kOutputHelp, IDB_OUTPUT_CORNER);
    default:
      return nullptr;
  }
}
