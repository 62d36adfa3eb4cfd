/*
 * Keeps the two-way link between a bar and the dock bar that holds it, and turns the dock bar's
 * list into window positions. AddBar and RemoveBar change both ends together, the list and the
 * bar's m_pDockBar, and a bar or dock bar that goes away undoes the link from its side. On a size
 * change LayoutBars asks the visible bars for their sizes and moves them in list order. A floating
 * bar is held the same way, by a dock bar inside a small frame whose dock id names no edge.
 */
#include "ui/classlib/control_bar.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CWnd)

namespace {

// Used to make the frame and again in AddBar to work out its outer size; the two must agree or the
// client area would not fit the bar.
constexpr DWORD kFloatingFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;

// The id of a floating dock bar falls to the default and gives 0, which is not horizontal, so its
// bars are stacked downwards.
DWORD AlignOfDockId(UINT id) {
  switch (id) {
    case AFX_IDW_DOCKBAR_TOP:
      return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM:
      return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT:
      return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT:
      return CBRS_ALIGN_RIGHT;
    default:
      return 0;
  }
}

}  // namespace

// ---- CControlBar --------------------------------------------------------------------

CControlBar::~CControlBar() {
  // The window goes after this object: its WM_DESTROY no longer reaches the
  // bar's own handler.
  if (m_pDockBar) m_pDockBar->RemoveBar(this);
}

BOOL CControlBar::Create(CFrameWnd* frame, DWORD barStyle, UINT id, LPCSTR title) {
  if (!frame) return FALSE;
  m_pDockSite = frame;
  m_dwStyle = barStyle;
  return CreateEx(0, AfxFrameWndClass(), title, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{0, 0, 0, 0}, frame, id);
}

// Ignores both arguments and reports the window's present size. A bar just made by Create has an
// empty rectangle, so it counts as 0 by 0 and LayoutBars gives it a share of the free length.
SIZE CControlBar::CalcFixedLayout(BOOL, BOOL) {
  RECT rect{};
  ::GetWindowRect(m_hWnd, &rect);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

CWnd* CControlBar::GetParentFrame() const {
  // The dock bar of a floating bar is a child of the mini frame, so the parent asked for here is
  // that frame.
  if (IsFloating() && m_pDockBar) return m_pDockBar->GetParent();
  return m_pDockSite;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(m_hWnd);
      Draw(&dc);
      return 0;
    }
    case WM_COMMAND:
      // A command ends here either way and does not reach CWnd::WindowProc. A floating bar also
      // sends it to the docking frame, not to its mini frame.
      if (OnCommand(wParam, lParam)) return 0;
      // What the bar does not handle is its frame's.
      return m_pDockSite ? m_pDockSite->SendMessage(message, wParam, lParam) : 0;
    case WM_DESTROY:
      // RemoveBar clears m_pDockBar as well, so the destructor, when it runs later, has no dock
      // bar left to leave.
      if (m_pDockBar) m_pDockBar->RemoveBar(this);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CDockBar -----------------------------------------------------------------------

CDockBar::~CDockBar() {
  for (CControlBar* bar : m_bars)
    if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
}

BOOL CDockBar::CreateDockBar(CWnd* parent, UINT id, CFrameWnd* dockSite) {
  // LayoutBars and PostNcDestroy both decide by this id. Left at 0, it would make PostNcDestroy
  // delete even the dock bar that is a member of a floating frame.
  m_id = id;
  m_pDockSite = dockSite;
  m_dwStyle = AlignOfDockId(id);
  return CreateEx(0, AfxFrameWndClass(), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                  RECT{0, 0, 0, 0}, parent, id);
}

DWORD CDockBar::GetAlign() const { return AlignOfDockId(m_id); }

void CDockBar::AddBar(CControlBar* bar) {
  // A bar listed twice would be given two places in the layout.
  if (std::find(m_bars.begin(), m_bars.end(), bar) != m_bars.end()) return;
  ::SetParent(bar->m_hWnd, m_hWnd);
  bar->m_pDockBar = this;
  // The old edge and floating bits go first, so a bar moved from the top to the left does not
  // carry both edges.
  DWORD style = bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING);
  style |= m_id == AFX_IDW_DOCKBAR_FLOAT ? CBRS_FLOATING : GetAlign();
  // The edges the bar may dock at stay in the high bits of its style.
  bar->SetBarStyle(style);
  m_bars.push_back(bar);
}

void CDockBar::RemoveBar(CControlBar* bar) {
  // Only the link is cut: the bar's window stays a child of this one until another dock bar's
  // AddBar gives it a new parent.
  m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
  if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
}

