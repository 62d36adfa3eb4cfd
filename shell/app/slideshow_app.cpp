/*
 * Brings the program up, runs its main window and takes it down again. InitInstance calls StartUp,
 * which registers classes, checks DirectX, loads the plug-ins and then stays inside the main
 * window's Run until that returns. Project files are read into an object of their own and taken
 * over only when the load succeeds, while missing linked files go through one prompt that reuses
 * the picture and sound dialogs. Those dialogs meet in RunFileDialog, which remembers a folder for
 * each key in the registry.
 */
#include "shell/app/slideshow_app.h"

#include <algorithm>
#include <cstring>

#include "core/exception.h"
#include "core/message_word.h"
#include "core/path_aliases.h"
#include "core/registry_access.h"
#include "effects/scene_effect_base.h"
#include "imaging/isolated_load.h"
#include "imaging/tpl/image.h"
#include "media/resource_manager.h"
#include "platform/file_association.h"
#include "platform/library.h"
#include "platform/native_path.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/project_open_error.h"
#include "shell/directx_version.h"
#include "shell/splash/splash_wnd.h"
#include "show/change_codes.h"
#include "show/change_notifier.h"
#include "show/enhance_settings.h"
#include "show/scene.h"
#include "titles/register_titles.h"

namespace {

constexpr UINT WM_PROJECT_MODIFIED = WM_APP + 0x110;
constexpr const char kAppName[] = "Vistrelle Rizurez";
constexpr const char kRegistryKey[] = "Talvane";
constexpr const char kHelpFolder[] = "{PRG}\\Help";
constexpr int kRecentFiles = 4;
constexpr int kSplashFadeMs = 1000;
constexpr DWORD kVersionSize = 40;
constexpr DWORD kDefaultPathSize = MAX_PATH;
constexpr const char kFilePathsSection[] = "GUI\\FilePaths";
constexpr const char kRecentSection[] = "Recent File List";
// Open dialogs: explorer style, file and path must exist, no read-only box;
// several files when the caller gave a size.
constexpr DWORD kOpenFlags = 0x81804;
// Differs from the word above only by 0x200, OFN_ALLOWMULTISELECT, the bit RunFileDialog tests
// when it remembers the folder.
constexpr DWORD kOpenManyFlags = 0x81A04;
constexpr UINT kTooManyFilesWord =
    IDS_TOO_MANY_FILES | message_word::kError | message_word::kAbortButton | message_word::kRetryButton;
constexpr UINT kNoRememberOptions = message_options::kNoCheckBox | message_options::kDefaultRetry;
constexpr UINT kWhiteOpaque = 0xFFFFFFFF;

constexpr const char kDocumentType[] = "Vistrelle.Document";
constexpr const char kDocumentName[] = "Vistrelle Project";
constexpr const char kExtension[] = ".VXP";
constexpr int kIconIndex = 1;

// Must be set before InitInstance; while it is null, StartUp ends without running a window.
CSlideshowApp::MainWindowMaker g_mainWindowMaker = nullptr;

long QueryDirectXVersion(DWORD* packed, char* text, int size) { return GetDirectXVersion(packed, text, size); }

void PostBusyChange(int code, int param) { ClChangeNotifier::Instance().Post(code, param); }

}  // namespace

