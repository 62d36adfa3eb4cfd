/*
 * Keeps the main window large enough for its content. GetMinTrackSize adds the docked bars to the
 * view's minimum; OnGetMinMaxInfo gives the result to the system as the sizing limit, and
 * RecalcLayout enlarges a window that a new layout has left too small. The frame also supplies its
 * own dock bar and floating frame classes, and starts context help.
 */
#include "shell/framework/taf_main_frame.h"

#include <algorithm>

#include "shell/framework/context_help.h"
#include "shell/framework/taf_resizing_frames.h"
#include "shell/framework/taf_view.h"
#include "ui/classlib/control_bar.h"

IMPLEMENT_DYNCREATE(CTAFMainFrame, CFrameWnd)

namespace {

constexpr LONG kPlainViewMin = 100;

}  // namespace

CTAFMainFrame::CTAFMainFrame() { m_pFloatingFrameClass = RUNTIME_CLASS(CTAFResizingMiniDockFrameWnd); }

CDockBar* CTAFMainFrame::NewDockBar() { return new CTAFResizingDockBar; }

BOOL CTAFMainFrame::PreCreateWindow(CREATESTRUCTA& create) {
  create.style |= WS_MAXIMIZE;
  return CFrameWnd::PreCreateWindow(create);
}

SIZE CTAFMainFrame::GetMinTrackSize() {
  SIZE size{kPlainViewMin, kPlainViewMin};
  CView* view = GetActiveView();
  if (view && view->IsKindOf(RUNTIME_CLASS(CTAFView))) {
    size = static_cast<CTAFView*>(view)->GetMinSize();
    const auto thickness = [this](UINT id, BOOL horz) {
      CDockBar* dockBar = GetDockBar(id);
      // A dock bar that does not exist adds nothing.
      return dockBar ? dockBar->CalcFixedLayout(FALSE, horz) : SIZE{0, 0};
    };
    // A view 300 wide between side bars of 40 and 60 needs 400.
    size.cx += thickness(AFX_IDW_DOCKBAR_LEFT, FALSE).cx + thickness(AFX_IDW_DOCKBAR_RIGHT, FALSE).cx;
    size.cy += thickness(AFX_IDW_DOCKBAR_TOP, TRUE).cy + thickness(AFX_IDW_DOCKBAR_BOTTOM, TRUE).cy;
  }
  // m_minSize can only raise the result; 0 or less leaves that direction alone.
  if (m_minSize.cx > 0) size.cx = std::max(size.cx, m_minSize.cx);
  if (m_minSize.cy > 0) size.cy = std::max(size.cy, m_minSize.cy);
  return size;
}

void CTAFMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  const SIZE size = GetMinTrackSize();
  info->ptMinTrackSize = POINT{size.cx, size.cy};
}

void CTAFMainFrame::RecalcLayout() {
  if (!m_hWnd || m_inRecalc) return;
  CFrameWnd::RecalcLayout();
  const SIZE minimum = GetMinTrackSize();
  RECT rect;
  ::GetWindowRect(m_hWnd, &rect);
  // The window only grows here, and is left alone when already large enough.
  const LONG width = std::max(rect.right - rect.left, minimum.cx);
  const LONG height = std::max(rect.bottom - rect.top, minimum.cy);
  if (width != rect.right - rect.left || height != rect.bottom - rect.top)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTAFMainFrame::WinHelp(DWORD_PTR data, UINT) {
  ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  // WM_CANCELMODE lets the holder end its drag or tracking before the capture is taken from it.
  if (HWND capture = ::GetCapture()) {
    ::SendMessageA(capture, WM_CANCELMODE, 0, 0);
    ::ReleaseCapture();
  }
  if (!AskFrameworkContextHelp(static_cast<UINT>(data))) ShowHelpNotStarted(m_hWnd);
}
