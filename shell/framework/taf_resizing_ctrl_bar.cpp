/*
 * Lets the user resize a docked bar by one edge: a press on the splitter captures the mouse, moves
 * shift only a drag line, and the release stores the thickness and has the frame lay out again.
 * The alignment bits in m_dwStyle decide which edge is the splitter, which direction counts as
 * growth and where the gripper lies, so the methods that switch on them must agree for each side.
 * The buttons send WM_COMMAND to the bar, and WindowProc turns it into virtual calls that a
 * derived bar can override.
 */
#include "shell/framework/taf_resizing_ctrl_bar.h"

#include <algorithm>

#include "shell/framework/context_help.h"
#include "shell/framework/taf_options_sheet.h"
#include "shell/framework/taf_resizing_frames.h"

IMPLEMENT_DYNAMIC(CTAFResizingCtrlBar, CControlBar)

namespace {

constexpr int kButtonGap = 2;
constexpr int kTitleMax = 256;
// The sheet of a bar's properties: a client edge, pages sized alike.
constexpr UINT kPropertiesSheetOptions = kTabClientEdge | kTabSizePages;

// During a captured drag the mouse can be left of or above the bar; the signed casts keep such
// coordinates negative instead of near 65535.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

BOOL CTAFResizingCtrlBar::Create(CFrameWnd* frame, DWORD barStyle, UINT id, LPCSTR title) {
  if (!CControlBar::Create(frame, barStyle, id, title)) return FALSE;
  // The buttons all start at the origin; PlaceButtons spreads them out on WM_SIZE or OnBarPlaced.
  const RECT none{0, 0, kButton, kButton};
  return m_close.Create("x", WS_VISIBLE, none, this, ID_TAFBAR_CLOSE) &&
         m_options.Create("o", WS_VISIBLE, none, this, ID_TAFBAR_PROPERTIES) &&
         m_help.Create("?", WS_VISIBLE, none, this, ID_TAFBAR_HELP);
}

void CTAFResizingCtrlBar::SetDockedSize(int horzHeight, int vertWidth) {
  // Both values are raised to the minimum in force now, 20 by default; a later SetMinThickness
  // does not adjust them.
  m_horzHeight = std::max(horzHeight, m_minThickness);
  m_vertWidth = std::max(vertWidth, m_minThickness);
}

CTAFButton& CTAFResizingCtrlBar::GetButton(UINT command) {
  return command == ID_TAFBAR_CLOSE ? m_close : command == ID_TAFBAR_PROPERTIES ? m_options : m_help;
}

SIZE CTAFResizingCtrlBar::CalcFixedLayout(BOOL, BOOL horz) {
  if (IsFloating()) return m_floatSize;
  // Only the thickness counts; the dock bar gives the bar its whole length.
  return horz ? SIZE{0, m_horzHeight} : SIZE{m_vertWidth, 0};
}

RECT CTAFResizingCtrlBar::GetSplitterRect() const {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // PtInRect fails on this empty rectangle, so a floating bar starts no drag and sets no sizing
  // cursor, and Draw leaves out the edge.
  if (IsFloating()) return RECT{0, 0, 0, 0};
  switch (m_dwStyle & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_LEFT:
      return RECT{client.right - kSplitter, 0, client.right, client.bottom};
    case CBRS_ALIGN_RIGHT:
      return RECT{0, 0, kSplitter, client.bottom};
    case CBRS_ALIGN_TOP:
      return RECT{0, client.bottom - kSplitter, client.right, client.bottom};
    // Docked at the bottom, the edge towards the frame's centre is the top one.
    default:
      return RECT{0, 0, client.right, kSplitter};
  }
}

RECT CTAFResizingCtrlBar::GetGripperRect() const {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const RECT splitter = GetSplitterRect();
  const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  // Docked along the top or bottom the gripper stands at the left; else it
  // lies along the top.
  if (!IsFloating() && IsHorzDocked()) {
    // The gripper gives way to the splitter where the two would overlap: docked at the bottom it
    // starts at y 5, and docked at the top in a client 100 high it ends at 95.
    const int top = align == CBRS_ALIGN_BOTTOM ? splitter.bottom : 0;
    const int bottom = align == CBRS_ALIGN_TOP ? splitter.top : client.bottom;
    return RECT{0, top, kGripper, bottom};
  }
  const int left = align == CBRS_ALIGN_RIGHT ? splitter.right : 0;
  const int right = align == CBRS_ALIGN_LEFT ? splitter.left : client.right;
  return RECT{left, 0, right, kGripper};
}

void CTAFResizingCtrlBar::PlaceButtons() {
  const RECT gripper = GetGripperRect();
  const bool column = !IsFloating() && IsHorzDocked();
  CTAFButton* order[] = {&m_close, &m_options, &m_help};
  int at = 0;
  for (CTAFButton* button : order) {
    // WM_SIZE can arrive before Create has made the buttons; a missing one takes up no room.
    if (!button->m_hWnd) continue;
    // Along the top from the right end, or down the left strip from the top.
    const int x = column ? gripper.left + kButtonGap : gripper.right - kButtonGap - kButton - at;
    const int y = column ? gripper.top + kButtonGap + at : gripper.top + kButtonGap;
    ::MoveWindow(button->m_hWnd, x, y, kButton, kButton, TRUE);
    // Each button takes 13 pixels: along the top of a gripper ending at x 200 they start at 187,
    // 174 and 161.
    at += kButton + kButtonGap;
  }
}

void CTAFResizingCtrlBar::OnBarPlaced() { PlaceButtons(); }

void CTAFResizingCtrlBar::Draw(CDC* dc) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  dc->FillSolidRect(client, ::GetSysColor(COLOR_BTNFACE));
  const RECT gripper = GetGripperRect();
  const bool column = !IsFloating() && IsHorzDocked();
  // Two raised ridges along the gripper, beside the buttons.
  constexpr int kRidgeInset = 3;
  constexpr int kRidgeGap = 3;
  for (int ridge = 0; ridge < 2; ++ridge) {
    const int offset = kRidgeInset + ridge * kRidgeGap;
    // The ridges stop short of the buttons, which need 3 * (11 + 2) + 2 = 41 pixels. Each ridge is
    // a highlight line with a shadow line one pixel further right and down.
    RECT line = column ? RECT{gripper.left + offset, gripper.top + 3 * (kButton + kButtonGap) + kButtonGap,
                              gripper.left + offset + 1, gripper.bottom - kRidgeInset}
                       : RECT{gripper.left + kRidgeInset, gripper.top + offset,
                              gripper.right - 3 * (kButton + kButtonGap) - kButtonGap, gripper.top + offset + 1};
    dc->FillSolidRect(line, ::GetSysColor(COLOR_3DHIGHLIGHT));
    ::OffsetRect(&line, 1, 1);
    dc->FillSolidRect(line, ::GetSysColor(COLOR_3DSHADOW));
  }
  const RECT splitter = GetSplitterRect();
  if (!::IsRectEmpty(&splitter)) dc->FillSolidRect(splitter, ::GetSysColor(COLOR_3DSHADOW));
}

