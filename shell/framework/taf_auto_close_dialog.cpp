/*
 * Polls the cursor from a timer that OnInitDialog starts, and ends the dialog through OnOK at a
 * tick that finds it outside the window.
 */
#include "shell/framework/taf_auto_close_dialog.h"

BOOL CTAFAutoCloseDialog::OnInitDialog() {
  const BOOL focus = CTAFDialog::OnInitDialog();
  ::SetTimer(m_hWnd, kCheckTimer, kCheckMs, nullptr);
  return focus;
}

void CTAFAutoCloseDialog::StopTimer() {
  if (m_hWnd) ::KillTimer(m_hWnd, kCheckTimer);
}

void CTAFAutoCloseDialog::OnOK() {
  StopTimer();
  CTAFDialog::OnOK();
}

void CTAFAutoCloseDialog::OnCancel() {
  StopTimer();
  CTAFDialog::OnCancel();
}

BOOL CTAFAutoCloseDialog::ShouldClose() const {
  // A capture means a press or drag may be under way, so closing waits for a later tick.
  if (::GetCapture()) return FALSE;
  POINT cursor;
  RECT rect;
  // If either position cannot be read, the dialog stays open.
  if (!::GetCursorPos(&cursor) || !::GetWindowRect(m_hWnd, &rect)) return FALSE;
  return !::PtInRect(&rect, cursor);
}

LRESULT CTAFAutoCloseDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kCheckTimer) {
    if (ShouldClose()) OnOK();
    return 0;
  }
  // Every way out of the dialog ends here, the timer with it.
  if (message == WM_DESTROY) StopTimer();
  return CTAFDialog::WindowProc(message, wParam, lParam);
}
