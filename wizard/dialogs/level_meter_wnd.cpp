/*
 * Keeps the latest input levels in a ring and paints the current one with a held peak. AddLevel
 * updates the numbers and invalidates only the strips that changed; Draw later paints from the
 * stored values, with the positions coming from the shared meter geometry.
 */
#include "wizard/dialogs/level_meter_wnd.h"

#include <algorithm>
#include <iterator>

#include "wizard/dialogs/record_meter_geometry.h"

namespace {

SIZE ClientSize(HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

}  // namespace

double CLevelMeterWnd::Scaled(double level) const {
  const double range = m_top - m_bottom;
  // An empty or inverted range gives 0 instead of a division by zero.
  return range > 0 ? (level - m_bottom) / range : 0.0;
}

void CLevelMeterWnd::InvalidateSpan(int left, int right) {
  if (!m_hWnd) return;
  const SIZE client = ClientSize(m_hWnd);
  const RECT span{std::min(left, right), 0, std::max(left, right), client.cy};
  ::InvalidateRect(m_hWnd, &span, FALSE);
}

void CLevelMeterWnd::AddLevel(double level) {
  const double oldLevel = m_level;
  const double oldPeak = m_peak;
  // m_index points at the oldest level, which the new one replaces.
  const double overwritten = m_history[m_index];
  m_history[m_index] = level;
  m_index = (m_index + 1) % kHistory;
  m_level = level;
  // The ring is searched again only when the level dropping out was the peak: if 0.8 leaves and
  // 0.3 comes in, the peak falls to the highest level still held.
  if (level > m_peak)
    m_peak = level;
  else if (overwritten >= m_peak)
    m_peak = *std::max_element(std::begin(m_history), std::end(m_history));

  if (!m_hWnd) return;
  const SIZE client = ClientSize(m_hWnd);
  // Both the old and the new mark are invalidated, so that the old one is painted over.
  for (double peak : {oldPeak, m_peak}) {
    const RECT mark = PeakMarkRect(Scaled(peak), client);
    ::InvalidateRect(m_hWnd, &mark, FALSE);
  }
  // On a client 200 wide, a change from 0.5 to 0.75 repaints only 100..150.
  InvalidateSpan(LevelMeterX(Scaled(oldLevel), client.cx), LevelMeterX(Scaled(m_level), client.cx));
}

void CLevelMeterWnd::Draw(CDC* dc, const RECT*) {
  const LevelMeterLayout layout = LayOutLevelMeter(Scaled(m_level), Scaled(m_peak), ClientSize(m_hWnd));
  for (int i = 0; i < layout.count; ++i) dc->FillSolidRect(layout.bands[i].rect, layout.bands[i].color);
  dc->FillSolidRect(layout.peak, kMeterWhite);
}
