// A saved picture of a window, opened for GetPixel: what the window showed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win/gdi.h"
#include "platform/win/test_support.h"
#include "platform/win/ui_resources.h"

namespace shot {

class WindowShot {
 public:
  WindowShot(HWND window, const char* name) {
    const std::string path = std::string(VR_BIN_DIR) + "/../test-tmp/" + name + ".png";
    EXPECT_TRUE(VrSaveWindowPng(window, path.c_str()));
    m_bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    m_window = window;
  }
  ~WindowShot() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  WindowShot(const WindowShot&) = delete;
  WindowShot& operator=(const WindowShot&) = delete;

  // A pixel at a point of the window's client area.
  COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
  // A pixel at a point of a child's client area.
  COLORREF At(HWND child, int x, int y) const {
    POINT p{x, y};
    MapWindowPoints(child, m_window, &p, 1);
    return GetPixel(m_dc, p.x, p.y);
  }

 private:
  HWND m_window = nullptr;
  HBITMAP m_bitmap = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
};

}  // namespace shot
