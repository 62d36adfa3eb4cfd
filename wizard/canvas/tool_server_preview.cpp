/*
 * Adds to the canvas a bitmap, a fit mode and scroll bars for a picture larger than the view.
 * Outside fit mode, a resize or a new scale settles first the bars and the view they leave, then
 * the offsets, which are clamped to that view; a scroll message only moves an offset and clamps
 * it. Showing or hiding bars sends WM_SIZE back into this class, so m_layoutGuard stops a nested
 * layout while the new size is still recorded.
 */
#include "wizard/canvas/tool_server_preview.h"

#include <algorithm>

#include "imaging/bitmap.h"
#include "platform/win/scroll.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/canvas/tool_server_geometry.h"

IMPLEMENT_DYNAMIC(CToolServerPreview, CToolServer)

CToolServerPreview::CToolServerPreview(const ClBitmap* picture) : m_picture(picture) {}

CToolServerPreview::~CToolServerPreview() = default;

const ClBitmap* CToolServerPreview::GetPicture() const {
  // A bitmap without pixels or with a zero side counts as no picture, so the image size is 0 x 0
  // and scroll bars and offset clamping are skipped.
  return m_picture && m_picture->HasPixels() && m_picture->width > 0 && m_picture->height > 0 ? m_picture : nullptr;
}

void CToolServerPreview::SetPicture(const ClBitmap* picture, BOOL fit) {
  m_dirty = TRUE;
  m_picture = picture;
  if (!m_hWnd) return;
  if (fit || m_fitMode)
    Fit(TRUE);
  else
    UpdateView(TRUE);
}

void CToolServerPreview::SetFitMode(BOOL on) {
  m_fitMode = on;
  if (!on || !m_hWnd || (!HasHorizontalBar() && !HasVerticalBar())) return;
  // Fitted pictures use no scroll bars.
  const SIZE whole = ClientWithoutBars();
  // The old value is put back later rather than FALSE, so a call nested in another layout does not
  // lift its guard.
  const BOOL guard = m_layoutGuard;
  m_layoutGuard = TRUE;
  ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
  m_layoutGuard = guard;
  View() = whole;
}

BOOL CToolServerPreview::HasHorizontalBar() const {
  return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_HSCROLL) != 0;
}

BOOL CToolServerPreview::HasVerticalBar() const {
  return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VSCROLL) != 0;
}

void CToolServerPreview::GetImageSize(SIZE* size) const {
  const ClBitmap* picture = GetPicture();
  *size = picture ? SIZE{picture->width, picture->height} : SIZE{0, 0};
}

void CToolServerPreview::GetViewSize(SIZE* size) const { *size = View(); }

SIZE& CToolServerPreview::View() const {
  // A window made or subclassed before this object saw its WM_SIZE starts
  // from its client size.
  if (m_viewOf != m_hWnd) {
    m_viewOf = m_hWnd;
    RECT client{0, 0, 0, 0};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    m_view = SIZE{client.right - client.left, client.bottom - client.top};
  }
  return m_view;
}

SIZE CToolServerPreview::ShownSize() const {
  SIZE picture{0, 0};
  GetImageSize(&picture);
  return SIZE{RoundHalfUp(picture.cx / m_scaleX), RoundHalfUp(picture.cy / m_scaleY)};
}

SIZE CToolServerPreview::ClientWithoutBars() const {
  RECT client{0, 0, 0, 0}, window{0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &client);
  ::GetWindowRect(m_hWnd, &window);
  SIZE whole{client.right - client.left, client.bottom - client.top};
  // The bars' room, where the window has it.
  if (HasHorizontalBar())
    whole.cy = std::min<LONG>(whole.cy + ::GetSystemMetrics(SM_CYHSCROLL), window.bottom - window.top);
  if (HasVerticalBar())
    whole.cx = std::min<LONG>(whole.cx + ::GetSystemMetrics(SM_CXVSCROLL), window.right - window.left);
  return whole;
}

void CToolServerPreview::Fit(BOOL redraw) {
  // Measured as if no bars were shown, because a picture that fits needs none and keeping their
  // room free would make it smaller.
  if (!m_fitMode && m_hWnd) View() = ClientWithoutBars();
  CToolServer::Fit(redraw);
}

