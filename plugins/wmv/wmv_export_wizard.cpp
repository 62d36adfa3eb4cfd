/*
 * Assembles the export wizard around one job and runs it modally over the host's window. The pages
 * receive the same job reference, so a path chosen on one page is what the later ones work with.
 * The job belongs to the caller, so the worker that uses it is joined when the modal loop returns
 * and again on destruction.
 */
#include "plugins/wmv/wmv_export_wizard.h"

#include "core/module.h"
#include "plugins/wmv/plg_module.h"
#include "resources/Vidmarrow/resource_ids.h"

namespace {

constexpr int kCaptionChars = 128;

// Cancel, Finish, Next (a gap after it), Back: laid out from the left as
// Back, Next, the gap, Finish, Cancel.
const TabButtonEntry kWizardButtons[] = {{kTabCancel, IDS_WIZARD_CANCEL, 0},
                                         {kTabOk, IDS_WIZARD_FINISH, 0},
                                         {kTabNext, IDS_WIZARD_NEXT, kTabButtonGap},
                                         {kTabPrevious, IDS_WIZARD_BACK, 0},
                                         {0, 0, 0}};

}  // namespace

CWmvExportWizard::CWmvExportWizard(WmvExportJob& job) : m_progress(new CWmvProgressPage(job)) {
  SetResourceModule(ClModule::GetInstance());
  char caption[kCaptionChars] = "";
  ClModule::LoadString(IDS_WIZARD_CAPTION, caption, sizeof caption);
  SetCaption(caption);
  m_sidePicture = ClModule::LoadBitmap(MAKEINTRESOURCEA(IDB_WIZARD_SIDE));
  SetSidePicture(m_sidePicture);
  SetStartPage(0);
  CPlgModuleBase* module = CPlgModuleBase::GetRegistered();
  PLGHost* host = module ? module->GetHost() : nullptr;
  // Without a registered module, a host or a host window, the parent window is left as the base
  // class set it.
  if (HWND owner = host ? host->GetWindow() : nullptr) m_pParentWnd = CWnd::FromHandle(owner);
  AddPage(new CWmvSettingsPage(job), TRUE);
  AddPage(new CWmvFilenamePage(job), TRUE);
  AddPage(m_progress, TRUE);
  AddPage(new CWmvCompletionPage(job), TRUE);
  AddButtons(kWizardButtons);
}

CWmvExportWizard::~CWmvExportWizard() {
  // The base class deletes the pages after this body, so m_progress is still valid here. After Run
  // the join returns at once.
  m_progress->JoinWorker();
  if (m_sidePicture) ::DeleteObject(m_sidePicture);
}

int CWmvExportWizard::Run() {
  const int result = RunModal(kOptions);
  m_progress->JoinWorker();
  return result;
}

void RunWmvExportWizard(WmvExportJob& job) {
  CWmvExportWizard wizard(job);
  wizard.Run();
}
