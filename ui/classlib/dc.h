// A device context object over a device context handle: one made for a
// window's client area (CClientDC), for painting (CPaintDC), or attached to
// a handle the caller owns.
#pragma once

#include "platform/win/win.h"

class CDC {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC() = default;

  BOOL Attach(HDC dc);
  HDC Detach();
  HDC GetSafeHdc() const { return m_hDC; }

  BOOL FillSolidRect(const RECT& rect, COLORREF color);
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

  HDC m_hDC = nullptr;
};

// The client area of a window, released at the end.
class CClientDC : public CDC {
 public:
  explicit CClientDC(HWND window);
  ~CClientDC() override;

 private:
  HWND m_window;
};

// BeginPaint and EndPaint around a WM_PAINT handler.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(HWND window);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 private:
  HWND m_window;
};

// A memory context compatible with another one, deleted at the end.
class CMemoryDC : public CDC {
 public:
  explicit CMemoryDC(HDC compatibleWith) { m_hDC = ::CreateCompatibleDC(compatibleWith); }
  ~CMemoryDC() override {
    if (m_hDC) ::DeleteDC(m_hDC);
  }
};

// An object selected into a context for a scope; the previous one is
// selected back at its end, however the scope is left.
class CSelectGuard {
 public:
  CSelectGuard(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(object ? ::SelectObject(dc, object) : nullptr) {}
  ~CSelectGuard() {
    if (m_old) ::SelectObject(m_dc, m_old);
  }
  CSelectGuard(const CSelectGuard&) = delete;
  CSelectGuard& operator=(const CSelectGuard&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};
