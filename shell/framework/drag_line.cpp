/*
 * Draws the drag line by inverting pixels, with a non-null m_frame marking a drag under way.
 * Begin, Move and End rely on m_rect being the rectangle last inverted, since a second inversion
 * elsewhere would leave marks.
 */
#include "shell/framework/drag_line.h"

namespace {

constexpr int kPatternSize = 8;
// Alternate pixels of a one-bit pattern: rows padded to 16 bits.
constexpr WORD kHalftoneRows[kPatternSize] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

}  // namespace

void CTAFDragLine::Begin(HWND frame, const RECT& rect) {
  // Ends a drag still open, so its brush and lock are released before the members are overwritten.
  End();
  m_frame = frame;
  HBITMAP pattern = ::CreateBitmap(kPatternSize, kPatternSize, 1, 1, kHalftoneRows);
  m_brush = ::CreatePatternBrush(pattern);
  ::DeleteObject(pattern);
  m_locked = ::LockWindowUpdate(frame) != FALSE;
  m_rect = rect;
  Invert(m_rect);
}

void CTAFDragLine::Move(const RECT& rect) {
  if (!m_frame || ::EqualRect(&rect, &m_rect)) return;
  Invert(m_rect);
  m_rect = rect;
  Invert(m_rect);
}

void CTAFDragLine::End() {
  if (!m_frame) return;
  // Erased first, because Invert still needs the brush and the frame.
  Invert(m_rect);
  if (m_locked) ::LockWindowUpdate(nullptr);
  if (m_brush) ::DeleteObject(m_brush);
  m_brush = nullptr;
  m_locked = false;
  m_frame = nullptr;
}

void CTAFDragLine::Invert(const RECT& rect) const {
  HDC dc = ::GetDCEx(m_frame, nullptr, DCX_CACHE);
  if (!dc) return;
  HGDIOBJ old = ::SelectObject(dc, m_brush);
  ::PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_frame, dc);
}
