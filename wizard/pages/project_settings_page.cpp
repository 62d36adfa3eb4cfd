/*
 * Previews the highlighted style while the page is active and applies the selection when it is
 * left. A highlight arms a short timer, its tick starts a worker that loads the style file, and
 * the result passes through m_loaded, guarded by m_lock, to a posted message that the
 * user-interface thread answers by showing the sample. Request numbers weed out results for older
 * highlights. Leaving stops the timer and waits for the worker before the style, and then the
 * title, go into the project.
 */
#include "wizard/pages/project_settings_page.h"

#include <cstddef>

#include "core/module.h"
#include "core/path_aliases.h"
#include "platform/profile_strings.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "shell/framework/progress_scope.h"
#include "show/scene.h"
#include "show/style.h"
#include "wizard/main_wizard_dlg.h"

BEGIN_MESSAGE_MAP(CProjectSettingsPage, CWizardPage)
ON_MESSAGE(WM_TIMER, CProjectSettingsPage::OnTimerMessage)
ON_MESSAGE(CProjectSettingsPage::WM_STYLE_SAMPLE_LOADED, CProjectSettingsPage::OnSampleLoaded)
END_MESSAGE_MAP()

namespace {

// The project's first scene when it is the style's title page, with a
// reference; else null.
ClScene* TitlePage(CSlideshowApp& app) {
  if (app.GetSceneCount() <= 0) return nullptr;
  ClScene* scene = app.GetScene(0);
  if (scene->GetFlags() & SCENE_TITLE_PAGE) return scene;
  // The caller releases only a page it receives, so a rejected scene is released here.
  scene->Release();
  return nullptr;
}

std::string WindowText(HWND window) {
  // One character more than the text, for the terminating null, then cut to what was copied:
  // "Rome" needs a buffer of 5 and ends with length 4.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

CProjectSettingsPage::CProjectSettingsPage() : CWizardPage(IDD_PROJECT_SETTINGS_PAGE) {
  m_styles.Bind(&m_root, IDC_STYLE_LIST, 0, IDC_STYLE_DESCRIPTION);
  m_root.Append(&m_styles);
}

CProjectSettingsPage::~CProjectSettingsPage() {
  // The worker uses this object, so it must end before the members go. The flag lets a worker that
  // has not begun loading skip the load, and the result is dropped last because the worker may
  // store one until it ends.
  m_stop = true;
  m_sampleThread = VrThread();
  DropLoadedSample();
}

BOOL CProjectSettingsPage::OnInitDialog() {
  const BOOL result = CWizardPage::OnInitDialog();
  SetHelpId(kHelpId);
  return result;
}

CMainWizardDlg* CProjectSettingsPage::GetWizard() const { return dynamic_cast<CMainWizardDlg*>(GetOwner()); }

BOOL CProjectSettingsPage::OnSetActive() {
  if (CMainWizardDlg* wizard = GetWizard()) wizard->ShowStylePreview(TRUE);
  // Left set by the last leave; while it stands, a worker skips its load.
  m_stop = false;
  if (CSlideshowApp* app = CSlideshowApp::Get()) {
    m_styles.SelectByPath(ExpandPath(app->GetStyleHolder().GetPath()).GetText());
    if (ClScene* page = TitlePage(*app)) {
      const char* title = page->GetTitleText();
      SetDlgItemTextA(m_hWnd, IDC_PROJECT_TITLE, title ? title : "");
      page->Release();
    }
  }
  ArmSampleTimer();
  return CWizardPage::OnSetActive();
}

BOOL CProjectSettingsPage::OnKillActive() {
  ApplyStyleOnLeave();
  return TRUE;
}

void CProjectSettingsPage::OnBinderChanged(UINT controlId, BOOL) {
  if (static_cast<int>(controlId) == IDC_STYLE_LIST) {
    // A highlighted style changes nothing of the project yet.
    SetModified(m_modifiedByOthers);
    ArmSampleTimer();
  } else {
    // Remembered so that a later highlight keeps the page marked as modified.
    m_modifiedByOthers = TRUE;
  }
}

void CProjectSettingsPage::ArmSampleTimer() {
  // A new number makes a load under way outdated. Setting a timer with the same ID restarts it, so
  // highlights at 0, 50 and 90 ms start one load, at about 190 ms.
  ++m_sampleRequest;
  if (m_hWnd) ::SetTimer(m_hWnd, kSampleTimer, kSampleDelayMs, nullptr);
}

LRESULT CProjectSettingsPage::OnTimerMessage(WPARAM id, LPARAM) {
  if (id != kSampleTimer) return 0;
  // One worker at a time: a tick that finds one loading tries again later.
  if (m_sampleLoading) return 0;
  // The earlier worker has stored its result by now, so replacing the thread waits at most for its
  // last steps.
  m_sampleThread = VrThread();
  ::KillTimer(m_hWnd, kSampleTimer);
  StartSampleLoad();
  return 0;
}

void CProjectSettingsPage::StartSampleLoad() {
  const std::string* path = m_styles.GetSelectedPath();
  if (!path) return;
  m_sampleLoading = true;
  m_sampleThread = VrThread([this, path = *path, request = m_sampleRequest] { LoadSample(path, request); });
}

// On the worker: the style is only loaded here; the user-interface thread
// makes it the preview's sample.
void CProjectSettingsPage::LoadSample(std::string path, unsigned request) {
  LoadedSample loaded;
  loaded.request = request;
  loaded.path = std::move(path);
  if (!m_stop) {
    try {
      loaded.style = new ClStyle;
      if (!loaded.style->LoadAndApply(loaded.path.c_str(), nullptr)) {
        loaded.style->Release();
        loaded.style = nullptr;
      }
    } catch (const ClException& error) {
      if (loaded.style) loaded.style->Release();
      loaded.style = nullptr;
      loaded.error = std::make_unique<ClException>(error);
    } catch (...) {
      if (loaded.style) loaded.style->Release();
      loaded.style = nullptr;
    }
  }
  {
    std::lock_guard<VrMutex> hold(m_lock);
    // A result not yet collected is replaced, and its style is released here because the struct
    // holds a plain pointer.
    if (m_loaded.style) m_loaded.style->Release();
    m_loaded = std::move(loaded);
  }
  m_sampleLoading = false;
  // Posted, not sent: the user-interface thread may itself be waiting for this worker to end.
  if (m_hWnd) ::PostMessageA(m_hWnd, WM_STYLE_SAMPLE_LOADED, 0, 0);
}

LRESULT CProjectSettingsPage::OnSampleLoaded(WPARAM, LPARAM) {
  LoadedSample loaded;
  {
    std::lock_guard<VrMutex> hold(m_lock);
    loaded = std::move(m_loaded);
    // Moving only copies the raw style pointer, so the slot must be cleared or the style would be
    // released twice. A second message then finds it empty and does nothing.
    m_loaded = LoadedSample();
  }
  ClModule* module = ClModule::GetModuleObject();
  HWND owner = module ? module->GetMainWindow() : nullptr;
  if (loaded.error) loaded.error->Report(owner);
  if (!loaded.style) return 0;
  CMainWizardDlg* wizard = GetWizard();
  // A sample stopped or asked for again since is not shown.
  if (wizard && !m_stop && loaded.request == m_sampleRequest) {
    try {
      wizard->GetPlayer().ShowStyleSample(loaded.style, nullptr, nullptr, nullptr, nullptr, IDS_STYLE_SAMPLE_TITLE);
      ++m_samplesShown;
      m_lastSamplePath = loaded.path;
    } catch (const ClException& error) {
      // A style whose presets this program cannot use (damaged, or made
      // for effects it does not have) is reported; the preview goes back
      // to the project.
      error.Report(owner);
      wizard->GetPlayer().ShowProject();
    }
  }
  // Ends the reference taken over from the worker, whether the sample was shown, outdated or
  // failed.
  loaded.style->Release();
  return 0;
}

void CProjectSettingsPage::DropLoadedSample() {
  std::lock_guard<VrMutex> hold(m_lock);
  if (m_loaded.style) m_loaded.style->Release();
  m_loaded = LoadedSample();
}

void CProjectSettingsPage::StopStylePreview() {
  m_stop = true;
  const HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  if (m_hWnd) ::KillTimer(m_hWnd, kSampleTimer);
  m_sampleThread = VrThread();  // waits for a worker still loading
  DropLoadedSample();
  if (CMainWizardDlg* wizard = GetWizard()) wizard->GetPlayer().ShowProject();
  ::SetCursor(old);
}

void CProjectSettingsPage::ApplyStyleOnLeave() {
  if (CMainWizardDlg* wizard = GetWizard()) wizard->ShowStylePreview(FALSE);
  StopStylePreview();
  CSlideshowApp* app = CSlideshowApp::Get();
  if (!m_skipApply && app) {
    ClStyle& holder = app->GetStyleHolder();
    const std::string* selected = m_styles.GetSelectedPath();
    // Paths are compared in expanded form, so a style already in use is not applied again.
    if (selected && *selected != ExpandPath(holder.GetPath()).GetText()) {
      try {
        CProgressScope scope;
        scope->EnableCancel(false);
        scope->SetText(ClString(static_cast<UINT>(IDS_APPLYING_STYLE)));
        holder.LoadAndApply(selected->c_str(), scope.Get());
        scope->Stop();
        WriteProfileStringA(kSettingsSection, kLastStyleKey, selected->c_str());
        // A style without a title page leaves a new project empty.
        if (app->GetSceneCount() > 0) app->SelectScene(0, 0);
      } catch (const ClException& error) {
        error.Report(m_hWnd);
      } catch (...) {
        // The project stays as the style left it.
      }
    }
    // Looked up after the style, which may have changed the first scene; the title is written even
    // when the style stayed the same.
    if (ClScene* page = TitlePage(*app)) {
      try {
        holder.SetTitleText(page, WindowText(::GetDlgItem(m_hWnd, IDC_PROJECT_TITLE)).c_str());
      } catch (const ClException& error) {
        error.Report(m_hWnd);
        if (CMainWizardDlg* wizard = GetWizard()) wizard->GetPlayer().ShowProject();
      }
      page->Release();
    }
  }
  // The skip covers a single leave.
  m_skipApply = FALSE;
}