// Both points are in the bar's client coordinates and can be compared because tracking moves only
// the line, not the bar. On a right-docked bar, a drag from x 3 to x -37 is a growth of 40.
int CTAFResizingCtrlBar::GrowthOf(POINT point) const {
  switch (m_dwStyle & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_LEFT:
      return point.x - m_dragStart.x;
    case CBRS_ALIGN_RIGHT:
      return m_dragStart.x - point.x;
    case CBRS_ALIGN_TOP:
      return point.y - m_dragStart.y;
    default:
      return m_dragStart.y - point.y;
  }
}

RECT CTAFResizingCtrlBar::DragLineRect(int growth) const {
  RECT line = GetSplitterRect();
  switch (m_dwStyle & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_LEFT:
      ::OffsetRect(&line, growth, 0);
      break;
    case CBRS_ALIGN_RIGHT:
      ::OffsetRect(&line, -growth, 0);
      break;
    case CBRS_ALIGN_TOP:
      ::OffsetRect(&line, 0, growth);
      break;
    default:
      ::OffsetRect(&line, 0, -growth);
      break;
  }
  ::MapWindowPoints(m_hWnd, m_pDockSite->m_hWnd, reinterpret_cast<POINT*>(&line), 2);
  return line;
}

// Needs m_pDockSite; WM_LBUTTONDOWN checks it before calling.
void CTAFResizingCtrlBar::BeginDrag(POINT point) {
  m_dragging = true;
  m_dragStart = point;
  ::SetCapture(m_hWnd);
  m_dragLine.Begin(m_pDockSite->m_hWnd, DragLineRect(0));
}

