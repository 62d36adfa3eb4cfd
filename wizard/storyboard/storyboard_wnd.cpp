/*
 * Runs the storyboard window: it lays out and scrolls the grid, keeps the current item and the
 * selection, and turns mouse, keyboard, menu and file-drop input into calls that a derived class
 * can override. m_grid holds the geometry that painting and hit testing share, and
 * StoryboardLayout replaces it when the size or the count changes. A mouse press sets m_mouseMode,
 * moves may turn it into a drag, and EndPress finishes it on release or lost capture. Frames,
 * rubber band and drop marker are drawn straight on the window, so they have to be taken away and
 * drawn again around scrolling.
 */
#include "wizard/storyboard/storyboard_wnd.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/module.h"
#include "core/string_list.h"
#include "platform/win/drop_files.h"
#include "platform/win/image_list.h"
#include "platform/win/scroll.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/app_busy_state.h"
#include "shell/framework/taf_win_app.h"
#include "shell/framework/taf_window_class.h"
#include "show/change_codes.h"
#include "ui/tui/tui_entry_points.h"

// The range entry needs the clear command's id to lie between the other two, as OnSelectionCommand
// serves all three.
BEGIN_MESSAGE_MAP(CStoryboardWnd, CTAFWnd)
ON_COMMAND_RANGE(CStoryboardWnd::kSelectAll, CStoryboardWnd::kInvertSelection, CStoryboardWnd::OnSelectionCommand)
ON_UPDATE_COMMAND_UI(CStoryboardWnd::kSelectAll, CStoryboardWnd::OnUpdateSelectionCommand)
ON_UPDATE_COMMAND_UI(CStoryboardWnd::kClearSelection, CStoryboardWnd::OnUpdateSelectionCommand)
ON_UPDATE_COMMAND_UI(CStoryboardWnd::kInvertSelection, CStoryboardWnd::OnUpdateSelectionCommand)
END_MESSAGE_MAP()

namespace {

constexpr int kBackgroundColor = 32, kTextColor = 7, kBaseColor = 0;
constexpr UINT kWheelDelta = 120;
// Horizontal and vertical bar ids (children only, never commands).
constexpr UINT kHorizontalBarId = 1, kVerticalBarId = 2;

// The halves are signed: while the mouse is captured it can be left of or above the window, and -5
// must not become 65531.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

// Gives the owner for an error box; the fallback serves while there is no application, main window
// or window handle.
HWND MainWindowOr(HWND fallback) {
  CWinApp* app = AfxGetApp();
  return app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd ? app->m_pMainWnd->m_hWnd : fallback;
}

namespace {

int Level(COLORREF color) { return (GetRValue(color) + GetGValue(color) + GetBValue(color)) / 3; }

}  // namespace

CStoryboardWnd::CStoryboardWnd() = default;

// The derived part is already gone here, so virtual calls made while the window is destroyed reach
// this class's versions. EndItemDrag clears m_dragImage, so the list is freed here only if a drag
// never ended.
CStoryboardWnd::~CStoryboardWnd() {
  StopListening();
  if (m_dragImage) ImageList_Destroy(m_dragImage);
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CStoryboardWnd::Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CreateEx(exStyle | WS_EX_CLIENTEDGE, TAFWindowClass(), nullptr, style | WS_CHILD, rect, parent, id))
    return FALSE;
  ComputeCellSize();
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const int bar = ::GetSystemMetrics(SM_CXVSCROLL);
  // These places are provisional: StoryboardLayout moves both bars and shows the vertical one when
  // the grid needs it.
  const RECT right{client.right - bar, 0, client.right, client.bottom};
  const RECT bottom{0, client.bottom - bar, client.right, client.bottom};
  m_vertical.Create(WS_CHILD | SBS_VERT | SBS_RIGHTALIGN, right, this, kVerticalBarId);
  m_horizontal.Create(WS_CHILD | SBS_HORZ | SBS_BOTTOMALIGN, bottom, this, kHorizontalBarId);
  m_background = TUIGetColor(kBackgroundColor, 0);
  m_text = TUIGetColor(kTextColor, 0);
  m_base = TUIGetColor(kBaseColor, 0);
  // The drop colour contrasts with the background: a mean channel level of 128 or more gives
  // black, a darker one white.
  m_dropColor = Level(m_background) >= 0x80 ? RGB(0, 0, 0) : RGB(255, 255, 255);
  // Comes after the bars are created, because it sets their ranges and moves them.
  StoryboardLayout();
  DragAcceptFiles(m_hWnd, TRUE);
  return TRUE;
}

