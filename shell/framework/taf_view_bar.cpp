/*
 * Turns mouse input into a new position and length of the visible window, fits the pair to the
 * range and draws the result. Dragging, the wheel and the menu commands end in Change, which tells
 * the parent when the fitted pair differs from the stored one, while the owner's setters end in
 * SetVisible, which only repaints. PixelOf and ValueOf convert between range values and client
 * pixels for drawing, hit testing and dragging. A press stores the window and its anchor pixel,
 * moves are computed from those, and the release or a lost capture ends the drag.
 */
#include "shell/framework/taf_view_bar.h"

#include <algorithm>

#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/taf_window_class.h"

namespace {

// Pixels at each end of the window that resize it rather than move it.
constexpr int kEndZone = 4;
// A wheel notch moves the window by half its length.
constexpr int64_t kWheelDivisor = 240;
constexpr int kViewBarMenu = 501;
constexpr int kPopupPlain = 0;
constexpr int kPopupWithCursor = 1;

// The casts keep the sign: with the mouse captured, a point left of or above the bar has negative
// coordinates, and -1 would otherwise read as 65535.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

CTAFViewBar::~CTAFViewBar() {
  // The base destructor makes the same check, but by then messages no longer reach this class's
  // WindowProc.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_startCursor) ::DestroyCursor(m_startCursor);
  if (m_finishCursor) ::DestroyCursor(m_finishCursor);
}

BOOL CTAFViewBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  HINSTANCE module = ::GetModuleHandleA(nullptr);
  if (!m_startCursor) m_startCursor = ::LoadCursorA(module, MAKEINTRESOURCEA(IDC_VIEWBAR_SIZE_LEFT));
  if (!m_finishCursor) m_finishCursor = ::LoadCursorA(module, MAKEINTRESOURCEA(IDC_VIEWBAR_SIZE_RIGHT));
  return CreateEx(0, TAFWindowClass(), nullptr, style | WS_CHILD, rect, parent, id);
}

// A maximum below the minimum gives an empty range at the minimum. The remembered window belongs
// to the old range and is dropped, and the current one is refitted: 40 with length 20 becomes 30
// with length 20 when the range shrinks from 0-100 to 0-50.
void CTAFViewBar::SetRange(int minimum, int maximum) {
  m_rangeMin = minimum;
  m_rangeMax = std::max(minimum, maximum);
  m_hasPrevious = false;
  SetVisible(m_position, m_length);
}