void CToolServerPreview::UpdateView(BOOL redraw) {
  if (GetPicture() && !m_fitMode) UpdateScrollBars();
  // Must follow UpdateScrollBars, because a bar that came or went changes the view the offsets are
  // clamped to.
  ApplyOffsets(FALSE);
  if (redraw) RedrawImageRect(nullptr);
}

void CToolServerPreview::ApplyOffsets(BOOL redraw) {
  if (GetPicture()) {
    const SIZE shown = ShownSize();
    const bool wide = View().cx < shown.cx, tall = View().cy < shown.cy;
    m_offsetX = ClampCanvasOffset(m_offsetX, View().cx, shown.cx);
    m_offsetY = ClampCanvasOffset(m_offsetY, View().cy, shown.cy);
    // The scroll position is the offset negated: a picture pushed 120 pixels to the left has
    // offset -120 and position 120.
    if (m_hWnd && wide) TUISetScrollPos(m_hWnd, SB_HORZ, -m_offsetX, TRUE);
    if (m_hWnd && tall) TUISetScrollPos(m_hWnd, SB_VERT, -m_offsetY, TRUE);
  }
  m_dirty = TRUE;
  if (redraw) RedrawImageRect(nullptr);
}

void CToolServerPreview::UpdateScrollBars() {
  if (!m_hWnd || !GetPicture() || m_fitMode) return;
  const int barWidth = ::GetSystemMetrics(SM_CXVSCROLL), barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
  // Starting from the client without bars makes the result independent of the bars now shown, so
  // repeated calls settle on the same layout.
  const SIZE whole = ClientWithoutBars();
  const SIZE shown = ShownSize();
  const CanvasBars bars = LayOutCanvasBars(whole, shown, barWidth, barHeight);
  View() = bars.view;
  const BOOL guard = m_layoutGuard;
  // ShowScrollBar can make OnSize run at once; it stores the real client size in m_view, which the
  // page sizes below use.
  m_layoutGuard = TRUE;
  if (HasHorizontalBar() != static_cast<BOOL>(bars.horizontal)) ::ShowScrollBar(m_hWnd, SB_HORZ, bars.horizontal);
  if (HasVerticalBar() != static_cast<BOOL>(bars.vertical)) ::ShowScrollBar(m_hWnd, SB_VERT, bars.vertical);
  m_layoutGuard = guard;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  if (bars.horizontal) {
    info.nMax = shown.cx;
    info.nPage = static_cast<UINT>(View().cx);
    // May lie outside the range until ApplyOffsets, which UpdateView and OnSize run next, clamps
    // the offset and sets the position again.
    info.nPos = -m_offsetX;
    TUISetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
  }
  if (bars.vertical) {
    info.nMax = shown.cy;
    info.nPage = static_cast<UINT>(View().cy);
    info.nPos = -m_offsetY;
    TUISetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  }
}

void CToolServerPreview::OnSize(UINT type, int width, int height) {
  // A minimized window has no useful client size, so the last view, scale and offsets are kept for
  // its return.
  if (type == SIZE_MINIMIZED) return;
  m_viewOf = m_hWnd;
  m_view = SIZE{width, height};
  // The size is recorded even under the guard; only the layout is left to the code that set it.
  if (m_layoutGuard) return;
  if (m_fitMode) {
    Fit(TRUE);
  } else {
    UpdateScrollBars();
    ApplyOffsets(TRUE);
  }
}

void CToolServerPreview::OnScroll(int bar, int request, int thumb) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  if (!TUIGetScrollInfo(m_hWnd, bar, &info)) return;
  const int position =
      CanvasScrollPosition(request, info.nPos, thumb, info.nMin, info.nMax, static_cast<int>(info.nPage));
  // Requests that do not scroll, such as SB_ENDSCROLL, give -1 and must leave the offset alone.
  if (position < 0) return;
  (bar == SB_HORZ ? m_offsetX : m_offsetY) = -position;
  ApplyOffsets(TRUE);
}

BOOL CToolServerPreview::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      *result = 0;
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), HIWORD(wParam));
      *result = 0;
      return TRUE;
    default:
      return CToolServer::HandleMessage(message, wParam, lParam, result);
  }
}
