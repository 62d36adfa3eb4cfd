// The main wizard's project file commands: New, Open, Save and Save As, the
// question before a modified project goes, and the pause of the preview
// around a save or an edit.
#include <memory>

#include "core/exception.h"
#include "core/message_word.h"
#include "core/module.h"
#include "media/resource_manager.h"
#include "platform/win/file_dialog.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/progress_scope.h"
#include "wizard/main_wizard_dlg.h"
#include "wizard/pages/wizard_page.h"

namespace {

constexpr const char kProjectFolderKey[] = "PrjPath";
constexpr const char kProjectExtension[] = "VXP";
constexpr DWORD kOpenFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
constexpr DWORD kSaveFlags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

// "Save changes to the project?": a warning with Yes and No, whose answer
// is never remembered.
constexpr UINT kSaveChangesWord =
    IDS_SAVE_CHANGES | message_word::kWarning | message_word::kYesButton | message_word::kNoButton;
constexpr UINT kSaveChangesOptions = message_options::kNoCheckBox | message_options::kDefaultYes;

// The file dialog's request for a project file: the path it fills in.
OPENFILENAMEA ProjectFileRequest(HWND owner, const char* filter, char (&path)[MAX_PATH], DWORD flags) {
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.lpstrFilter = filter;
  request.lpstrFile = path;
  request.nMaxFile = sizeof path;
  request.Flags = flags;
  return request;
}

}  // namespace

CPausePlayerScope::CPausePlayerScope(CMainWizardDlg& dialog) : m_player(dialog.GetPlayer()) {
  if (m_player.IsPlaying()) m_player.Stop(0);
}

// The preview plays after the scope whether or not it played before: an
// edit made inside it is shown at once (a player without a display window
// does not start).
CPausePlayerScope::~CPausePlayerScope() {
  try {
    if (!m_player.IsPlaying()) m_player.TogglePlay();
  } catch (const ClException&) {  // a preview that cannot start again stays still
  }
}

namespace {

// Runs a file command of the application under a progress dialog with its
// text; a failure is reported over the wizard.
template <typename Command>
bool RunWithProgress(HWND owner, UINT text, Command command) {
  try {
    CProgressScope scope;
    scope->SetText(ClString(text));
    command(scope.Get());
    return true;
  } catch (const ClException& error) {
    error.Report(owner);
    return false;
  }
}

}  // namespace

bool CMainWizardDlg::LoadProject(const char* path, const std::function<void()>& replacing) {
  CSlideshowApp* app = CSlideshowApp::Get();
  std::unique_ptr<ClProject> loaded;
  if (!RunWithProgress(m_hWnd, IDS_LOADING_PROJECT,
                       [&](ClProgress* progress) { loaded = app->ReadProject(path, progress); }))
    return false;
  if (replacing) replacing();
  try {
    app->TakeLoaded(*loaded);
  } catch (const ClException& error) {
    error.Report(m_hWnd);  // the show is the loaded one, as far as it came
  }
  // Changed only when missing files were found elsewhere: the new links
  // are the user's to save.
  m_modified = app->GetResourceManager()->RelinkedAtLoad() ? 1 : 0;
  m_untitled = 0;
  return true;
}

bool CMainWizardDlg::SaveProject(const char* path) {
  return RunWithProgress(m_hWnd, IDS_SAVING_PROJECT,
                         [path](ClProgress* progress) { CSlideshowApp::Get()->SaveFile(path, progress); });
}

BOOL CMainWizardDlg::ConfirmSave() {
  if (m_player.IsPlaying()) m_player.Stop(0);
  if (!m_modified) return TRUE;
  if (ClModule::ShowRememberedMessage(m_hWnd, kSaveChangesWord, kSaveChangesOptions) != IDYES) return TRUE;
  return Save();
}

void CMainWizardDlg::New() {
  if (IsBusy() || !ConfirmSave()) return;
  SetActivePage(kProjectSettingsStep, kLinkAbsolute);
  CSlideshowApp* app = CSlideshowApp::Get();
  app->Clear();
  // The bound style styles the empty project again.
  app->SetStyle(&app->GetStyleHolder());
  // The step was filled from the project before it was cleared: it reads the
  // new one again, so the old title does not pass into the new project.
  auto* settings = dynamic_cast<CWizardPage*>(GetPage(kProjectSettingsStep));
  if (settings && GetCurrentPage() == kProjectSettingsStep) settings->OnSetActive();
  m_untitled = 1;
  m_modified = 0;
}

void CMainWizardDlg::Open() {
  // Unsaved edits are not dropped without a word.
  if (IsBusy() || !ConfirmSave()) return;
  char path[MAX_PATH] = "";
  const ClString filter(static_cast<UINT>(IDS_PROJECT_FILTER));
  OPENFILENAMEA request = ProjectFileRequest(m_hWnd, filter, path, kOpenFlags);
  if (!CSlideshowApp::Get()->RunFileDialog(&request, kProjectFolderKey, TRUE, TRUE)) return;
  // A file that cannot be opened is refused before the project is given up.
  (void)LoadProject(path, [this] {
    if (auto* page = dynamic_cast<CWizardPage*>(GetPage(GetCurrentPage()))) page->OnProjectOpening();
    SetActivePage(kImportStep, kLinkAbsolute);
  });
}

BOOL CMainWizardDlg::Save() {
  if (IsBusyLevel(CAppBusyState::kProgressOpen)) return FALSE;
  char path[MAX_PATH] = "";
  CSlideshowApp::Get()->GetFilePath(path);
  if (!path[0] || m_untitled) return SaveAs();
  CPausePlayerScope pause(*this);
  if (!SaveProject(path)) return FALSE;
  m_modified = 0;
  m_untitled = 0;
  return TRUE;
}

BOOL CMainWizardDlg::SaveAs() {
  if (IsBusyLevel(CAppBusyState::kProgressOpen)) return FALSE;
  CPausePlayerScope pause(*this);
  char path[MAX_PATH] = "";
  const ClString filter(static_cast<UINT>(IDS_PROJECT_FILTER));
  OPENFILENAMEA request = ProjectFileRequest(m_hWnd, filter, path, kSaveFlags);
  request.lpstrDefExt = kProjectExtension;
  if (!CSlideshowApp::Get()->RunFileDialog(&request, kProjectFolderKey, FALSE, TRUE)) return FALSE;
  if (!SaveProject(path)) return FALSE;
  m_modified = 0;
  m_untitled = 0;
  return TRUE;
}