void CTAFViewBar::SetVisible(int position, int length) {
  int64_t p = position, l = length;
  Normalize(&p, &l);
  m_position = static_cast<int>(p);
  m_length = static_cast<int>(l);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTAFViewBar::SetMinLength(int length) {
  m_minLength = std::max(length, 1);
  SetVisible(m_position, m_length);
}

void CTAFViewBar::SetCursorPos(int position) {
  // Stored as given, not clamped to the range.
  m_cursor = position;
  m_hasCursor = true;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTAFViewBar::ClearCursorPos() {
  m_hasCursor = false;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The length is settled first because the highest position depends on it. The range wins over the
// minimum length: in 0-10 with a minimum of 20, the length is 10 and the position 0. SetRange
// keeps the width from being negative, which the clamps rely on.
void CTAFViewBar::Normalize(int64_t* position, int64_t* length) const {
  const int64_t width = static_cast<int64_t>(m_rangeMax) - m_rangeMin;
  *length = std::clamp<int64_t>(std::max<int64_t>(*length, m_minLength), 0, width);
  *position = std::clamp<int64_t>(*position, m_rangeMin, m_rangeMax - *length);
}

void CTAFViewBar::Change(int64_t position, int64_t length) {
  Normalize(&position, &length);
  // Compared after fitting, so pushing the window further against an end of the range sends
  // nothing.
  if (position == m_position && length == m_length) return;
  m_position = static_cast<int>(position);
  m_length = static_cast<int>(length);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  // Comes after the fields are stored: the message is sent, not posted, so a parent that reads the
  // position while handling it gets the new one.
  Notify();
}

void CTAFViewBar::Notify() {
  if (!m_hWnd) return;
  const WORD id = static_cast<WORD>(::GetDlgCtrlID(m_hWnd));
  ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(id, VBN_CHANGED), reinterpret_cast<LPARAM>(m_hWnd));
}

void CTAFViewBar::CenterAroundCursor() {
  if (IsEmptyRange() || !m_hasCursor) return;
  Change(static_cast<int64_t>(m_cursor) - m_length / 2, m_length);
}

void CTAFViewBar::AutoFit() {
  if (IsEmptyRange()) return;
  Change(m_rangeMin, static_cast<int64_t>(m_rangeMax) - m_rangeMin);
}

// Halves the length around the cursor when it lies inside the window, else around the window's
// middle. In 0-200, a window at 0 of length 100 with the cursor at 80 becomes 55 with length 50.
void CTAFViewBar::ZoomIn() {
  if (IsEmptyRange() || m_length <= m_minLength) return;
  const int64_t length = std::max<int64_t>(m_length / 2, m_minLength);
  const bool cursorInside = m_hasCursor && m_cursor >= m_position && m_cursor <= m_position + m_length;
  const int64_t centre = cursorInside ? m_cursor : static_cast<int64_t>(m_position) + m_length / 2;
  Change(centre - length / 2, length);
}

// Doubles the length around the window's middle, whatever the cursor. In 0-100, a window at 60 of
// length 30 asks for 45 with length 60, and Change moves that to 40.
void CTAFViewBar::ZoomOut() {
  if (IsEmptyRange()) return;
  const int64_t centre = static_cast<int64_t>(m_position) + m_length / 2;
  const int64_t length = static_cast<int64_t>(m_length) * 2;
  Change(centre - length / 2, length);
}

int CTAFViewBar::PixelLength() const {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  return IsVertical() ? client.bottom : client.right;
}

int CTAFViewBar::PixelOf(int64_t value) const {
  const int64_t width = static_cast<int64_t>(m_rangeMax) - m_rangeMin;
  if (width <= 0) return 0;
  // Multiplying before dividing keeps the fraction: in 100-300 on a bar of 400 pixels, 150 gives
  // 50 * 400 / 200 = 100.
  return static_cast<int>((value - m_rangeMin) * PixelLength() / width);
}

// A pixel outside the bar gives a value outside the range, which callers leave to Change to fit.
int64_t CTAFViewBar::ValueOf(int pixel) const {
  const int pixels = PixelLength();
  if (pixels <= 0) return m_rangeMin;
  return m_rangeMin + static_cast<int64_t>(pixel) * (static_cast<int64_t>(m_rangeMax) - m_rangeMin) / pixels;
}

CTAFViewBar::Hit CTAFViewBar::HitTest(POINT point) const {
  if (IsEmptyRange()) return Hit::kNone;
  const int at = Along(point);
  const int start = PixelOf(m_position);
  const int finish = PixelOf(static_cast<int64_t>(m_position) + m_length);
  if (at < start) return Hit::kBefore;
  if (at > finish) return Hit::kAfter;
  // With the start at 100 and the finish at 200, pixels 100-103 are the start end and 197-200 the
  // finish end. The start is tested first, so a window 3 pixels long can only be dragged by its
  // start.
  if (at < start + kEndZone) return Hit::kStartEnd;
  if (at > finish - kEndZone) return Hit::kFinishEnd;
  return Hit::kBody;
}

void CTAFViewBar::OnButtonDown(POINT point) {
  const Hit hit = HitTest(point);
  if (hit == Hit::kNone) return;
  if (hit == Hit::kBefore || hit == Hit::kAfter) {
    // Centres the window on the click and starts no drag.
    Change(ValueOf(Along(point)) - m_length / 2, m_length);
    return;
  }
  m_drag = hit;
  m_dragAnchor = Along(point);
  // Moves are computed from this saved window, not from the last one, so rounding does not add up
  // during a drag.
  m_dragPosition = m_position;
  m_dragLength = m_length;
  ::SetCapture(m_hWnd);
}

void CTAFViewBar::OnMouseMove(POINT point) {
  if (m_drag == Hit::kNone) return;
  const int64_t moved = ValueOf(Along(point)) - ValueOf(m_dragAnchor);
  const int64_t finish = static_cast<int64_t>(m_dragPosition) + m_dragLength;
  switch (m_drag) {
    case Hit::kStartEnd: {
      // The far end stays; the near end stops at the range and the minimum length.
      const int64_t start = std::clamp<int64_t>(m_dragPosition + moved, m_rangeMin, finish - m_minLength);
      Change(start, finish - start);
      break;
    }
    case Hit::kFinishEnd:
      // The length is capped here because Normalize would shift the start instead: in 0-100, a
      // window at 60 stretched to 70 would jump to 30, but with the cap it stays at 60 with length
      // 40.
      Change(m_dragPosition,
             std::min<int64_t>(m_dragLength + moved, static_cast<int64_t>(m_rangeMax) - m_dragPosition));
      break;
    default:
      Change(m_dragPosition + moved, m_dragLength);
      break;
  }
}

// In 0-100, a window at 20 of length 30 is remembered and becomes 0 with length 100, and the next
// double click brings it back. A whole range with nothing remembered stays as it is.
void CTAFViewBar::OnDoubleClick(POINT point) {
  if (HitTest(point) != Hit::kBody) return;
  const bool whole = m_position == m_rangeMin && m_length == m_rangeMax - m_rangeMin;
  if (whole && m_hasPrevious) {
    m_hasPrevious = false;
    Change(m_previousPosition, m_previousLength);
    return;
  }
  if (whole) return;
  m_previousPosition = m_position;
  m_previousLength = m_length;
  m_hasPrevious = true;
  AutoFit();
}

void CTAFViewBar::OnWheel(int delta) {
  if (IsEmptyRange()) return;
  // delta * length overflows 32 bits for long ranges.
  const int64_t step = static_cast<int64_t>(delta) * m_length / kWheelDivisor;
  Change(m_position - step, m_length);
}

void CTAFViewBar::OnContextMenu(POINT point) {
  HMENU menu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kViewBarMenu));
  if (!menu) return;
  HMENU popup = ::GetSubMenu(menu, m_hasCursor ? kPopupWithCursor : kPopupPlain);
  ::ClientToScreen(m_hWnd, &point);
  const UINT chosen =
      popup ? static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD, point.x, point.y, 0, m_hWnd, nullptr)) : 0;
  ::DestroyMenu(menu);
  // Runs the choice through WindowProc like any other command; a dismissed menu returns 0 and
  // sends nothing.
  if (chosen) ::SendMessageA(m_hWnd, WM_COMMAND, chosen, 0);
}