// Adds up along the row and takes the maximum across it. Bars of 100 by 20 and 50 by 30 give 150
// by 30 when horizontal and 100 by 50 when vertical.
SIZE CDockBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  SIZE size{0, 0};
  for (CControlBar* bar : m_bars) {
    if (!::IsWindowVisible(bar->m_hWnd)) continue;
    const SIZE barSize = bar->CalcFixedLayout(stretch, horz);
    size.cx = horz ? size.cx + barSize.cx : std::max(size.cx, barSize.cx);
    size.cy = horz ? std::max(size.cy, barSize.cy) : size.cy + barSize.cy;
  }
  return size;
}

void CDockBar::LayoutBars() {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const bool horz = (GetAlign() & CBRS_ORIENT_HORZ) != 0;
  std::vector<CControlBar*> visible;
  std::vector<int> lengths;
  int fixed = 0, flexible = 0;
  for (CControlBar* bar : m_bars) {
    if (!::IsWindowVisible(bar->m_hWnd)) continue;
    const SIZE size = bar->CalcFixedLayout(FALSE, horz);
    const int length = horz ? size.cx : size.cy;
    visible.push_back(bar);
    lengths.push_back(length);
    fixed += length;
    flexible += length > 0 ? 0 : 1;
  }
  // Bars without a length of their own share what the others leave.
  const int total = horz ? client.right - client.left : client.bottom - client.top;
  // With 301 pixels and lengths 100, 0 and 0, fixed is 100, flexible is 2 and the share is 201 / 2
  // = 100. When the fixed bars already overrun the total, the share is 0 rather than negative.
  const int share = flexible ? std::max(total - fixed, 0) / flexible : 0;
  int at = horz ? client.left : client.top;
  for (size_t i = 0; i < visible.size(); ++i) {
    const bool last = i + 1 == visible.size();
    const int length = lengths[i] > 0 ? lengths[i] : share;
    // The last bar runs to the edge whatever its own length, which also takes up the pixel lost in
    // the division: in the example it gets 101.
    const int end = last ? (horz ? client.right : client.bottom) : at + length;
    RECT place = client;
    (horz ? place.left : place.top) = at;
    (horz ? place.right : place.bottom) = end;
    at = end;
    ::MoveWindow(visible[i]->m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    visible[i]->OnBarPlaced();
  }
}

LRESULT CDockBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) LayoutBars();
  return CControlBar::WindowProc(message, wParam, lParam);
}

// The floating dock bar is a member of CMiniDockFrameWnd and goes with it; deleting it here would
// free the inside of another object.
void CDockBar::PostNcDestroy() {
  // The frames' dock bars are made with new and go with their windows.
  if (m_id != AFX_IDW_DOCKBAR_FLOAT) delete this;
}

// ---- CMiniDockFrameWnd --------------------------------------------------------------

LPCSTR CMiniDockFrameWnd::GetFrameClassName() const { return AfxFrameWndClass(); }

BOOL CMiniDockFrameWnd::Create(CFrameWnd* dockSite, const RECT& rect) {
  m_pDockSite = dockSite;
  if (!CreateEx(WS_EX_TOOLWINDOW, GetFrameClassName(), nullptr, kFloatingFrameStyle, rect, dockSite, 0)) return FALSE;
  return m_wndDockBar.CreateDockBar(this, AFX_IDW_DOCKBAR_FLOAT, dockSite);
}

void CMiniDockFrameWnd::AddBar(CControlBar* bar) {
  m_wndDockBar.AddBar(bar);
  // The bar is asked directly, because the dock bar's own CalcFixedLayout leaves out bars that are
  // not visible.
  const SIZE size = bar->CalcFixedLayout(FALSE, FALSE);
  RECT frame{0, 0, size.cx, size.cy};
  ::AdjustWindowRectEx(&frame, kFloatingFrameStyle, FALSE, WS_EX_TOOLWINDOW);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::MoveWindow(m_wndDockBar.m_hWnd, 0, 0, client.right, client.bottom, TRUE);
  ::ShowWindow(m_hWnd, SW_SHOWNA);
}

LRESULT CMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // WM_SIZE can arrive while the frame's window is being made, before Create has given it a
      // dock bar.
      if (m_wndDockBar.m_hWnd) ::MoveWindow(m_wndDockBar.m_hWnd, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_CLOSE:
      // Closing a floating bar hides it; the bar can be shown again.
      ShowWindow(SW_HIDE);
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// This also destroys the dock bar inside, whose destructor unlinks the bars still in it. Nothing
// may use the frame object once its window has been destroyed.
void CMiniDockFrameWnd::PostNcDestroy() { delete this; }
