/*
 * Ties a device context handle to an object: the window contexts give theirs back in the
 * destructor, while an attached handle stays the caller's to release.
 */
#include "ui/classlib/dc.h"

BOOL CDC::Attach(HDC dc) {
  // Refuses to replace a handle already held; Detach comes first.
  if (!dc || m_hDC) return FALSE;
  m_hDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  return dc;
}

BOOL CDC::FillSolidRect(const RECT& rect, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  const int done = ::FillRect(m_hDC, &rect, brush);
  ::DeleteObject(brush);
  return done != 0;
}

CClientDC::CClientDC(HWND window) : m_window(window) { m_hDC = ::GetDC(window); }

CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_window, m_hDC);
}

CPaintDC::CPaintDC(HWND window) : m_window(window) { m_hDC = ::BeginPaint(window, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_window, &m_ps); }
