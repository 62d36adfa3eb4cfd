/*
 * Stores the spans and the recorded position, and turns a change of either into an invalidated
 * area that Draw later paints through the same geometry functions. Both setters can be called
 * before the window exists: the value is kept and the invalidation skipped. Draw fills the zones
 * first and lays the recorded part over them.
 */
#include "wizard/dialogs/record_span_wnd.h"

#include "ui/tui/tui_entry_points.h"

namespace {

// A span this narrow is redrawn from the left edge.
constexpr int kNarrowSpan = 5;
constexpr int kRecordedFaceKind = 9;
constexpr UINT kPressedState = 1;
constexpr COLORREF kPlainFace = RGB(128, 128, 128);

SIZE ClientSize(HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

}  // namespace

void CRecordSpanWnd::SetSpans(const SpanValues& values) {
  m_values = values;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CRecordSpanWnd::SetPosition(double seconds) {
  const double old = m_position;
  m_position = seconds;
  if (!m_hWnd) return;
  // Going back must bring out zone colours that the recorded face covered, so the whole bar is
  // repainted.
  if (seconds < old) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return;
  }
  const SIZE client = ClientSize(m_hWnd);
  const int from = SpanBarX(m_values, old, client.cx);
  const int to = SpanBarX(m_values, seconds, client.cx);
  // Going forward needs just the columns passed: 40 to 60 invalidates that stretch, while 40 to 43
  // takes 0 to 43.
  const RECT band{to - from < kNarrowSpan ? 0 : from, kInset, to, client.cy - kInset};
  ::InvalidateRect(m_hWnd, &band, FALSE);
}

void CRecordSpanWnd::Draw(CDC* dc, const RECT*) {
  const SpanBarLayout layout = LayOutSpanBar(m_values, m_position, ClientSize(m_hWnd), kInset);
  for (int i = 0; i < layout.count; ++i) dc->FillSolidRect(layout.zones[i].rect, layout.zones[i].color);
  if (layout.recorded.right <= layout.recorded.left) return;
  // Without the skinned-UI library the recorded part is a plain face.
  if (!TUIDrawButton(dc->GetSafeHdc(), kRecordedFaceKind, layout.recorded, kPressedState, 0))
    dc->FillSolidRect(layout.recorded, kPlainFace);
}
