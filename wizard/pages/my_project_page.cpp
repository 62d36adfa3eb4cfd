/*
 * Moves the show to its start when the page becomes active and lends the page the wizard's
 * preview, sized to the client area; leaving hands the preview back.
 */
#include "wizard/pages/my_project_page.h"

#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "wizard/main_wizard_dlg.h"

namespace {

// Null when the page has no owner or the owner is another kind of object, so callers test it.
CMainWizardDlg* WizardOf(CWizardPage& page) { return dynamic_cast<CMainWizardDlg*>(page.GetOwner()); }

}  // namespace

CMyProjectPage::CMyProjectPage() : CWizardPage(IDD_MY_PROJECT_PAGE) { SetHelpId(kHelpId); }

BOOL CMyProjectPage::OnSetActive() {
  if (CSlideshowApp* app = CSlideshowApp::Get()) app->SetPosition(ClTime(0), 0);
  if (CMainWizardDlg* wizard = WizardOf(*this); wizard && m_hWnd) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    wizard->ShowPagePreview(&client, this);
  }
  return CWizardPage::OnSetActive();
}

BOOL CMyProjectPage::OnKillActive() {
  if (CMainWizardDlg* wizard = WizardOf(*this)) wizard->ShowPagePreview(nullptr, nullptr);
  return TRUE;
}