// A bar 100 thick with a minimum of 20 cannot go below a growth of -80, however far the mouse
// moves.
void CTAFResizingCtrlBar::TrackDrag(POINT point) {
  // The line stops where the bar would reach its minimum thickness.
  const int growth = std::max(GrowthOf(point), m_minThickness - Thickness());
  m_dragLine.Move(DragLineRect(growth));
}

void CTAFResizingCtrlBar::EndDrag(POINT point, bool apply) {
  if (!m_dragging) return;
  // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once, and
  // the nested EndDrag must return at the check above instead of ending the drag again.
  m_dragging = false;
  m_dragLine.End();
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (!apply) return;
  const int thickness = std::max(Thickness() + GrowthOf(point), m_minThickness);
  // Bars sharing a resizing dock bar keep one thickness.
  if (m_pDockBar && m_pDockBar->IsKindOf(RUNTIME_CLASS(CTAFResizingDockBar)))
    static_cast<CTAFResizingDockBar*>(m_pDockBar)->SetBarsThickness(thickness);
  else
    (IsHorzDocked() ? m_horzHeight : m_vertWidth) = thickness;
  // Until here the thickness has only been stored; the frame's layout puts it into effect.
  m_pDockSite->RecalcLayout();
}

BOOL CTAFResizingCtrlBar::AddPropertyPages(CTAFOptionsSheet& sheet, std::vector<std::unique_ptr<CTUITabPage>>& pages) {
  // The page is given the address of the bar's own options, not a copy.
  pages.push_back(std::make_unique<CTAFDockingPage>(&m_dockingOptions));
  // The raw pointer stays valid when `pages` grows, because only the unique_ptrs move and not the
  // pages they own.
  return sheet.AddPage(pages.back().get(), FALSE);
}

BOOL CTAFResizingCtrlBar::OnProperties() {
  char title[kTitleMax] = {};
  ::GetWindowTextA(m_hWnd, title, kTitleMax);
  std::vector<std::unique_ptr<CTUITabPage>> pages;
  // The pages outlive the sheet, which lets go of them when it is destroyed.
  CTAFOptionsSheet sheet(title);
  if (!AddPropertyPages(sheet, pages)) return FALSE;
  return sheet.RunModal(kPropertiesSheetOptions) == 1;
}

void CTAFResizingCtrlBar::OnCloseBar() {
  if (IsFloating()) {
    // A floating bar disappears with the frame around it, while a docked one is hidden through its
    // dock site.
    if (CWnd* frame = GetParentFrame()) frame->ShowWindow(SW_HIDE);
    return;
  }
  if (m_pDockSite) m_pDockSite->ShowControlBar(this, FALSE);
}

void CTAFResizingCtrlBar::OnHelp() {
  if (!AskFrameworkContextHelp(m_helpId)) ShowHelpNotStarted(m_hWnd);
}

LRESULT CTAFResizingCtrlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      PlaceButtons();
      break;
    case WM_LBUTTONDOWN: {
      const POINT point = PointOf(lParam);
      const RECT splitter = GetSplitterRect();
      if (m_pDockSite && ::PtInRect(&splitter, point)) BeginDrag(point);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (m_dragging) TrackDrag(PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      EndDrag(PointOf(lParam), true);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window abandons the drag and keeps the old thickness; the
      // empty point is not used.
      if (reinterpret_cast<HWND>(lParam) != m_hWnd) EndDrag(POINT{}, false);
      break;
    case WM_RBUTTONDOWN: {
      const RECT gripper = GetGripperRect();
      if (::PtInRect(&gripper, PointOf(lParam))) OnProperties();
      return 0;
    }
    case WM_SETCURSOR: {
      POINT point;
      ::GetCursorPos(&point);
      ::ScreenToClient(m_hWnd, &point);
      const RECT splitter = GetSplitterRect();
      // Away from the splitter the choice of cursor is left to the base class.
      if (!::PtInRect(&splitter, point)) break;
      ::SetCursor(::LoadCursorA(nullptr, IsHorzDocked() ? IDC_SIZENS : IDC_SIZEWE));
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_TAFBAR_PROPERTIES:
          OnProperties();
          return 0;
        case ID_TAFBAR_CLOSE:
          OnCloseBar();
          return 0;
        case ID_TAFBAR_HELP:
          OnHelp();
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
