// Painting the preview: the picture scaled once into the back buffer, paints
// copying from it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/bitmap.h"
#include "ui/classlib/dc.h"
#include "wizard/canvas/canvas_tool.h"
#include "wizard/canvas/tool_server_geometry.h"
#include "wizard/canvas/tool_server_preview.h"

namespace {

// Slack for doubles that should be whole numbers.
constexpr double kEdgeTolerance = 1e-9;

// One axis of the drawn picture: the source pixels [first, last) drawn to
// the window pixels [to, to + length). The source starts at the pixel under
// the first visible window pixel and ends past the last one, so the picture
// lies exactly where the offset and scale put it (whole pixels at zoom 2
// and more) however far it is scrolled; parts beyond the buffer are
// clipped.
struct AxisSpan {
  int first = 0, last = 0;
  int to = 0, length = 0;
};

AxisSpan SpanOf(int offset, double scale, int pictureLength, int visibleFrom, int visibleTo) {
  AxisSpan span;
  span.first =
      std::clamp(static_cast<int>(std::floor((visibleFrom - offset) * scale + kEdgeTolerance)), 0, pictureLength);
  span.last =
      std::clamp(static_cast<int>(std::ceil((visibleTo - offset) * scale - kEdgeTolerance)), span.first, pictureLength);
  span.to = offset + RoundHalfUp(span.first / scale);
  span.length = offset + RoundHalfUp(span.last / scale) - span.to;
  return span;
}

void FillBackground(HDC dc, const RECT& r, HBRUSH brush) {
  if (r.right > r.left && r.bottom > r.top) ::FillRect(dc, &r, brush);
}

}  // namespace

void CToolServerPreview::RenderNow() {
  if (!m_hWnd) return;
  CClientDC window(m_hWnd);
  if (!window.GetSafeHdc()) return;
  if (m_bufferSize.cx != View().cx || m_bufferSize.cy != View().cy || !m_buffer.GetSafeHandle()) {
    m_buffer.DeleteObject();
    m_bufferSize = SIZE{0, 0};
    if (View().cx > 0 && View().cy > 0 && m_buffer.CreateCompatibleBitmap(window.GetSafeHdc(), View().cx, View().cy)) {
      m_bufferSize = View();
      m_dirty = TRUE;
    }
  }
  if (m_dirty && m_buffer.GetSafeHandle()) RenderBackBuffer(window.GetSafeHdc());
}

void CToolServerPreview::RenderBackBuffer(HDC windowDc) {
  CMemoryDC memory(windowDc);
  HDC dc = memory.GetSafeHdc();
  if (!dc) return;
  CSelectGuard selected(dc, static_cast<HBITMAP>(m_buffer));
  CBrush background;
  background.CreateSolidBrush(m_background);
  const ClBitmap* picture = GetPicture();
  const int width = m_bufferSize.cx, height = m_bufferSize.cy;
  if (!picture) {
    FillBackground(dc, RECT{0, 0, width, height}, background);
  } else {
    const SIZE shown = ShownSize();
    const RECT inside{std::max(m_offsetX, 0), std::max(m_offsetY, 0), std::min<int>(m_offsetX + shown.cx, width),
                      std::min<int>(m_offsetY + shown.cy, height)};
    // The strips around the picture.
    FillBackground(dc, RECT{0, 0, width, inside.top}, background);
    FillBackground(dc, RECT{0, inside.bottom, width, height}, background);
    FillBackground(dc, RECT{0, inside.top, inside.left, inside.bottom}, background);
    FillBackground(dc, RECT{inside.right, inside.top, width, inside.bottom}, background);
    if (inside.right > inside.left && inside.bottom > inside.top) DrawPicture(dc, *picture, inside);
  }
  m_dirty = FALSE;
}

void CToolServerPreview::DrawPicture(HDC dc, const ClBitmap& picture, const RECT& inside) {
  const AxisSpan x = SpanOf(m_offsetX, m_scaleX, picture.width, inside.left, inside.right);
  const AxisSpan y = SpanOf(m_offsetY, m_scaleY, picture.height, inside.top, inside.bottom);
  const int bytesPerPixel = std::max(picture.bitsPerPixel / 8, 1);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = std::abs(picture.stride) / bytesPerPixel;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(picture.bitsPerPixel);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(picture.height * std::abs(picture.stride));
  // Source rows count from the first row in memory: the top row of
  // top-down rows, the bottom row of bottom-up ones.
  const uint8_t* bits = picture.pixels;
  int sourceY = y.first;
  if (picture.stride >= 0) {
    header.biHeight = -picture.height;
  } else {
    header.biHeight = picture.height;
    bits = picture.pixels + static_cast<ptrdiff_t>(picture.height - 1) * picture.stride;
    sourceY = picture.height - y.last;
  }
  ::SetStretchBltMode(dc, HALFTONE);
  ::StretchDIBits(dc, x.to, y.to, x.length, y.length, x.first, sourceY, x.last - x.first, y.last - y.first, bits,
                  reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
}

void CToolServerPreview::Draw(CDC* dc, const RECT* update) {
  const RECT area = update ? *update : RECT{0, 0, View().cx, View().cy};
  HDC target = dc->GetSafeHdc();
  if (!GetPicture()) {
    m_offsetX = m_offsetY = 0;
    CBrush background;
    background.CreateSolidBrush(m_background);
    FillBackground(target, area, background);
    return;
  }
  RenderNow();
  if (m_buffer.GetSafeHandle()) {
    CMemoryDC memory(target);
    CSelectGuard selected(memory.GetSafeHdc(), static_cast<HBITMAP>(m_buffer));
    ::BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, memory.GetSafeHdc(),
             area.left, area.top, SRCCOPY);
  }
  if (m_tool) m_tool->DrawOverlay(dc, &area);
}
