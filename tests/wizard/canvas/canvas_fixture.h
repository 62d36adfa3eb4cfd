// A picture canvas in a window of its own, showing a real JPEG decoded as
// 32-bit rows, and reading back what its window shows.
#pragma once

#include <gtest/gtest.h>

#include "imaging/bitmap.h"
#include "imaging/support/image_files.h"
#include "support/gui_harness.h"
#include "ui/classlib/wnd.h"
#include "wizard/canvas/tool_server_preview.h"

namespace canvas_test {

// The picture a canvas shows: a JPEG of the given size (the imaging tests'
// smooth pattern) decoded to B, G, R, A.
class Picture {
 public:
  Picture(int width, int height) {
    const testimg::Bytes jpeg = testimg::MakeJpeg(width, height);
    EXPECT_TRUE(m_bitmap.LoadMemory(jpeg.data(), static_cast<uint32_t>(jpeg.size()), -1, nullptr, ClRgb(0, 0, 0, 255)));
  }
  ~Picture() { m_bitmap.Free(); }
  const ClBitmap* Get() const { return &m_bitmap; }
  COLORREF At(int x, int y) const {
    const uint8_t* p = m_bitmap.pixels + static_cast<ptrdiff_t>(y) * m_bitmap.stride + x * 4;
    return RGB(p[2], p[1], p[0]);
  }

 private:
  ClBitmap m_bitmap;
};

class CanvasTest : public ::testing::Test {
 protected:
  void TearDown() override {
    m_view.ReleaseTool();
    if (m_view.m_hWnd) m_view.DestroyWindow();
    if (m_host) {
      m_parent.Detach();
      DestroyWindow(m_host);
    }
  }
  // A canvas with the given client size.
  void MakeView(int width, int height) {
    m_host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width + 40, height + 40, nullptr, nullptr,
                             nullptr, nullptr);
    m_parent.Attach(m_host);
    ASSERT_TRUE(m_view.Create(0, WS_VISIBLE, RECT{0, 0, width, height}, &m_parent, 1));
    VrPumpMessages();
  }
  // What the canvas's window shows at a client point.
  COLORREF Shown(int x, int y) {
    HDC dc = GetDC(m_view.m_hWnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(m_view.m_hWnd, dc);
    return c;
  }
  SIZE View() const {
    SIZE s{};
    m_view.GetViewSize(&s);
    return s;
  }

  HWND m_host = nullptr;
  CWnd m_parent;
  CToolServerPreview m_view;
};

}  // namespace canvas_test
