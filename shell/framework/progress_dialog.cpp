/*
 * Shows the progress of long work in a modeless dialog that the work itself keeps responsive.
 * OnUpdate moves the bar and, on the thread that made the dialog, handles waiting messages so that
 * Cancel can be clicked. Cancel just sets a flag, which Refresh reports to the work by returning
 * false. Other threads post the bar's position and the Cancel button's state, while the status
 * text crosses in m_text under m_textLock.
 */
#include "shell/framework/progress_dialog.h"

#include "core/module.h"
#include "platform/thread.h"
#include "platform/win/dispatch_guard.h"
#include "resources/VistrelleRizurez/resource_ids.h"

BEGIN_MESSAGE_MAP(CTAFProgressDlg, CDialog)
ON_MESSAGE(CTAFProgressDlg::kStatusMessage, CTAFProgressDlg::OnStatusMessage)
ON_MESSAGE(CTAFProgressDlg::kEnableCancelMessage, CTAFProgressDlg::OnEnableCancelMessage)
END_MESSAGE_MAP()

namespace {

// At most this many waiting messages are handled per update, so the work
// goes on while Cancel stays clickable.
constexpr int kMessagesPerUpdate = 30;
constexpr int kTextChars = 512;

std::string LoadText(UINT id) {
  char text[kTextChars] = {};
  ClModule::LoadString(id, text, sizeof text);
  return text;
}

}  // namespace

CTAFProgressDlg::CTAFProgressDlg(CWnd* owner, bool start, const char* caption)
    : CDialog(IDD_PROGRESS, owner), m_caption(caption ? caption : ""), m_uiThread(GetCurrentThreadId()) {
  // OnInitDialog runs inside this call and reads m_caption, so the caption has to be set in the
  // initialiser list.
  Create(IDD_PROGRESS, owner);
  if (start) Start(m_caption.c_str());
}

CTAFProgressDlg::CTAFProgressDlg(CWnd* owner, bool start, UINT captionId)
    : CTAFProgressDlg(owner, start, LoadText(captionId).c_str()) {}

CTAFProgressDlg::~CTAFProgressDlg() {
  // The base class's Stop is named directly, since hiding a window about to be destroyed is
  // needless.
  ClProgress::Stop();
  if (m_hWnd) DestroyWindow();
}

BOOL CTAFProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HideTimeRow();
  if (!m_caption.empty()) SetWindowText(m_caption.c_str());
  HWND bar = ::GetDlgItem(m_hWnd, IDC_PROGRESS_BAR);
  ::SendMessageA(bar, PBM_SETRANGE32, 0, kBarRange);
  ::SendMessageA(bar, kSkinBarMessage, 0, 1);
  m_initialised = true;
  return TRUE;
}

// The elapsed and remaining times are not kept: their row is taken out and
// the dialog closes up around it.
void CTAFProgressDlg::HideTimeRow() {
  RECT row;
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PROGRESS_ESTIMATED_LABEL), &row);
  // One label's height stands for the whole row: the dialog shrinks by it and Cancel moves up by
  // it.
  const int height = row.bottom - row.top;
  RECT dialog;
  ::GetWindowRect(m_hWnd, &dialog);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, dialog.right - dialog.left, dialog.bottom - dialog.top - height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A child is placed in client coordinates, so the button's screen rectangle is converted first.
  // With a row of 20, a button at 120 moves to 100.
  HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
  RECT button;
  ::GetWindowRect(cancel, &button);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&button), 2);
  ::SetWindowPos(cancel, nullptr, button.left, button.top - height, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Relies on the row's control ids being consecutive; a control given an id in between would be
  // hidden too.
  for (int id = IDC_PROGRESS_ELAPSED_LABEL; id <= IDC_PROGRESS_ESTIMATED; ++id)
    ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
  m_timeRowShown = false;
}

bool CTAFProgressDlg::Start(const char* caption) {
  // When the base class refuses to start, the window is neither shown nor retitled.
  if (!ClProgress::Start(caption)) return false;
  if (m_hWnd) {
    // A thread can activate only windows of its own message queue, so another thread skips this.
    if (GetCurrentThreadId() == m_uiThread) ::SetActiveWindow(m_hWnd);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  }
  if (caption && *caption) {
    m_caption = caption;
    if (m_hWnd) SetWindowText(caption);
  }
  return true;
}

void CTAFProgressDlg::Stop() {
  ClProgress::Stop();
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CTAFProgressDlg::OnEnableCancel(bool enable) {
  if (!m_hWnd) return;
  // On the dialog's thread the button changes before the call returns; another thread posts and
  // does not wait.
  if (GetCurrentThreadId() == m_uiThread)
    OnEnableCancelMessage(enable, 0);
  else
    PostMessage(kEnableCancelMessage, enable);
}

LRESULT CTAFProgressDlg::OnEnableCancelMessage(WPARAM enable, LPARAM) {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), enable != 0);
  return 0;
}

void CTAFProgressDlg::SetText(const char* text) {
  {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_text = text ? text : "";
  }
  // Only the news travels; the dialog reads the text when it handles it.
  if (m_hWnd) PostMessage(kStatusMessage);
}

void CTAFProgressDlg::GetText(ClString& out) {
  std::lock_guard<std::mutex> guard(m_textLock);
  out = m_text.c_str();
}

LRESULT CTAFProgressDlg::OnStatusMessage(WPARAM, LPARAM) {
  std::string text;
  {
    std::lock_guard<std::mutex> guard(m_textLock);
    // Copied so that the lock is free before the control is set: that sends messages, and code
    // they run may call GetText, which would block on the same mutex. Several waiting notices all
    // show the newest text.
    text = m_text;
  }
  ::SetDlgItemTextA(m_hWnd, IDC_PROGRESS_STATUS, text.c_str());
  return 0;
}

bool CTAFProgressDlg::Refresh() {
  // The progress counts as a fraction of the bar's range, so 0.5 puts the bar in the middle.
  const int position = static_cast<int>(GetCurrent() * kBarRange);
  HWND bar = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_PROGRESS_BAR) : nullptr;
  if (bar) {
    // Sending moves the bar at once. From another thread it would hold up the work until the
    // dialog's thread answered, so the position is posted.
    if (GetCurrentThreadId() == m_uiThread)
      ::SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    else
      ::PostMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
  return !IsCancelled();
}

void CTAFProgressDlg::OnUpdate() {
  Refresh();
  // Another thread only moves the bar: its own queue has nothing of ours.
  if (GetCurrentThreadId() != m_uiThread || !m_hWnd) return;
  ::SetActiveWindow(m_hWnd);
  MSG msg;
  // The null window handle takes messages for all windows of this thread, so their handlers can
  // run in the middle of the work.
  for (int i = 0; i < kMessagesPerUpdate && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    // Taking WM_QUIT removes it, so it is posted again for the outer message loop. Without the
    // break, the next turn would fetch it once more.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // An error of another window (a timer, a paint) is reported here and
    // the work that pumps goes on: it does not end the save under way.
    VrGuardDispatch(&msg, [&] {
      if (!::IsDialogMessageA(m_hWnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    });
  }
}

void CTAFProgressDlg::OnCancel() {
  // The base class's OnCancel is not called: the dialog stays open until its owner stops or
  // deletes it, and the work ends when it notices the flag.
  SetCancelled(true);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), FALSE);
  SetText(LoadText(IDS_CANCELING).c_str());
}
