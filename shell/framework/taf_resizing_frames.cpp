/*
 * Adapts the dock bar, the floating frame and the tool bar to resizing bars. A bar that ends a
 * drag hands its new thickness to the dock bar, which stores it in its resizing bars. The floating
 * frame adds two system menu commands and forwards them to its bar as the same WM_COMMANDs that
 * the bar's own buttons send.
 */
#include "shell/framework/taf_resizing_frames.h"

#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/taf_resizing_ctrl_bar.h"
#include "ui/tui/tui_window_class.h"

IMPLEMENT_DYNAMIC(CTAFResizingDockBar, CDockBar)
IMPLEMENT_DYNCREATE(CTAFResizingMiniDockFrameWnd, CMiniDockFrameWnd)
IMPLEMENT_DYNAMIC(CTAFResizingToolBar, CToolBar)

namespace {

constexpr UINT WM_COMMANDHELP = 0x0365;
constexpr UINT kSystemCommandMask = 0xFFF0;
constexpr int kMenuTextMax = 64;

}  // namespace

void CTAFResizingDockBar::SetBarsThickness(int thickness) {
  const bool horz = (GetAlign() & CBRS_ORIENT_HORZ) != 0;
  for (CControlBar* bar : m_bars) {
    // The cast below is valid only for resizing bars, so other kinds are passed over.
    if (!bar->IsKindOf(RUNTIME_CLASS(CTAFResizingCtrlBar))) continue;
    auto* resizing = static_cast<CTAFResizingCtrlBar*>(bar);
    // Only the thickness for this dock bar's orientation changes; the other is passed back as it
    // was.
    if (horz)
      resizing->SetDockedSize(thickness, resizing->GetVertWidth());
    else
      resizing->SetDockedSize(resizing->GetHorzHeight(), thickness);
  }
}

LPCSTR CTAFResizingMiniDockFrameWnd::GetFrameClassName() const {
  return RegisterTUIWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, nullptr, nullptr, nullptr);
}

BOOL CTAFResizingMiniDockFrameWnd::Create(CFrameWnd* dockSite, const RECT& rect) {
  if (!CMiniDockFrameWnd::Create(dockSite, rect)) return FALSE;
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  // Without a system menu the frame still counts as created and merely lacks the two commands.
  if (!menu) return TRUE;
  ::DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
  HINSTANCE module = ::GetModuleHandleA(nullptr);
  char text[kMenuTextMax] = {};
  ::LoadStringA(module, IDS_BAR_PROPERTIES, text, kMenuTextMax);
  ::AppendMenuA(menu, MF_STRING, kPropertiesCommand, text);
  ::LoadStringA(module, IDS_BAR_HELP, text, kMenuTextMax);
  ::AppendMenuA(menu, MF_STRING, kHelpCommand, text);
  return TRUE;
}

CWnd* CTAFResizingMiniDockFrameWnd::GetBar() {
  const auto& bars = m_wndDockBar.GetBars();
  return bars.empty() ? nullptr : bars.front();
}

LRESULT CTAFResizingMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCLBUTTONDOWN:
      ::SetActiveWindow(m_hWnd);
      break;
    case WM_SYSCOMMAND: {
      // Windows uses the low four bits of a WM_SYSCOMMAND's wParam internally, so they are masked
      // off before comparing; the added commands, 0x10 and 0x20, keep those bits clear.
      const UINT command = static_cast<UINT>(wParam) & kSystemCommandMask;
      CWnd* bar = GetBar();
      if (bar && command == kPropertiesCommand) {
        bar->SendMessage(WM_COMMAND, ID_TAFBAR_PROPERTIES, 0);
        return 0;
      }
      if (bar && command == kHelpCommand) {
        bar->SendMessage(WM_COMMAND, ID_TAFBAR_HELP, 0);
        return 0;
      }
      break;
    }
    case WM_COMMANDHELP:
      if (CWnd* bar = GetBar()) bar->SendMessage(WM_COMMAND, ID_TAFBAR_HELP, 0);
      return TRUE;
    default:
      break;
  }
  return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CTAFResizingToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return CToolBar::WindowProc(message, wParam, lParam);
}