BOOL CTAFViewBar::OnSetCursor() {
  POINT point;
  ::GetCursorPos(&point);
  ::ScreenToClient(m_hWnd, &point);
  // A drag under way decides the shape, wherever the mouse is now.
  const Hit hit = m_drag != Hit::kNone ? m_drag : HitTest(point);
  const int id = hit == Hit::kStartEnd ? IDC_VIEWBAR_SIZE_LEFT : hit == Hit::kFinishEnd ? IDC_VIEWBAR_SIZE_RIGHT : 0;
  if (!id) return FALSE;
  ::SetCursor(::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)));
  return TRUE;
}

void CTAFViewBar::Draw(CDC* dc, const RECT*) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  dc->FillSolidRect(client, ::GetSysColor(COLOR_3DSHADOW));
  RECT thumb = client;
  if (!IsEmptyRange()) {
    const int start = PixelOf(m_position);
    const int finish = PixelOf(static_cast<int64_t>(m_position) + m_length);
    (IsVertical() ? thumb.top : thumb.left) = start;
    (IsVertical() ? thumb.bottom : thumb.right) = std::max(finish, start + 1);
  }
  // A range of zero width shows the whole bar as the window.
  ::DrawFrameControl(dc->GetSafeHdc(), &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
  // Drawn last so that the mark lies over the window.
  if (m_hasCursor && !IsEmptyRange()) {
    const int at = PixelOf(m_cursor);
    RECT mark = client;
    (IsVertical() ? mark.top : mark.left) = at;
    (IsVertical() ? mark.bottom : mark.right) = at + 1;
    dc->FillSolidRect(mark, ::GetSysColor(COLOR_HIGHLIGHT));
  }
}

LRESULT CTAFViewBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Draw fills the whole client area, so erasing first would only add flicker.
      return TRUE;
    case WM_LBUTTONDOWN:
      OnButtonDown(PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (m_drag != Hit::kNone) {
        m_drag = Hit::kNone;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture: the drag ends and the bar keeps the window reached so
      // far.
      m_drag = Hit::kNone;
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(PointOf(lParam));
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    case WM_RBUTTONUP:
      OnContextMenu(PointOf(lParam));
      return 0;
    case WM_SETCURSOR:
      if (OnSetCursor()) return TRUE;
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_VIEWBAR_CENTER:
          CenterAroundCursor();
          return 0;
        case ID_VIEWBAR_AUTOFIT:
          AutoFit();
          return 0;
        case ID_VIEWBAR_ZOOMIN:
          ZoomIn();
          return 0;
        case ID_VIEWBAR_ZOOMOUT:
          ZoomOut();
          return 0;
        // Other commands go on to CTAFWnd, which offers them to the owner.
        default:
          break;
      }
      break;
    default:
      break;
  }
  return CTAFWnd::WindowProc(message, wParam, lParam);
}
