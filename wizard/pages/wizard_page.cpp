/*
 * Gives the wizard's steps their command routing, background and control updates. A command goes
 * to the page's own handlers first, then, if its id is in the routed range, to m_commandTarget and
 * last to the owning tab dialog. Control states are refreshed by WM_IDLEUPDATECMDUI, which
 * activation sends and a busy change posts; its handler asks along the same route for each
 * registered id.
 */
#include "wizard/pages/wizard_page.h"

#include <algorithm>

#include "core/module.h"
#include "shell/framework/app_busy_state.h"
#include "shell/framework/drawing.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/classlib/dc.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_tab_dialog.h"

BEGIN_MESSAGE_MAP(CWizardPage, CTAFPropertyPageHandler)
ON_MESSAGE(WM_ERASEBKGND, CWizardPage::OnEraseBackground)
ON_MESSAGE(WM_IDLEUPDATECMDUI, CWizardPage::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {

constexpr int kDialogColorIndex = 0;
constexpr int kTintWholePicture = -1;

COLORREF Shifted(COLORREF color, int amount) {
  // Clamping keeps a channel from wrapping when cast to a byte: 250 + 20 gives 255, not 14.
  auto channel = [amount](int value) { return static_cast<BYTE>(std::clamp(value + amount, 0, 255)); };
  return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

}  // namespace

CWizardPage::CWizardPage(UINT templateId) : CTAFPropertyPageHandler(templateId, 0, TRUE) {}

CWizardPage::~CWizardPage() {
  StopListening();
  if (m_background) DeleteObject(m_background);
}

BOOL CWizardPage::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CTAFPropertyPageHandler::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  const bool command = nCode == static_cast<int>(CN_COMMAND) || nCode == static_cast<int>(CN_UPDATE_COMMAND_UI);
  // Ids such as IDOK and IDCANCEL lie below the range and stop here, so they never get as far as
  // the wizard.
  if (!command || nID < kFirstRoutedId || nID > kLastRoutedId) return FALSE;
  if (m_commandTarget && m_commandTarget->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CTUITabDialog* owner = GetOwner();
  return owner && owner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CWizardPage::PreTranslateMessage(MSG* msg) {
  // IsDialogMessage turns Escape into an IDCANCEL command for this page. Keys typed outside the
  // page take the base's path.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_hWnd && ::IsWindowVisible(m_hWnd) &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return ::IsDialogMessageA(m_hWnd, msg);
  return CTAFPropertyPageHandler::PreTranslateMessage(msg);
}

BOOL CWizardPage::OnInitDialog() {
  const BOOL result = CTAFPropertyPageHandler::OnInitDialog();
  // A second initialization keeps the bitmap already loaded. If loading fails, the page paints the
  // gradient alone.
  if (m_backgroundId && !m_background) {
    m_background = static_cast<HBITMAP>(
        LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(m_backgroundId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (m_background) {
      // The tint is applied once, at load, and not with each repaint.
      _TUITintBitmap(m_background, TUIGetColor(kDialogColorIndex, m_tuiInfo.style), kTintWholePicture);
      BITMAP info{};
      GetObjectA(m_background, sizeof info, &info);
      m_backgroundWidth = info.bmWidth;
      m_backgroundHeight = info.bmHeight;
    }
  }
  return result;
}

BOOL CWizardPage::OnSetActive() {
  // Sent, not posted, so the controls are up to date before the activation returns.
  if (m_hWnd) SendMessage(WM_IDLEUPDATECMDUI, 0, 0);
  return TRUE;
}

void CWizardPage::OnBusyChanged(BOOL) {
  if (m_hWnd) PostMessage(WM_IDLEUPDATECMDUI, 0, 0);
}

int CWizardPage::OnChange(int code, int param) {
  // OnBusyChanged gets TRUE only when the level has returned to idle.
  if (code == CAppBusyState::kBusyChange) OnBusyChanged(param == CAppBusyState::kIdle);
  return 0;
}

void CWizardPage::OnUpdateEnableWhenNotBusy(CCmdUI* state) {
  state->Enable(CAppBusyState::Get().GetBusy() == CAppBusyState::kIdle);
}

LRESULT CWizardPage::OnEraseBackground(WPARAM dc, LPARAM) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const COLORREF skin = TUIGetColor(kDialogColorIndex, m_tuiInfo.style);
  CDC target;
  target.Attach(reinterpret_cast<HDC>(dc));
  GradientFillRect(&target, client, Shifted(skin, kGradientShift), Shifted(skin, -kGradientShift), FALSE);
  if (m_background) {
    CDC picture;
    picture.Attach(CreateCompatibleDC(target.GetSafeHdc()));
    const HGDIOBJ old = picture.SelectObject(m_background);
    SetStretchBltMode(target.GetSafeHdc(), HALFTONE);
    // The picture sits in the bottom-right corner: 200 pixels wide in a 600 pixel client area, it
    // starts at 400. A picture larger than the page starts at a negative position and loses its
    // top or left part.
    AlphaBlendDC(&target, client.right - m_backgroundWidth, client.bottom - m_backgroundHeight, m_backgroundWidth,
                 m_backgroundHeight, &picture, 0, 0, m_backgroundWidth, m_backgroundHeight);
    // The bitmap must leave the memory DC before the DC is deleted, since it is used again at the
    // next erase.
    picture.SelectObject(old);
    DeleteDC(picture.Detach());
  }
  // The DC belongs to the sender of the message; detaching keeps the wrapper from deleting it.
  target.Detach();
  return TRUE;
}

LRESULT CWizardPage::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  for (UINT id : m_commandIds) {
    HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (!control) continue;
    CCmdUI state;
    state.m_nID = id;
    state.m_pOther = control;
    // TRUE asks for a control whose command has no handler to be disabled.
    state.DoUpdate(this, TRUE);
  }
  return 0;
}
