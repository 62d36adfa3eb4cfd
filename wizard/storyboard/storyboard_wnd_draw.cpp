// The storyboard's painting: cells drawn off-screen one at a time, the
// transition column after each, the margins and row spacing in the
// background colour, and the drop marker.
#include <algorithm>

#include "wizard/storyboard/storyboard_wnd.h"

namespace {

// Paints by sending an opaque rectangle with no characters, which leaves the DC's background
// colour changed; Draw undoes that with its SaveDC and RestoreDC pair. The early return lets
// callers pass edges that meet or cross.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  if (right <= left || bottom <= top) return;
  const RECT rect{left, top, right, bottom};
  ::SetBkColor(dc, color);
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// Integer division that truncates toward zero, as the grid's arithmetic does.
int Div(int a, int b) { return b ? a / b : 0; }

}  // namespace

// Index -1 stands for the place before the first item: item 0's rectangle is moved one pitch left,
// so the marker lands in the left margin.
void CStoryboardWnd::DrawDropMarker(CDC* dc, int index, BOOL show) {
  const StoryboardCells& c = m_cells;
  RECT item;
  if (index == -1) {
    GetItemRect(0, &item);
    ::OffsetRect(&item, -c.pitchX, 0);
  } else {
    GetItemRect(index, &item);
  }
  // The gap width, the cell height and a cap of 20 limit the marker's size: a gap of 20 and a
  // height of 100 give min(18, 38, 20) = 18. A gap of 2 or less gives no marker.
  const int e = std::min({c.gapWidth - 2, (c.thumbHeight - c.gapWidth - 4) / 2, 20});
  if (e <= 0) return;
  const int left = item.left + c.thumbWidth + (c.gapWidth - e) / 2;
  const int topBase = item.top + 1;
  const int bottomBase = item.bottom - 11;
  HDC hdc = dc->GetSafeHdc();
  // Hiding fills the squares that enclose both triangles, so it must use the same e and base lines
  // as showing.
  if (!show) {
    Fill(hdc, left, topBase, left + e, topBase + e, m_background);
    Fill(hdc, left, bottomBase - e, left + e, bottomBase, m_background);
    return;
  }
  HBRUSH brush = ::CreateSolidBrush(m_dropColor);
  HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
  HGDIOBJ oldPen = ::SelectObject(hdc, ::GetStockObject(NULL_PEN));
  const POINT down[3] = {{left, topBase}, {left + e, topBase}, {left + e / 2, topBase + e}};
  const POINT up[3] = {{left, bottomBase}, {left + e, bottomBase}, {left + e / 2, bottomBase - e}};
  ::Polygon(hdc, down, 3);
  ::Polygon(hdc, up, 3);
  ::SelectObject(hdc, oldPen);
  ::SelectObject(hdc, oldBrush);
  ::DeleteObject(brush);
}

void CStoryboardWnd::Draw(CDC* dc, const RECT* update) {
  const StoryboardCells& c = m_cells;
  if (c.pitchX <= 0 || c.pitchY <= 0) return;
  HDC hdc = dc->GetSafeHdc();
  const RECT& content = m_grid.content;
  RECT u;
  if (!::IntersectRect(&u, update, &content)) return;
  const int saved = ::SaveDC(hdc);
  ::IntersectClipRect(hdc, content.left, content.top, content.right, content.bottom);

  // Cells are counted from the margin. With a pitch of 100 and an update starting 250 pixels past
  // it, the first column is 2 and x0 lies 50 pixels left of the update. The max covers updates
  // that start inside the margin.
  const int firstColumn = std::max(0, Div(m_grid.positionX + u.left - content.left - kStoryboardMargin, c.pitchX));
  const int firstRow = std::max(0, Div(m_grid.positionY + u.top - content.top - kStoryboardMargin, c.pitchY));
  const int x0 = content.left + firstColumn * c.pitchX - m_grid.positionX + kStoryboardMargin;
  const int y0 = content.top + firstRow * c.pitchY - m_grid.positionY + kStoryboardMargin;
  // Rounds up so a partly covered cell is drawn too: 250 pixels at a pitch of 100 give 349 / 100 =
  // 3.
  int columns = Div(u.right - x0 + c.pitchX - 1, c.pitchX);
  int rows = Div(u.bottom - y0 + c.pitchY - 1, c.pitchY);
  if (m_grid.orientation == kStoryboardRows) {
    columns = std::max(0, std::min(columns, m_grid.columns - firstColumn));
    Fill(hdc, x0 + columns * c.pitchX, u.top, u.right, u.bottom, m_background);
  } else {
    rows = std::max(0, std::min(rows, m_grid.rows - firstRow));
    Fill(hdc, u.left, y0 + rows * c.pitchY, u.right, u.bottom, m_background);
  }
  const int marginTop = content.top + kStoryboardMargin - m_grid.positionY;
  const int marginLeft = content.left + kStoryboardMargin - m_grid.positionX;
  if (u.top < marginTop) Fill(hdc, u.left, u.top, u.right, marginTop, m_background);
  if (u.left < marginLeft) {
    Fill(hdc, u.left, u.top, marginLeft, u.bottom, m_background);
    // Must follow the margin fill, which would otherwise erase the marker.
    if (firstRow == 0 && m_dropIndex == -1) DrawDropMarker(dc, -1, TRUE);
  }
  if (rows > 0 && columns > 0) {
    HDC cellDc = ::CreateCompatibleDC(hdc);
    // Made from hdc because a new memory DC holds a monochrome bitmap.
    HBITMAP cell = ::CreateCompatibleBitmap(hdc, c.thumbWidth, c.thumbHeight);
    HGDIOBJ oldBitmap = ::SelectObject(cellDc, cell);
    HGDIOBJ oldFont = ::SelectObject(cellDc, ::GetStockObject(DEFAULT_GUI_FONT));
    CDC cellCdc;
    cellCdc.Attach(cellDc);
    for (int r = 0; r < rows; ++r) {
      const int y = y0 + r * c.pitchY;
      for (int k = 0; k < columns; ++k) {
        const int x = x0 + k * c.pitchX;
        const int index = (firstRow + r) * m_grid.columns + firstColumn + k;
        // The bitmap is reused, so DrawItem must cover the whole cell or the previous item shows
        // through. No index is checked against m_count here; overrides must handle ones past the
        // end.
        DrawItem(&cellCdc, 0, 0, index, 0);
        ::BitBlt(hdc, x, y, c.thumbWidth, c.thumbHeight, cellDc, 0, 0, SRCCOPY);
        const POINT gap{x + c.thumbWidth, y};
        DrawGap(dc, &gap, index);
        // Drawn after DrawGap, which paints the same column.
        if (index == m_dropIndex) DrawDropMarker(dc, index, TRUE);
      }
      Fill(hdc, x0, y + c.thumbHeight, x0 + columns * c.pitchX, y + c.pitchY, m_background);
    }
    // Releases the wrapper's hold, leaving the DC to be deleted once, below.
    cellCdc.Detach();
    ::SelectObject(cellDc, oldFont);
    ::SelectObject(cellDc, oldBitmap);
    ::DeleteObject(cell);
    ::DeleteDC(cellDc);
  }
  ::RestoreDC(hdc, saved);
}
