// The application's main window: the wizard's seven steps with the help
// pane beside them, the preview with its playback bar, the button row, the
// Advanced menu with the project file commands, the line that shows the
// update server's message as a link, and the reactions to the busy level
// and to project changes. The application runs it modally for the
// program's whole life; SIGTERM and SIGINT close it as Close does.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "core/string.h"
#include "playback/preview_player.h"
#include "shell/app/slideshow_app.h"
#include "shell/update/update_check.h"
#include "show/change_listener.h"
#include "ui/tui/tui_tab_dialog.h"
#include "wizard/pages/page_slots.h"
#include "wizard/playback_bar.h"

// The wizard is a skinned tab dialog in wizard mode.
using CMainWizardBase = CTUITabDialog;

class CMainWizardDlg : public CMainWizardBase, public ClChangeListener {
 public:
  static constexpr UINT WM_PROJECT_MODIFIED = WM_APP + 0x110;
  static constexpr int kBusyChange = 0x10000001;
  // The options of the wizard (the tab dialog's flags).
  static constexpr UINT kWizardOptions = 0x399;
  // Longest link the message line opens.
  static constexpr size_t kMaxLinkLength = 2048;

  CMainWizardDlg();
  ~CMainWizardDlg() override;

  // Buttons of the wizard.
  static constexpr UINT kAdvanced = 1100;
  static constexpr UINT kPreview = 33005;
  // The help pane in the side area.
  static constexpr const char kHelpWindowType[] = "HelpPaneWnd";
  static constexpr UINT kFirstHelpTopic = 10;

  // Where the preview shows.
  enum PreviewMode : int {
    kNoPreview = 0,
    kStylePreview = 1,  // above the help pane
    kPagePreview = 2,   // in a page, with the bar
    kFullPreview = 3,   // over the pages, the bar in the button strip
  };

  // Shows the side picture, runs the wizard with the project to open.
  virtual INT_PTR Run(const char* projectPath);

  BOOL OnInitDialog() override;
  BOOL OnButton(UINT id) override;
  void RefreshDecorations() override;
  // The strip has no default button: Enter inside a page presses nothing.
  UINT DefaultButton() const override { return 0; }
  void CreateSidePane(int left, int top, int right, int bottom) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnChange(int code, int param) override;

  // The preview.
  void SetPreviewMode(int mode, const RECT* rect = nullptr, CWnd* page = nullptr);
  void ShowStylePreview(BOOL on) { SetPreviewMode(on ? kStylePreview : kNoPreview); }
  void ShowPagePreview(const RECT* rect, CWnd* page) { SetPreviewMode(rect ? kPagePreview : kNoPreview, rect, page); }
  // The full preview on or off; 0 when the page shown refuses.
  int TogglePreview(int on);
  int GetPreviewMode() const { return m_previewMode; }
  CPreviewPlayer& GetPlayer() { return m_player; }
  CPlaybackBar& GetBar() { return m_bar; }
  HWND GetHelpPane() const { return m_helpPane; }

  // The project file commands. Open, Save and Save As leave the project
  // untitled or modified as it was unless they succeed.
  void New();
  void Open();
  BOOL Save();
  BOOL SaveAs();
  // Asks to save a modified project; FALSE when the user chose to save and
  // the save failed or was cancelled (the wizard stays).
  BOOL ConfirmSave();
  BOOL IsModified() const { return m_modified.load() != 0; }
  BOOL IsUntitled() const { return m_untitled; }

  // Reads the stored update message and shows it (or hides the line).
  void ShowMessage();
  // The message line was clicked: opens the link.
  void OnMessageLink();
  const ClString& GetMessageLink() const { return m_messageLink; }
  int GetMessageIcon() const { return m_messageIcon; }

  // Whether the busy level allows commands.
  static bool IsBusy();

