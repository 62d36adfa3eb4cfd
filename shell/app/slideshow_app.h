// The application object: the framework application, the show's project
// and the busy state in one, with the program-wide services (module object,
// plug-in list, splash). Its start-up brings the program up in a fixed
// order and runs the main window modally for the program's whole life;
// ExitInstance takes it down again, so that no window, timer or toolkit
// object outlives it. It also owns the file dialogs for pictures and sound
// and the project file type's registration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/module.h"
#include "playback/plugin_list.h"
#include "playback/project_export.h"
#include "shell/app/app_export_progress.h"
#include "shell/app/missing_file_prompt.h"
#include "shell/framework/app_busy_state.h"
#include "shell/framework/taf_win_app.h"
#include "show/project.h"
#include "show/style.h"

class CTAFSplashWnd;
class ClProgress;
class ClScene;
struct OPENFILENAMEA;

// The main window the application runs. The wizard stands above the shell,
// so the program names its main window by a maker (SetMainWindowMaker).
class CAppMainWindow {
 public:
  virtual ~CAppMainWindow() = default;
  virtual CWnd* GetWindow() = 0;
  // Runs modally with the project to open (possibly empty).
  virtual INT_PTR Run(const char* projectPath) = 0;
};

// The module object of the program: its boxes belong to the main window,
// its title is string 200.
class CAppModule : public ClModule {
 public:
  HWND GetMainWindow() override;
  void GetTitle(ClString& title) override;
};

// The program's plug-in list: plug-ins' boxes belong to the main window.
class CAppPluginList : public ClPluginList {
 public:
  HWND GetWindow() override;
};

class CSlideshowApp : public CTAFWinApp, public ClProject, public CAppBusyState {
 public:
  using MainWindowMaker = std::unique_ptr<CAppMainWindow> (*)();
  // The command-line flag that suppresses the splash ("--nosplash").
  static constexpr const char kNoSplashFlag[] = "nosplash";

  CSlideshowApp();
  ~CSlideshowApp() override;

  static CSlideshowApp* Get();
  static void SetMainWindowMaker(MainWindowMaker maker);

  // The command line: arguments starting with '-' are flags (the dashes
  // removed), the first other one is the project to open.
  void SetArguments(const std::vector<std::string>& arguments);

  BOOL InitInstance() override;
  int ExitInstance() override;

  // The Open dialog for pictures (filter 6400, folder "BmpPath") or sound
  // (6401, "SoundPath"); size 0 means one file in a 260-character buffer,
  // else several files in `size` characters.
  BOOL BrowseImageFiles(char* buffer, int size, HWND owner);
  BOOL BrowseAudioFiles(char* buffer, int size, HWND owner);
  BOOL RunFileDialog(OPENFILENAMEA* request, const char* key, BOOL open, BOOL remember);
  // The remembered folder of the key (at most 260 characters), else
  // "{IMG}" for "BmpPath", "{USR}\Vistrelle" for "PrjPath", "{USR}"
  // otherwise, expanded. Returns 1.
  int GetDefaultFolder(const char* key, char* folder);
  void RememberFolder(const char* key, const char* folder);
  // Opens a project file in place of the project (ReadProject, then
  // TakeLoaded).
  void OpenProject(const char* path, ClProgress* progress);
  // The project file loaded into a project of its own (ClProject::ReadFile),
  // asking the user for linked files that moved; the project stays as it
  // is. A file that cannot be opened throws ClErrProjectOpen, which names it
  // and says what is wrong.
  std::unique_ptr<ClProject> ReadProject(const char* path, ClProgress* progress);
  // The project's current scene with a reference, or null.
  ClScene* GetSelectedScene();
  // The project file type: the classes-hive keys and the desktop's
  // association.
  BOOL RegisterFileTypes();

  // The project's host.
  void OnProjectChanged() override;
  int BuildCloudMask(const TPLImage* scene, const TPLImage* cloud, TPLImage* mask, double direction,
                     double speed) override;
  // A file the project links is missing: the user finds it or goes on
  // without it (CMissingFilePrompt).
  int LocateImageFile(char* path, char* replacement) override;
  int LocateAudioFile(char* path, char* replacement) override;
  void ForgetLocateAnswers() override { m_missingFiles.Forget(); }

  // The busy state's window.
  CWnd* GetMainWindow() const override { return m_pMainWnd; }

  // The style the project is bound to; the pages that insert pictures, edit
  // titles and load styles work on it.
  ClStyle& GetStyleHolder() { return m_style; }
  CAppPluginList& GetPluginList() { return m_plugins; }
  CTAFSplashWnd* GetSplash() const { return m_splash.get(); }
  const std::string& GetProjectToOpen() const { return m_openPath; }
  bool HasFlag(const char* flag) const;

 private:
  void StartUp();
  BOOL BrowseFiles(char* buffer, int size, HWND owner, UINT filter, const char* key);

  CAppModule m_module;
  ClStyle m_style;
  // What the plug-in list's exports run over: the project and the progress
  // dialog. They go after the list that points at them.
  ClProjectExport m_exportProject{*this};
  CAppExportProgress m_exportProgress{*this};
  CAppPluginList m_plugins;
  std::unique_ptr<CTAFSplashWnd> m_splash;
  CMissingFilePrompt m_missingFiles;
  std::vector<std::string> m_flags;
  std::string m_openPath;
  bool m_comInitialized = false;
};
