// What a storyboard paints: its client area drawn by the storyboard itself
// into a 32-bit picture, top row first (B,G,R,A).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/window.h"
#include "ui/classlib/dc.h"
#include "wizard/storyboard/storyboard_wnd.h"

namespace teststoryboard {

// The pixels of the board's client area, whose rectangle comes back in
// `client` when given.
inline std::vector<uint8_t> PaintedPixels(CStoryboardWnd& board, RECT* client = nullptr) {
  RECT area{};
  GetClientRect(board.m_hWnd, &area);
  if (client) *client = area;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = area.right;
  header.biHeight = -area.bottom;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section =
      CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  CDC cdc;
  cdc.Attach(dc);
  board.Draw(&cdc, &area);
  cdc.Detach();
  GdiFlush();
  const auto* first = static_cast<const uint8_t*>(bits);
  std::vector<uint8_t> pixels(first, first + static_cast<size_t>(area.right) * area.bottom * 4);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(section);
  return pixels;
}

}  // namespace teststoryboard