int CStoryboardWnd::OnChange(int code, int param) {
  if (code == CHANGE_PROJECT_LOADED) Refresh();
  if (code == CAppBusyState::kBusyChange) SetBusy(param != CAppBusyState::kIdle);
  return 0;
}

// m_count must already hold the new number, since the selection's size and the layout both come
// from it.
void CStoryboardWnd::Refresh() {
  m_selection.Resize(m_count);
  SyncCurrent();
  StoryboardLayout();
  RedrawAll();
}

// Redraws from the cell before `index`, because that cell's transition marker depends on whether
// another cell follows it. With 6 columns and index 12, cell 11 is in row 1, so the strip starts
// at the top of row 1.
void CStoryboardWnd::RefreshFrom(int index) {
  // Copied before StoryboardLayout replaces m_grid, so the two can be compared.
  const StoryboardGeometry before = m_grid;
  m_selection.Resize(m_count);
  SyncCurrent();
  StoryboardLayout();
  if (!m_hWnd) return;
  const bool samePlaces = before.orientation == m_grid.orientation && before.columns == m_grid.columns &&
                          before.verticalBar == m_grid.verticalBar && EqualRect(&before.content, &m_grid.content) &&
                          before.positionX == m_grid.positionX && before.positionY == m_grid.positionY;
  RECT from{};
  // If any cell may have moved, or the cell before is out of view, there is no strip to rely on
  // and the whole window is drawn.
  if (!samePlaces || index <= 0 || !GetItemRect(index - 1, &from)) {
    RedrawAll();
    return;
  }
  const RECT& content = m_grid.content;
  const RECT changed = m_grid.orientation == kStoryboardRows
                           ? RECT{content.left, std::max(from.top, content.top), content.right, content.bottom}
                           : RECT{std::max(from.left, content.left), content.top, content.right, content.bottom};
  // Invalidated only: a run of inserts (a drop of many files) is painted
  // once the loop is idle, not once per picture.
  if (changed.left < changed.right && changed.top < changed.bottom)
    ::RedrawWindow(m_hWnd, &changed, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

void CStoryboardWnd::RedrawAll() {
  // Paints before it returns, unlike the strip in RefreshFrom, which waits for the next paint
  // message.
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CStoryboardWnd::StoryboardLayout() {
  if (!m_hWnd) return;
  // Read from the old grid before the cell size changes, so that the new layout can keep the same
  // item at the start of the view.
  const int first = FirstVisibleItem(m_grid);
  ComputeCellSize();
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const int barWidth = ::GetSystemMetrics(SM_CXVSCROLL);
  m_grid = LayOutStoryboard(m_cells, m_count, client, barWidth, first);
  SCROLLINFO info{sizeof(SCROLLINFO),
                  SIF_ALL | SIF_DISABLENOSCROLL,
                  0,
                  m_grid.maximumY,
                  static_cast<UINT>(m_grid.pageY),
                  m_grid.positionY,
                  0};
  ::SetScrollInfo(m_vertical.m_hWnd, SB_CTL, &info, TRUE);
  // The horizontal bar gets its range but stays hidden; a one-row grid moves by the wheel, by
  // auto-scrolling and by EnsureVisible.
  info = SCROLLINFO{sizeof(SCROLLINFO),
                    SIF_ALL | SIF_DISABLENOSCROLL,
                    -1,
                    m_grid.maximumX,
                    static_cast<UINT>(m_grid.pageX),
                    m_grid.positionX,
                    0};
  ::SetScrollInfo(m_horizontal.m_hWnd, SB_CTL, &info, TRUE);
  ::MoveWindow(m_vertical.m_hWnd, m_grid.content.right, 0, barWidth, m_grid.content.bottom, TRUE);
  ::ShowWindow(m_vertical.m_hWnd, m_grid.verticalBar ? SW_SHOW : SW_HIDE);
  ::MoveWindow(m_horizontal.m_hWnd, 0, m_grid.content.bottom, m_grid.content.right, barWidth, FALSE);
  ::ShowWindow(m_horizontal.m_hWnd, SW_HIDE);
}

// Scrolling.

void CStoryboardWnd::ScrollTo(int bar, int position) {
  const bool vertical = bar == SB_VERT;
  int& current = vertical ? m_grid.positionY : m_grid.positionX;
  const int minimum = vertical ? 0 : -1;
  const int maximum = vertical ? m_grid.maximumY : m_grid.maximumX;
  const int page = vertical ? m_grid.pageY : m_grid.pageX;
  // A scroll bar's maximum is inclusive, so the last position is maximum - page + 1: a grid of 410
  // in a page of 300 stops at 111.
  position = std::max(minimum, std::min(position, maximum - page + 1));
  // The range ends at 0 at the low side: a grid that fits never moves.
  position = std::max(position, 0);
  if (position == current) return;
  // Going from 300 to 200 gives 100, so the pixels already drawn move down by 100 and only the
  // uncovered strip needs painting.
  const int difference = current - position;
  current = position;
  ::SetScrollPos((vertical ? m_vertical : m_horizontal).m_hWnd, SB_CTL, position, TRUE);
  ::ScrollWindow(m_hWnd, vertical ? 0 : difference, vertical ? difference : 0, &m_grid.content, &m_grid.content);
  ::UpdateWindow(m_hWnd);
}

void CStoryboardWnd::OnScroll(int bar, int request) {
  const bool vertical = bar == SB_VERT;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  ::GetScrollInfo((vertical ? m_vertical : m_horizontal).m_hWnd, SB_CTL, &info);
  int position = vertical ? m_grid.positionY : m_grid.positionX;
  const int minimum = vertical ? 0 : -1;
  const int maximum = vertical ? m_grid.maximumY : m_grid.maximumX;
  const int page = vertical ? m_grid.pageY : m_grid.pageX;
  // A page request moves half a page, so half of the old view stays visible: 150 for a page of
  // 300.
  const int half = page > 3 ? page / 2 : 1;
  switch (request) {
    case SB_LINEUP:
      if (position > minimum) position -= kScrollLine;
      break;
    case SB_LINEDOWN:
      if (position <= maximum - page) position += kScrollLine;
      break;
    case SB_PAGEUP:
      position = std::max(position - half, minimum);
      break;
    case SB_PAGEDOWN:
      position = std::min(position + half, maximum - page + 1);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The tracked position comes from the bar itself because the scroll message carries only 16
      // bits of it.
      position = info.nTrackPos;
      break;
    default:
      break;
  }
  ScrollTo(bar, position);
}

void CStoryboardWnd::EnsureVisible(int index) {
  if (index < 0 || index >= m_count) return;
  // The position can lie outside the scroll range, even below 0 for the first cells; ScrollTo
  // clamps it.
  const int position = StoryboardVisiblePosition(m_grid, index);
  ScrollTo(m_grid.orientation == kStoryboardRows ? SB_VERT : SB_HORZ, position);
}

// Current element and selection.

void CStoryboardWnd::PaintCurrentFrame(BOOL on) {
  // Draws outside the paint message. Turning the frame off paints it in the background colour and
  // does not restore what was underneath.
  if (m_current < 0 || m_current >= m_count) return;
  RECT frame;
  if (m_currentIsTransition) {
    frame = StoryboardMarkerRect(m_grid, m_current);
  } else {
    GetItemRect(m_current, &frame);
    frame.right = frame.left + m_cells.thumbWidth;
    frame.bottom = frame.top + m_cells.thumbHeight;
  }
  HDC dc = ::GetDC(m_hWnd);
  // Keeps the frame of a partly scrolled-out cell off the scroll bar.
  HRGN clip = ::CreateRectRgnIndirect(&m_grid.content);
  ::SelectClipRgn(dc, clip);
  HBRUSH brush = ::CreateSolidBrush(on ? m_currentColor : m_background);
  ::FrameRect(dc, &frame, brush);
  ::DeleteObject(brush);
  ::SelectClipRgn(dc, nullptr);
  ::DeleteObject(clip);
  ::ReleaseDC(m_hWnd, dc);
}

void CStoryboardWnd::ShowCurrent(int index, int transition) {
  // An index outside the count means no current element; PaintCurrentFrame then draws nothing.
  if (index < 0 || index >= m_count) {
    index = -1;
    transition = 0;
  }
  if (index == m_current && (transition != 0) == (m_currentIsTransition != 0)) return;
  // Scrolls before painting, because both frames are placed from the scroll position: the old one
  // has to be erased where it now lies.
  EnsureVisible(index);
  PaintCurrentFrame(FALSE);
  m_current = index;
  m_currentIsTransition = transition != 0;
  PaintCurrentFrame(TRUE);
}

void CStoryboardWnd::InvalidateItem(int index) {
  RECT rect;
  if (GetItemRect(index, &rect)) ::InvalidateRect(m_hWnd, &rect, FALSE);
}

void CStoryboardWnd::SelectAll(BOOL on) {
  // Only the cells that turn are drawn again: a click must not repaint a
  // storyboard of hundreds of scenes.
  std::vector<int> turned;
  // Collected before the bits change; afterwards no cell would differ from `on`.
  if (m_hWnd)
    for (int i = 0; i < m_count; ++i)
      if ((IsSelected(i) != FALSE) != (on != FALSE)) turned.push_back(i);
  m_selection.SelectAll(on);
  for (int i : turned) InvalidateItem(i);
}

void CStoryboardWnd::SetSelected(int index, BOOL on) {
  if (m_selection.SetSelected(index, on) && m_hWnd) InvalidateItem(index);
}

void CStoryboardWnd::SelectRange(int from, int to, BOOL on) {
  m_selection.SelectRange(from, to, on);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// The index names the gap after that item. With only items 3 and 4 selected, 3 is refused because
// the drop would move nothing, while 2 and 4 are allowed.
BOOL CStoryboardWnd::CanDropAt(int index) {
  if (index == kNoDrop) return FALSE;
  return !(IsSelected(index) && IsSelected(index + 1));
}

void CStoryboardWnd::GoTo(int index) {
  // An index off either end is ignored, so an arrow key at the edge does nothing.
  if (index < 0 || index >= m_count) return;
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  // Shift selects from the anchor and leaves it in place: with anchor 2, going to 5 and then to 3
  // leaves 2 to 3 selected. Ctrl alone moves only the current item.
  if (shift) {
    SelectAll(FALSE);
    SelectRange(m_anchor, index, TRUE);
  } else if (!ctrl) {
    SelectAll(FALSE);
    SetSelected(index, TRUE);
    m_anchor = index;
  }
  SetCurrent(index, 0);
  ::UpdateWindow(m_hWnd);
}

void CStoryboardWnd::SelectRect(const RECT& band, BOOL toggle) {
  StoryboardBlock block;
  if (!StoryboardBandBlock(m_grid, band, &block)) return;
  for (int row = block.firstRow; row <= block.lastRow; ++row)
    for (int column = block.firstColumn; column <= block.lastColumn; ++column) {
      // The last row may be short: 20 items in 6 columns leave indices 20 to 23 without an item,
      // and the selection ignores those.
      const int index = row * m_grid.columns + column;
      SetSelected(index, toggle ? !IsSelected(index) : TRUE);
    }
}

void CStoryboardWnd::OnSelectionCommand(UINT id) {
  ::SetFocus(m_hWnd);
  if (id == kSelectAll) {
    SelectAll(TRUE);
  } else if (id == kClearSelection) {
    SelectAll(FALSE);
  } else {
    // Every item changes, so the whole content is redrawn instead of cell by cell.
    m_selection.Invert();
    ::RedrawWindow(m_hWnd, &m_grid.content, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

void CStoryboardWnd::OnUpdateSelectionCommand(CCmdUI* state) {
  // As unsigned, a current index of -1 becomes a huge number, so one comparison rejects both ends.
  state->Enable(!m_busy && m_count > 0 && static_cast<unsigned>(m_current) < static_cast<unsigned>(m_count));
}

// Mouse.

POINT CStoryboardWnd::ToContent(POINT point) const {
  // Content coordinates stay with the grid as it scrolls: at positionY 300 a point 40 below the
  // content's top is 340. That is why a press still marks its cell after auto-scrolling.
  return POINT{point.x - m_grid.content.left + m_grid.positionX, point.y - m_grid.content.top + m_grid.positionY};
}

BOOL CStoryboardWnd::InContent(POINT point) const { return ::PtInRect(&m_grid.content, point); }

void CStoryboardWnd::OnLeftDown(POINT point, UINT keys) {
  if (m_busy || !InContent(point)) return;
  ::SetFocus(m_hWnd);
  int index = -1;
  const int hit = HitTest(point, &index);
  const bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
  m_pressKeys = keys;
  m_lastKeys = keys;
  // The press is kept in content coordinates and the last point in client coordinates;
  // DrawRubberBand expects exactly this pair.
  m_pressPoint = ToContent(point);
  m_lastPoint = point;
  if (hit == kStoryboardHitItem) {
    // Shift selects from the anchor to here. With Ctrl as well, the earlier selection stays and
    // the anchor moves to this item.
    if (shift) {
      if (!ctrl) SelectAll(FALSE);
      SelectRange(m_anchor, index, TRUE);
      if (ctrl) m_anchor = index;
    } else {
      m_anchor = index;
      // Pressing an item that is already selected changes nothing yet, so that several items can
      // be dragged. EndPress narrows the selection, or toggles the item for Ctrl, if no drag
      // follows.
      if (!ctrl && !IsSelected(index)) {
        SelectAll(FALSE);
        SetSelected(index, TRUE);
      }
    }
    SetCurrent(index, 0);
    ::UpdateWindow(m_hWnd);
    m_mouseMode = kPressedItem;
  } else if (hit == kStoryboardHitTransition) {
    SetCurrent(index, 1);
    m_mouseMode = kPressedMarker;
  } else {
    if (!shift && !ctrl) SelectAll(FALSE);
    ::UpdateWindow(m_hWnd);
    m_mouseMode = kRubberBand;
    // Drawn from the press on: each move takes the last band away (the XOR
    // mode) before it draws the next, and the end takes the last.
    DrawRubberBand(point);
  }
  ::SetCapture(m_hWnd);
}

void CStoryboardWnd::DrawRubberBand(POINT to) {
  HDC dc = ::GetDC(m_hWnd);
  // XOR drawing removes itself when repeated, so each band needs a second call with the same point
  // and the same scroll position.
  const int oldMode = ::SetROP2(dc, R2_XORPEN);
  HPEN pen = ::CreatePen(PS_DOT, 1, RGB(0x80, 0x80, 0x80));
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  const int x0 = m_pressPoint.x + m_grid.content.left - m_grid.positionX;
  const int y0 = m_pressPoint.y + m_grid.content.top - m_grid.positionY;
  ::Rectangle(dc, std::min<int>(x0, to.x), std::min<int>(y0, to.y), std::max<int>(x0, to.x) + 1,
              std::max<int>(y0, to.y) + 1);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
  ::SetROP2(dc, oldMode);
  ::ReleaseDC(m_hWnd, dc);
}

void CStoryboardWnd::ShowDropMarker(int index, BOOL show) {
  // Only kNoDrop is skipped; -1 is a real place, the gap before the first item.
  if (index == kNoDrop) return;
  CClientDC dc(m_hWnd);
  HRGN clip = ::CreateRectRgnIndirect(&m_grid.content);
  ::SelectClipRgn(dc.GetSafeHdc(), clip);
  DrawDropMarker(&dc, index, show);
  ::SelectClipRgn(dc.GetSafeHdc(), nullptr);
  ::DeleteObject(clip);
}

void CStoryboardWnd::OnMouseMove(POINT point, UINT keys) {
  if (m_mouseMode == kIdle) return;
  m_lastKeys = keys;
  UpdateAutoScroll(point);
  if (m_mouseMode == kPressedItem) {
    const POINT at = ToContent(point);
    // The distance is horizontal plus vertical travel in content coordinates, so scrolling during
    // the press counts too.
    if (std::abs(at.x - m_pressPoint.x) + std::abs(at.y - m_pressPoint.y) < kDragThreshold) return;
    // On failure the mode stays kPressedItem, so a later move tries again and a release still
    // counts as a click.
    if (!CreateDragImage()) return;
    ::SetCursor(::LoadCursorA(nullptr, IDC_NO));
    m_dropIndex = InsertionIndexAt(point);
    // Drawn before ImageList_DragEnter, which locks the window against updates while the image is
    // shown.
    if (CanDropAt(m_dropIndex)) ShowDropMarker(m_dropIndex, TRUE);
    ImageList_BeginDrag(m_dragImage, 0, 10, 10);
    ImageList_DragEnter(m_hWnd, point.x, point.y);
    m_mouseMode = kDragging;
  } else if (m_mouseMode == kDragging) {
    ImageList_DragMove(point.x, point.y);
    const int index = InsertionIndexAt(point);
    const BOOL allowed = CanDropAt(index);
    ::SetCursor(::LoadCursorA(nullptr, allowed ? IDC_ARROW : IDC_NO));
    if (index != m_dropIndex) {
      // The drag image is hidden while the markers change; otherwise it would later put back stale
      // pixels it had saved from under itself.
      ImageList_DragShowNolock(FALSE);
      ShowDropMarker(m_dropIndex, FALSE);
      m_dropIndex = index;
      if (allowed) ShowDropMarker(m_dropIndex, TRUE);
      ImageList_DragShowNolock(TRUE);
    }
  } else if (m_mouseMode == kRubberBand) {
    DrawRubberBand(m_lastPoint);
    DrawRubberBand(point);
  }
  m_lastPoint = point;
}

int CStoryboardWnd::EndItemDrag() {
  // Leaving the drag unlocks the window, so this comes before the drop marker is taken away.
  ImageList_DragLeave(m_hWnd);
  ImageList_EndDrag();
  ImageList_Destroy(m_dragImage);
  m_dragImage = nullptr;
  const int drop = m_dropIndex;
  ShowDropMarker(drop, FALSE);
  m_dropIndex = kNoDrop;
  ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
  return drop;
}

void CStoryboardWnd::EndPress(POINT point, UINT keys, BOOL drop) {
  const int mode = m_mouseMode;
  // Set to idle before anything else: a box raised by MoveSelected can take the capture, and
  // OnCaptureLost would otherwise end the same press again.
  m_mouseMode = kIdle;
  StopAutoScroll();
  if (mode == kPressedItem) {
    // Uses the keys held at the press. m_current is still the pressed item, because OnLeftDown
    // made it current.
    if (m_pressKeys & MK_CONTROL) {
      SetSelected(m_current, !IsSelected(m_current));
    } else if (!(m_pressKeys & MK_SHIFT) && GetSelectedCount() > 1) {
      SelectAll(FALSE);
      SetSelected(m_current, TRUE);
    }
  } else if (mode == kDragging) {
    const int at = EndItemDrag();
    // `drop` is false when the capture was lost, which ends the drag without moving anything.
    if (drop && at >= -1 && CanDropAt(at)) {
      MoveSelected(at);
      SetCurrent(at, 0);
    }
  } else if (mode == kRubberBand) {
    DrawRubberBand(m_lastPoint);
    const POINT end = ToContent(point);
    // The corners are put in order because the band may have been drawn up or to the left, and
    // StoryboardBandBlock expects left and top first.
    const RECT band{std::min(m_pressPoint.x, end.x), std::min(m_pressPoint.y, end.y), std::max(m_pressPoint.x, end.x),
                    std::max(m_pressPoint.y, end.y)};
    // Ctrl at the release decides whether cells are toggled; the keys at the press decided whether
    // the old selection was cleared.
    SelectRect(band, (keys & MK_CONTROL) != 0);
  }
}

void CStoryboardWnd::OnLeftUp(POINT point, UINT keys) {
  if (m_mouseMode == kIdle) return;
  EndPress(point, keys, TRUE);
  // A box raised by the move may have taken the capture since.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CStoryboardWnd::OnCaptureLost() {
  // Taken by a box raised meanwhile or by another window: a press or a
  // rubber band ends as a release where the mouse was last; scenes being
  // dragged stay where they are, as the grid shows them, rather than move
  // on a drop the user never made.
  if (m_mouseMode != kIdle) EndPress(m_lastPoint, m_lastKeys, FALSE);
}

void CStoryboardWnd::UpdateAutoScroll(POINT point) {
  const RECT& c = m_grid.content;
  if (m_mouseMode == kIdle || ::PtInRect(&c, point)) {
    StopAutoScroll();
    return;
  }
  // The step is the distance outside the content: the first pixel past the right edge gives 1, ten
  // pixels left of it give -10.
  m_autoStep.x = point.x >= c.right ? point.x - c.right + 1 : point.x < c.left ? point.x - c.left : 0;
  m_autoStep.y = point.y >= c.bottom ? point.y - c.bottom + 1 : point.y < c.top ? point.y - c.top : 0;
  if (m_autoStep.x == 0 && m_autoStep.y == 0) {
    // A running timer is left alone, so further moves change only the step and not the rhythm.
    StopAutoScroll();
  } else if (!m_autoTimer) {
    ::SetTimer(m_hWnd, kAutoScrollTimer, kAutoScrollMs, nullptr);
    m_autoTimer = TRUE;
  }
}

void CStoryboardWnd::StopAutoScroll() {
  if (m_autoTimer) ::KillTimer(m_hWnd, kAutoScrollTimer);
  m_autoTimer = FALSE;
  m_autoStep = POINT{0, 0};
}

void CStoryboardWnd::OnAutoScrollTimer() {
  // The band is removed before scrolling and drawn again after it, because its start corner moves
  // with the grid. The drag image likewise leaves, so that the window can be updated.
  if (m_mouseMode == kRubberBand) DrawRubberBand(m_lastPoint);
  if (m_mouseMode == kDragging) ImageList_DragLeave(m_hWnd);
  ScrollTo(SB_HORZ, m_grid.positionX + m_autoStep.x);
  ScrollTo(SB_VERT, m_grid.positionY + m_autoStep.y);
  // Each tick makes the step one larger, 3 to 4 or -3 to -4, so scrolling speeds up until the next
  // mouse move sets it anew. An axis at 0 stays still.
  if (m_autoStep.x) m_autoStep.x += m_autoStep.x > 0 ? 1 : -1;
  if (m_autoStep.y) m_autoStep.y += m_autoStep.y > 0 ? 1 : -1;
  if (m_mouseMode == kRubberBand) DrawRubberBand(m_lastPoint);
  if (m_mouseMode == kDragging) ImageList_DragEnter(m_hWnd, m_lastPoint.x, m_lastPoint.y);
}

void CStoryboardWnd::OnRightDown(POINT point, UINT keys) {
  if (m_busy || m_mouseMode != kIdle || !InContent(point)) return;
  int index = -1;
  const int hit = HitTest(point, &index);
  int menu = m_spaceMenu;
  if (hit != kStoryboardHitNothing) {
    // A selected item, or Ctrl, keeps the whole selection, so the menu's command can act on
    // several items.
    if (!(keys & MK_CONTROL) && !IsSelected(index)) {
      // The menu's commands act on the selection: it becomes this item
      // alone. Deselecting only the current item is enough when that is
      // the one selected; after a drag the moved items stay selected
      // while the current item may be another.
      if (GetSelectedCount() == 0 || (GetSelectedCount() == 1 && IsSelected(m_current)))
        SetSelected(m_current, FALSE);
      else
        SelectAll(FALSE);
      SetSelected(index, TRUE);
    }
    SetCurrent(index, hit == kStoryboardHitTransition);
    menu = hit == kStoryboardHitItem ? m_itemMenu : m_markerMenu;
  }
  ShowContextMenu(menu, point);
}

// The window is updated first so that the new selection shows while the menu is open. A negative
// submenu number means there is no menu here.
void CStoryboardWnd::ShowContextMenu(int subMenu, POINT point) {
  if (subMenu < 0) return;
  auto* app = static_cast<CTAFWinApp*>(AfxGetApp());
  if (!app) return;
  ::UpdateWindow(m_hWnd);
  ::ClientToScreen(m_hWnd, &point);
  // With TPM_RETURNCMD the choice comes back as the result and is routed by hand below; 0 means
  // the menu was dismissed.
  const UINT command = app->TrackPopupMenu(this, IDR_ADVANCED_MENU, subMenu, point.x, point.y, nullptr,
                                           TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD);
  if (command) OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
}

void CStoryboardWnd::OnDoubleClick(POINT point) {
  if (m_busy || !InContent(point)) return;
  int index = -1;
  const int hit = HitTest(point, &index);
  if (hit == kStoryboardHitItem) {
    SetCurrent(index, 0);
    ::UpdateWindow(m_hWnd);
  } else if (hit == kStoryboardHitNothing) {
    AddFiles();
  }
}

void CStoryboardWnd::OnKeyDown(UINT key) {
  if (::GetKeyState(VK_MENU) < 0) return;
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
  // When all items share one row, up and down move by one item, as a step of a full row would
  // always leave the grid.
  const int vertical = m_grid.columns == m_count ? 1 : m_grid.columns;
  switch (key) {
    case VK_END:
      GoTo(m_count - 1);
      break;
    case VK_HOME:
      GoTo(0);
      break;
    case VK_LEFT:
      GoTo(m_current - 1);
      break;
    case VK_RIGHT:
      GoTo(m_current + 1);
      break;
    case VK_UP:
      GoTo(m_current - vertical);
      break;
    case VK_DOWN:
      GoTo(m_current + vertical);
      break;
    case VK_DELETE:
      if (!ctrl && !shift) DeleteSelected();
      break;
    case 'A':
    case 'D':
    case 'I':
      if (ctrl && !shift) OnSelectionCommand(key == 'A' ? kSelectAll : key == 'D' ? kClearSelection : kInvertSelection);
      break;
    default:
      break;
  }
}

void CStoryboardWnd::OnDropFiles(HDROP drop) {
  POINT point{0, 0};
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  if (!m_busy && DragQueryPoint(drop, &point) && ::PtInRect(&client, point)) {
    int index = InsertionIndexAt(point);
    // A drop inside the client but outside the content, such as beside the grid on the scroll
    // bar's strip, goes before the first item.
    if (index == kNoDrop) index = -1;
    try {
      ClStringList files;
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        // Names are taken at their full length.
        std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
        DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size()));
        files.Add(name.c_str());
      }
      InsertFiles(index, &files);
    } catch (const ClException& error) {
      ClModule::ShowError(MainWindowOr(m_hWnd), error);
    }
  }
  // Frees the drop handle on each of these paths: files inserted, drop refused while busy, or a
  // ClException shown.
  DragFinish(drop);
}

LRESULT CStoryboardWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // A minimized window has no useful client area, so the old layout is kept.
      if (wParam != SIZE_MINIMIZED) StoryboardLayout();
      break;
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      HDC dc = reinterpret_cast<HDC>(wParam);
      HBRUSH brush = ::CreateSolidBrush(m_base);
      // Only the strips right of and below the content are filled here; the content itself is left
      // alone, which avoids a flash before its cells are painted.
      const RECT right{m_grid.content.right, 0, client.right, client.bottom};
      const RECT below{0, m_grid.content.bottom, m_grid.content.right, client.bottom};
      ::FillRect(dc, &right, brush);
      ::FillRect(dc, &below, brush);
      ::DeleteObject(brush);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kAutoScrollTimer) {
        OnAutoScrollTimer();
        return 0;
      }
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
      // lParam holds the bar's handle when a scroll bar control sent the message, and is 0 for a
      // window's built-in bars.
      if (lParam) OnScroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      if (m_busy) return 0;
      // One notch is 120 and scrolls a quarter of a cell: with pitch 100, a delta of -240 gives -2
      // and moves the view 50 further down.
      const int steps = static_cast<short>(HIWORD(wParam)) / static_cast<int>(kWheelDelta);
      if (m_grid.orientation == kStoryboardRows)
        ScrollTo(SB_VERT, m_grid.positionY - steps * m_cells.pitchY / 4);
      else
        ScrollTo(SB_HORZ, m_grid.positionX - steps * m_cells.pitchX / 4);
      return 0;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(PointOf(lParam), static_cast<UINT>(wParam));
      break;
    case WM_LBUTTONDOWN:
      OnLeftDown(PointOf(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONUP:
      OnLeftUp(PointOf(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Taking the capture again while already holding it names this same window, which is not a
      // loss.
      if (reinterpret_cast<HWND>(lParam) != m_hWnd) OnCaptureLost();
      break;
    case WM_RBUTTONDOWN:
      OnRightDown(PointOf(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(PointOf(lParam));
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(static_cast<UINT>(wParam));
      return 0;
    case WM_GETDLGCODE:
      // Inside a dialog the arrow keys would otherwise move the focus instead of reaching
      // OnKeyDown.
      return DLGC_WANTARROWS;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_DESTROY:
      // The timer is stopped here, while the window handle is still valid.
      StopAutoScroll();
      break;
    default:
      break;
  }
  return CTAFWnd::WindowProc(message, wParam, lParam);
}