// Null before StartUp has set the main window and again once its Run has ended, so callers must
// expect no window.
HWND CAppPluginList::GetWindow() {
  CWinApp* app = AfxGetApp();
  return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

HWND CAppModule::GetMainWindow() {
  CWinApp* app = AfxGetApp();
  return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

void CAppModule::GetTitle(ClString& title) {
  char text[64] = "";
  LoadString(IDS_APP_TITLE, text, sizeof text);
  title = text;
}

CSlideshowApp::CSlideshowApp() {
  CAppBusyState::SetChangePoster(&PostBusyChange);
  m_plugins.SetExportHost(&m_exportProject, &m_exportProgress);
}

CSlideshowApp::~CSlideshowApp() {
  // The style goes before the project that holds it.
  ReleaseStyle();
  CAppBusyState::SetChangePoster(nullptr);
  m_splash.reset();
}

// Null when there is no application object or it is of another class.
CSlideshowApp* CSlideshowApp::Get() { return dynamic_cast<CSlideshowApp*>(AfxGetApp()); }

void CSlideshowApp::SetMainWindowMaker(MainWindowMaker maker) { g_mainWindowMaker = maker; }

void CSlideshowApp::SetArguments(const std::vector<std::string>& arguments) {
  m_flags.clear();
  m_openPath.clear();
  for (const std::string& argument : arguments) {
    // "--nosplash" is kept as "nosplash", the form HasFlag compares without regard to case. A lone
    // "-" is too short to be a flag and counts as a path; paths after the first are ignored.
    if (argument.size() > 1 && argument[0] == '-') {
      m_flags.push_back(argument.substr(argument.find_first_not_of('-')));
    } else if (m_openPath.empty()) {
      m_openPath = argument;
    }
  }
}

bool CSlideshowApp::HasFlag(const char* flag) const {
  for (const std::string& f : m_flags)
    if (strcasecmp(f.c_str(), flag) == 0) return true;
  return false;
}

// StartUp runs the main window modally, so TRUE comes back only after that window has closed, not
// when the program is ready. An error thrown at any point up to then is shown here and gives
// FALSE.
BOOL CSlideshowApp::InitInstance() {
  try {
    StartUp();
    return TRUE;
  } catch (const ClException& error) {
    ClModule::ShowError(nullptr, error);
  } catch (...) {
    // Whatever is not a ClException carries no text to show, so it gets the general start-up
    // message.
    ClException error;
    error.SetMessage(IDS_ERR_INITIALIZATION);
    ClModule::ShowError(nullptr, error);
  }
  return FALSE;
}

void CSlideshowApp::StartUp() {
  InitCommonControls();
  if (!HasFlag(kNoSplashFlag)) {
    m_splash = std::make_unique<CTAFSplashWnd>(IDB_SPLASH);
    // A splash whose window could not be made is dropped here, so the null tests further down also
    // cover that case.
    if (!m_splash->GetSafeHwnd()) m_splash.reset();
  }
  m_module.Initialize(ClModule::GetInstance());
  // The lower layers' registrations, once.
  ClEnhanceSettings::Register();
  RegisterEffectClasses();
  RegisterTitleClasses();
  ClProject::SetDirectXVersionQuery(&QueryDirectXVersion);
  // Throws when DirectX is too old, which ends start-up before the project is initialized or a
  // plug-in loaded.
  CheckDirectXVersion();
  ClProject::Initialize(0);
  m_pszAppName = kAppName;
  SetRegistryKey(kRegistryKey);
  ClString help = ExpandPath(kHelpFolder);
  help.Append("\\");
  SetHelpFile(help);
  // The result is not used: the program starts even when the file type could not be registered.
  RegisterFileTypes();
  SetStyle(&m_style);
  LoadStdProfileSettings(kRecentFiles);
  // The splash pointer is null when the splash was suppressed or failed.
  m_plugins.LoadPlugins(m_splash.get());
  if (m_splash) {
    char version[kVersionSize] = "";
    // The text is set only when a version was read and is not empty.
    if (RegReadMachine(REG_SZ, nullptr, "Version", version, sizeof version, "") && version[0])
      m_splash->SetText(version);
    m_splash->StartFade(kSplashFadeMs);
  }
  GetResourceManager()->SetBackgroundLoading(true);
  // The first photo the user brings in loads as fast as the next.
  PrepareFirstPictureLoad();
  if (g_mainWindowMaker) {
    std::unique_ptr<CAppMainWindow> main = g_mainWindowMaker();
    // From here until Run ends, message boxes, file dialogs and project change messages find their
    // window through this pointer.
    m_pMainWnd = main->GetWindow();
    try {
      main->Run(m_openPath.c_str());
    } catch (...) {
      // The window object is destroyed as the exception leaves this block, so the pointer is
      // cleared first; InitInstance then shows the error without a main window. The normal way out
      // below clears it for the same reason.
      m_pMainWnd = nullptr;
      throw;
    }
    m_pMainWnd = nullptr;
  }
}

// Background loading is switched off before the style and the project are released.
int CSlideshowApp::ExitInstance() {
  // The splash goes with everything else, even when its fade is still due.
  m_splash.reset();
  GetResourceManager()->SetBackgroundLoading(false);
  // A ClException from the release is reported and goes no further, so the help is still closed
  // and the recent file list still written.
  try {
    ReleaseStyle();
    ClProject::Clear();
  } catch (const ClException& error) {
    error.Report(nullptr);
  }
  CloseHelp();
  // Writes back the list that LoadStdProfileSettings set up at the start.
  if (CRecentFileList* recent = GetRecentFileList()) recent->WriteList(this, kRecentSection);
  return CTAFWinApp::ExitInstance();
}

// When the read throws, TakeLoaded is not reached and the open project stays as it was.
void CSlideshowApp::OpenProject(const char* path, ClProgress* progress) {
  std::unique_ptr<ClProject> loaded = ReadProject(path, progress);
  TakeLoaded(*loaded);
}

std::unique_ptr<ClProject> CSlideshowApp::ReadProject(const char* path, ClProgress* progress) {
  return WithProjectOpenError(path, [&] { return ReadFile(path, progress); });
}

BOOL CSlideshowApp::BrowseImageFiles(char* buffer, int size, HWND owner) {
  return BrowseFiles(buffer, size, owner, IDS_IMAGE_FILTER, "BmpPath");
}

BOOL CSlideshowApp::BrowseAudioFiles(char* buffer, int size, HWND owner) {
  return BrowseFiles(buffer, size, owner, IDS_SOUND_FILTER, "SoundPath");
}

// Size 0 asks for a single file in a buffer of MAX_PATH, which is what the prompt passes to its
// browse function. The null owner makes BrowseFiles use the main window.
int CSlideshowApp::LocateImageFile(char* path, char* replacement) {
  return m_missingFiles.Ask(nullptr, CMissingFilePrompt::Kind::Picture, path, replacement,
                            [this](char* chosen) { return BrowseImageFiles(chosen, 0, nullptr) != FALSE; });
}

int CSlideshowApp::LocateAudioFile(char* path, char* replacement) {
  return m_missingFiles.Ask(nullptr, CMissingFilePrompt::Kind::Sound, path, replacement,
                            [this](char* chosen) { return BrowseAudioFiles(chosen, 0, nullptr) != FALSE; });
}

BOOL CSlideshowApp::BrowseFiles(char* buffer, int size, HWND owner, UINT filter, const char* key) {
  ClString filterText(filter);
  // The fields not set below stay zero; the null initial folder is what makes RunFileDialog look
  // up the one remembered for the key.
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner ? owner : (m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr);
  request.lpstrFilter = filterText;
  request.lpstrFile = buffer;
  request.nMaxFile = static_cast<DWORD>(size ? size : MAX_PATH);
  request.nFilterIndex = 1;
  request.Flags = size ? kOpenManyFlags : kOpenFlags;
  return RunFileDialog(&request, key, TRUE, TRUE);
}

// Completes the caller's request, runs the Open or Save dialog and, on success, can remember the
// folder under the key. The filter in the request is replaced only for the duration of the call.
BOOL CSlideshowApp::RunFileDialog(OPENFILENAMEA* request, const char* key, BOOL open, BOOL remember) {
  // The filter text's line ends are its separators.
  const char* const callersFilter = request->lpstrFilter;
  std::string filter = callersFilter ? callersFilter : "";
  for (char& c : filter)
    if (c == '\n') c = '\0';
  // The dialog reads pairs of zero-ended strings up to an empty one: "Pictures\n*.bmp\n" becomes
  // "Pictures", "*.bmp" and then this extra zero as the end of the list.
  filter.push_back('\0');
  request->lpstrFilter = filter.c_str();
  char folder[kDefaultPathSize] = "";
  const char* file = request->lpstrFile ? request->lpstrFile : "";
  // The remembered folder is used only when the caller named none and the preset file name holds
  // no drive or folder of its own.
  if (!request->lpstrInitialDir && !std::strchr(file, ':') && !std::strchr(file, '\\') && !std::strchr(file, '/')) {
    GetDefaultFolder(key, folder);
    request->lpstrInitialDir = folder;
  }
  BOOL result;
  if (open) {
    char saved[4];
    // When the buffer is too small, the dialog overwrites its first bytes with the size it needs.
    // The saved bytes are put back before a retry, so that the dialog does not take that number
    // for a file name.
    std::memcpy(saved, request->lpstrFile, sizeof saved);
    for (;;) {
      result = GetOpenFileNameA(request);
      // Only a selection too large for the buffer leads to the question and a retry; a cancel or
      // any other error ends the loop with a result of FALSE.
      if (result || CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) break;
      const int answer = ClModule::ShowRememberedMessage(request->hwndOwner, kTooManyFilesWord, kNoRememberOptions);
      if (answer != IDRETRY) break;
      std::memcpy(request->lpstrFile, saved, sizeof saved);
    }
  } else {
    result = GetSaveFileNameA(request);
  }
  // The edited filter is a local string that ends with this call, so the caller gets its own
  // pointer back.
  request->lpstrFilter = callersFilter;
  if (result && remember) {
    std::string chosen = request->lpstrFile;
    // With several files the buffer starts with the folder.
    if (!(request->Flags & OFN_ALLOWMULTISELECT)) {
      // "C:\Photos\a.jpg" is cut at the last separator to "C:\Photos"; a name without a separator
      // leaves an empty folder.
      size_t last = chosen.find_last_of("\\/");
      chosen.erase(last == std::string::npos ? 0 : last);
    }
    RememberFolder(key, chosen.c_str());
  }
  return result;
}

// The folder buffer must hold kDefaultPathSize characters. A missing, unreadable or empty entry,
// or one that is not a string, gives the default for the key.
int CSlideshowApp::GetDefaultFolder(const char* key, char* folder) {
  // A stored folder of any length, cut to the caller's buffer.
  std::string stored;
  HKEY section = nullptr;
  const std::string path = std::string(kProductRegistryKey) + "\\" + kFilePathsSection;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &section) == ERROR_SUCCESS) {
    DWORD type = 0, size = 0;
    // The first query fetches only type and size, so that the buffer can be made to fit.
    if (RegQueryValueExA(section, key, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size) {
      // The extra zero ends the text even when the value was stored without its terminator.
      std::vector<char> text(size + 1, '\0');
      if (RegQueryValueExA(section, key, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS)
        stored = text.data();
    }
    RegCloseKey(section);
  }
  if (stored.empty()) {
    const char* fallback = std::strcmp(key, "BmpPath") == 0   ? "{IMG}"
                           : std::strcmp(key, "PrjPath") == 0 ? "{USR}\\Vistrelle"
                                                              : "{USR}";
    stored = ExpandPath(fallback).GetText();
  }
  // At most 259 characters are copied, which leaves room for the closing zero.
  const size_t length = std::min(stored.size(), static_cast<size_t>(kDefaultPathSize - 1));
  std::memcpy(folder, stored.data(), length);
  folder[length] = '\0';
  return 1;
}

void CSlideshowApp::RememberFolder(const char* key, const char* folder) {
  // The profile's section "GUI\FilePaths", which is under the product key.
  RegWriteUser(REG_SZ, kFilePathsSection, key, folder, static_cast<DWORD>(std::strlen(folder) + 1));
}

// An index out of range and anything the project throws both become null, so callers need only one
// test.
ClScene* CSlideshowApp::GetSelectedScene() {
  try {
    int atTransition = 0;
    const int index = GetCurrentScene(&atTransition);
    if (index < 0 || index >= GetSceneCount()) return nullptr;
    return GetScene(index);
  } catch (...) {
    return nullptr;
  }
}

// Writes the document type with its icon and command first, then the extension, then the desktop's
// association. The first failed write returns FALSE and leaves the earlier keys in place.
BOOL CSlideshowApp::RegisterFileTypes() {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  const std::string path = program;
  if (!RegWriteClasses(kDocumentType, nullptr, kDocumentName)) return FALSE;
  const std::string iconKey = std::string(kDocumentType) + "\\DefaultIcon";
  const std::string icon = path + "," + std::to_string(kIconIndex);
  if (!RegWriteClasses(iconKey.c_str(), nullptr, icon.c_str())) return FALSE;
  const std::string commandKey = std::string(kDocumentType) + "\\shell\\open\\command";
  const std::string command = path + " \"%1\"";
  if (!RegWriteClasses(commandKey.c_str(), nullptr, command.c_str())) return FALSE;
  // Another program's document type for the extension is left alone.
  char current[MAX_PATH] = "";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kExtension, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof current;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(current), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      current[0] = '\0';
    RegCloseKey(key);
  }
  // An extension held by another type only skips this write; the desktop's association below is
  // still registered and decides the result.
  if ((!current[0] || std::strcmp(current, kDocumentType) == 0) && !RegWriteClasses(kExtension, nullptr, kDocumentType))
    return FALSE;
  const VrFileAssociation association{"vistrelle-rizurez", kAppName, program, "application/x-vistrelle-project",
                                      kDocumentName,       "*.vxp"};
  return VrRegisterFileAssociation(association) ? TRUE : FALSE;
}

void CSlideshowApp::OnProjectChanged() {
  // Posted, not sent: the project goes on at once and the window handles the change from its
  // message queue. Without a window the change goes unannounced.
  if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->PostMessage(WM_PROJECT_MODIFIED);
}

int CSlideshowApp::BuildCloudMask(const TPLImage*, const TPLImage*, TPLImage* mask, double, double) {
  if (!mask) return 0;
  // TPLFillImage returns 0 on success, while this call answers 1 for success and 0 for failure.
  return TPLFillImage(mask, kWhiteOpaque, TPL_COLOR_RGBA) == 0 ? 1 : 0;
}