 protected:
  void OnAdvanced();
  void OnAbout();
  void OnCheckForUpdates();
  void OnUpdateCheckForUpdates(CCmdUI* state);
  void OnUpgrade();
  void OnShowUpdateMessage() { ShowMessage(); }
  void OnMessageClicked() { OnMessageLink(); }
  void OnAppExit();
  void OnUpdateUpgrade(CCmdUI* state);
  void OnUpdateFileCommand(CCmdUI* state);
  void OnUpdatePreview(CCmdUI* state);
  void OnPreviewCommand();
  void OnTransportCommand(UINT id);
  void OnFileNew() { New(); }
  void OnFileOpen() { Open(); }
  void OnFileSave() { Save(); }
  void OnFileSaveAs() { SaveAs(); }
  LRESULT OnTimerMessage(WPARAM id, LPARAM);
  LRESULT OnFrameReady(WPARAM, LPARAM);
  LRESULT OnTCard(WPARAM action, LPARAM data);
  LRESULT OnCloseMessage(WPARAM, LPARAM);
  LRESULT OnProjectModified(WPARAM, LPARAM);
  LRESULT OnEraseBackground(WPARAM wParam, LPARAM);
  LRESULT OnWizardKickIdle(WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroyWindow(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // The checker whose end posts the show-message command to the dialog.
  class CUpdateChecker : public ClWorkerThread {
   public:
    explicit CUpdateChecker(CMainWizardDlg& dialog) : m_dialog(dialog) {}
    ~CUpdateChecker() override { Stop(); }
    void OnDone() override;

   private:
    CMainWizardDlg& m_dialog;
  };

  void LayOut();
  bool DrawMessageIcon(const DRAWITEMSTRUCT& item);
  void PutIconsOnButtons();
  void CreateMessageControls();
  void DestroyMessageControls();
  void EnableButtons(bool enable);
  void ShowButtons(bool show);
  void AddSteps();
  // Ends the dialog with the result once the project is saved or need not be.
  void CloseWizard(UINT id);
  void DestroyHelpPane();
  void ShowHelpTopic(UINT topic);
  void LeavePreviewMode(int mode);
  void EnterPreviewMode(int mode, const RECT* rect, CWnd* page);
  // Loads the project file under a progress scope, once; only a file that
  // loaded replaces the project, after `replacing` ran (the page that is
  // left leaves its edits to the project it was made for). False after an
  // error, shown, with the project, its page and its "changed" flag as
  // they were.
  bool LoadProject(const char* path, const std::function<void()>& replacing = {});
  bool SaveProject(const char* path);
  static std::string ReadUpgradeLink();
  static bool IsBusyLevel(int level);

  // The desktop (no window) as the owner: the splash, active while it
  // fades, must not own the main window, which would go with it.
  CWnd m_desktop;
  CUpdateChecker m_checker;
  std::string m_openPath;
  HBITMAP m_sidePicture = nullptr;
  RECT m_buttonStrip{};
  HIMAGELIST m_messageIcons = nullptr;
  int m_messageIcon = 0;
  ClString m_messageLink;
  std::string m_helpPath;
  HWND m_helpPane = nullptr;
  int m_previewMode = kNoPreview;
  CPreviewPlayer m_player;
  CPlaybackBar m_bar;
  // Edits come from the change hub, on any thread.
  std::atomic<int> m_modified{0};
  int m_untitled = 1;
};

// Stops the wizard's player for a block of work (a save, an edit of the
// scene shown) and starts it at the end, whether or not it played before.
class CPausePlayerScope {
 public:
  explicit CPausePlayerScope(CMainWizardDlg& dialog);
  ~CPausePlayerScope();
  CPausePlayerScope(const CPausePlayerScope&) = delete;
  CPausePlayerScope& operator=(const CPausePlayerScope&) = delete;

 private:
  CPreviewPlayer& m_player;
};

// The maker the program gives the application object.
std::unique_ptr<CAppMainWindow> MakeMainWizard();
