// The program's modeless progress window: a dialog that is at the same time
// a ClProgress, so any long operation given it drives its bar and status
// line and learns of its Cancel button. The bar runs 0 to 1000.
//
// Work may report from another thread than the dialog's: the bar position
// and the status line then reach the dialog by posted messages only (the
// text itself stays here, under a lock), and the dialog is not activated,
// so a user-interface thread that waits for its worker cannot deadlock.
#pragma once

#include <mutex>
#include <string>

#include "core/progress.h"
#include "ui/classlib/dialog.h"

class CTAFProgressDlg : public CDialog, public ClProgress {
 public:
  static constexpr int kBarRange = 1000;
  // Posted to the dialog when the status line changed; it reads the text.
  static constexpr UINT kStatusMessage = WM_USER + 21;
  // Posted by another thread to enable (wParam 1) or grey Cancel.
  static constexpr UINT kEnableCancelMessage = WM_USER + 22;
  // Given to the bar once the dialog is set up (the skinned bar's look).
  static constexpr UINT kSkinBarMessage = WM_USER + 100;

  // Makes the dialog (hidden) over `owner`; with `start`, starts it with
  // the caption. The caption id is loaded from the string table.
  CTAFProgressDlg(CWnd* owner, bool start, const char* caption);
  CTAFProgressDlg(CWnd* owner, bool start, UINT captionId);
  ~CTAFProgressDlg() override;

  // ClProgress, as the dialog shows it.
  bool Start(const char* caption) override;
  void Stop() override;
  void OnEnableCancel(bool enable) override;
  void SetText(const char* text) override;
  void GetText(ClString& out) override;
  void OnUpdate() override;

  BOOL OnInitDialog() override;
  // The Cancel button: the work is told to stop at its next check.
  void OnCancel() override;

  // The busy level the application object restores when it closes the dialog.
  int GetRestoreLevel() const { return m_restoreLevel; }
  void SetRestoreLevel(int level) { m_restoreLevel = level; }
  bool IsInitialised() const { return m_initialised; }

 protected:
  LRESULT OnStatusMessage(WPARAM, LPARAM);
  LRESULT OnEnableCancelMessage(WPARAM enable, LPARAM);
  // Puts the bar at the current fraction; false once cancelled.
  bool Refresh();
  void HideTimeRow();

  std::mutex m_textLock;
  std::string m_caption;
  std::string m_text;  // guarded by m_textLock
  int m_restoreLevel = 0;
  bool m_timeRowShown = true;
  bool m_initialised = false;
  DWORD m_uiThread;

  DECLARE_MESSAGE_MAP()
};
