// The application's main window: the wizard with its side picture and its
// button row, the Advanced menu (About and Check for Updates; the file
// commands come with the pages), the line that shows the update server's
// message as a link, and the reactions to the busy level and to project
// changes. The application runs it modally for the program's whole life;
// SIGTERM and SIGINT close it as Close does.
#pragma once

#include <string>

#include "core/string.h"
#include "shell/app/slideshow_app.h"
#include "shell/update/update_check.h"
#include "show/change_listener.h"
#include "ui/tui/tui_tab_dialog.h"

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

  // Shows the side picture, runs the wizard with the project to open.
  virtual INT_PTR Run(const char* projectPath);

  BOOL OnInitDialog() override;
  BOOL OnButton(UINT id) override;
  void RefreshDecorations() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnChange(int code, int param) override;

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
  void OnGreyed(CCmdUI* state);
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
  int m_modified = 0;
  int m_untitled = 1;
};

// The maker the program gives the application object.
std::unique_ptr<CAppMainWindow> MakeMainWizard();
