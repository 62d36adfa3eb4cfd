/*
 * Shares out a frame's client area between its docked bars and the pane in the middle, and moves
 * bars between edges and floating frames. The dock bars are not stored in the frame but found as
 * child windows by id, so EnableDocking has to make an edge's dock bar before DockControlBar can
 * use it. Docking, floating, showing and resizing all end in RecalcLayout, which cuts a strip off
 * the free rectangle for each edge and leaves the rest to the pane.
 */
#include "ui/classlib/frame_wnd.h"

#include "ui/classlib/control_bar.h"
#include "ui/classlib/view.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

namespace {

constexpr LPCSTR kFrameClassName = "VrFrameWnd";
constexpr int kDefaultMinTrack = 100;

struct DockEdge {
  UINT id;
  DWORD align;
};
// In layout order: the top and bottom bars take the whole width first.
constexpr DockEdge kDockEdges[] = {{AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP},
                                   {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM},
                                   {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT},
                                   {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT}};

}  // namespace

LPCSTR AfxFrameWndClass() {
  // The class is registered at the first call and the outcome is kept, so a failed registration
  // gives null on later calls too.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &::DefWindowProcA;
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kFrameClassName;
    return ::RegisterClassA(&windowClass) != 0;
  }();
  return registered ? kFrameClassName : nullptr;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& create) {
  if (!create.lpszClass) create.lpszClass = AfxFrameWndClass();
  return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent) {
  CREATESTRUCTA create{};
  create.hwndParent = parent ? parent->m_hWnd : nullptr;
  create.x = rect.left;
  create.y = rect.top;
  create.cx = rect.right - rect.left;
  create.cy = rect.bottom - rect.top;
  create.style = static_cast<LONG>(style);
  create.lpszName = windowName;
  // An override may change the position, size, styles or class, so everything below is read back
  // from `create`. The size is turned into a rectangle again: x 10 and cx 100 give a right edge of
  // 110.
  if (!PreCreateWindow(create)) return FALSE;
  const RECT placed{create.x, create.y, create.x + create.cx, create.y + create.cy};
  return CreateEx(create.dwExStyle, create.lpszClass, create.lpszName, static_cast<DWORD>(create.style), placed, parent,
                  0);
}

void CFrameWnd::EnableDocking(DWORD align) {
  for (const DockEdge& edge : kDockEdges) {
    // An edge that has its dock bar already is skipped, so a second call can add further edges.
    if (!(align & edge.align) || GetDockBar(edge.id)) continue;
    CDockBar* dockBar = NewDockBar();
    if (!dockBar->CreateDockBar(this, edge.id, this)) delete dockBar;
  }
}

CDockBar* CFrameWnd::NewDockBar() { return new CDockBar; }

CDockBar* CFrameWnd::GetDockBar(UINT id) const {
  // The kind is checked because a child of another class could carry the same id; it gives null,
  // as does an id with no child.
  CWnd* wnd = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(id)));
  return wnd && wnd->IsKindOf(RUNTIME_CLASS(CDockBar)) ? static_cast<CDockBar*>(wnd) : nullptr;
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId) {
  CDockBar* dockBar = GetDockBar(dockBarId);
  if (!bar || !dockBar) return;
  // Read before the move: RemoveBar clears the link that GetParentFrame follows, and AddBar clears
  // the floating bit.
  CWnd* oldFrame = bar->IsFloating() ? bar->GetParentFrame() : nullptr;
  if (bar->m_pDockBar) bar->m_pDockBar->RemoveBar(bar);
  dockBar->AddBar(bar);
  // Destroying a window destroys its children, so the old floating frame may go only after AddBar
  // has given the bar a new parent.
  if (oldFrame) oldFrame->DestroyWindow();
  RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* bar, POINT screenPoint) {
  if (!bar || !m_pFloatingFrameClass) return;
  auto* object = m_pFloatingFrameClass->CreateObject();
  auto* mini =
      object && object->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)) ? static_cast<CMiniDockFrameWnd*>(object) : nullptr;
  if (!mini) {
    delete object;
    return;
  }
  // Empty for now: the mini frame's AddBar sets the size from the bar and keeps this position.
  const RECT rect{screenPoint.x, screenPoint.y, screenPoint.x, screenPoint.y};
  if (!mini->Create(this, rect)) {
    delete mini;
    return;
  }
  // The bar leaves its old place only once the new frame exists, so any failure above leaves it
  // where it was.
  if (bar->m_pDockBar) bar->m_pDockBar->RemoveBar(bar);
  mini->AddBar(bar);
  RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show) {
  if (!bar) return;
  // The floating frame has a visibility of its own, and closing it hides only the frame, so frame
  // and bar are switched together.
  if (bar->IsFloating()) {
    if (CWnd* frame = bar->GetParentFrame()) frame->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
  }
  bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
  RecalcLayout();
}

void CFrameWnd::RecalcLayout() {
  // Moving the children can lead back here through their handlers; the flag turns such nested
  // calls into no-ops.
  if (!m_hWnd || m_inRecalc) return;
  m_inRecalc = true;
  RECT free;
  ::GetClientRect(m_hWnd, &free);
  for (const DockEdge& edge : kDockEdges) {
    CDockBar* dockBar = GetDockBar(edge.id);
    if (!dockBar) continue;
    const bool horz = (edge.align & CBRS_ORIENT_HORZ) != 0;
    const SIZE size = dockBar->CalcFixedLayout(FALSE, horz);
    RECT place = free;
    switch (edge.align) {
      case CBRS_ALIGN_TOP:
        // The strip starts at the old free edge and ends at the new one. In an 800 by 600 client,
        // a top bar of 30, a bottom bar of 20 and a left bar of 100 leave 100, 30, 800, 580, so
        // the left bar is 550 high and the pane 700 by 550.
        place.bottom = free.top = free.top + size.cy;
        break;
      case CBRS_ALIGN_BOTTOM:
        place.top = free.bottom = free.bottom - size.cy;
        break;
      case CBRS_ALIGN_LEFT:
        place.right = free.left = free.left + size.cx;
        break;
      default:
        place.left = free.right = free.right - size.cx;
        break;
    }
    ::MoveWindow(dockBar->m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    // Called directly because a move that keeps the size sends no WM_SIZE, although the bars
    // inside may have been added, removed or hidden.
    dockBar->LayoutBars();
  }
  if (HWND pane = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST))) {
    // Bars thicker than the client area make the edges cross; the pane then gets 0 instead of a
    // negative size.
    const int width = free.right > free.left ? free.right - free.left : 0;
    const int height = free.bottom > free.top ? free.bottom - free.top : 0;
    ::MoveWindow(pane, free.left, free.top, width, height, TRUE);
  }
  m_inRecalc = false;
}

void CFrameWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
  info->ptMinTrackSize.x = kDefaultMinTrack;
  info->ptMinTrackSize.y = kDefaultMinTrack;
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      RecalcLayout();
      break;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// The view is called through CWnd's own version, so an OnCmdMsg override in the view's class does
// not run from here.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active view first, then the frame itself.
  if (m_pViewActive && m_pViewActive->CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
