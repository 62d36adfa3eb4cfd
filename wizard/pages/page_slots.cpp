/*
 * Creates the page object for a wizard step with a switch over the step number.
 */
#include "wizard/pages/page_slots.h"

#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "wizard/pages/image_config_page.h"
#include "wizard/pages/import_page.h"
#include "wizard/pages/my_project_page.h"
#include "wizard/pages/output_page.h"
#include "wizard/pages/project_settings_page.h"
#include "wizard/pages/sound_page.h"
#include "wizard/pages/step_page.h"
#include "wizard/pages/welcome_page.h"

CWizardPage* MakeStepPage(WizardStep step) {
  switch (step) {
    case kWelcomeStep:
      return new CWelcomePage;
    case kProjectSettingsStep:
      return new CProjectSettingsPage;
    case kImportStep:
      return new CImportPage;
    case kImageConfigStep:
      return new CImageConfigPage;
    case kSoundStep:
      return new CSoundPage;
    case kMyProjectStep:
      return new CMyProjectPage;
    case kOutputStep:
      // The output page needs the application's plug-in list for its constructor; with no
      // application object a plain step page stands in, with the same help ID and corner picture.
      if (CSlideshowApp* app = CSlideshowApp::Get()) return new COutputPage(app->GetPluginList());
      return new CStepPage(IDS_STEP_OUTPUT, COutputPage::kHelpId, IDB_OUTPUT_CORNER);
    default:
      // kStepCount and values outside the steps end here, so callers must expect null.
      return nullptr;
  }
}
