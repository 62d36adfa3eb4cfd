/*
 * Keeps the scale and offset that relate the window to the picture, and passes input to the
 * attached tool. WindowProc hands messages to HandleMessage, which tracks held buttons and
 * capture, and DispatchMouse converts the point before calling the tool. Zooming and fitting
 * settle the scale first, then the offsets that depend on it, and repaint last through UpdateView.
 * The tool is counted: SetTool takes a reference, and ReleaseTool gives it back and resets the
 * cursor, timer and capture.
 */
#include "wizard/canvas/tool_server.h"

#include <algorithm>

#include "core/exception.h"
#include "shell/framework/taf_window_class.h"
#include "wizard/canvas/canvas_tool.h"
#include "wizard/canvas/tool_server_geometry.h"

IMPLEMENT_DYNAMIC(CToolServer, CTAFWnd)

namespace {

// The halves are signed: with the mouse captured, a point left of or above the client area is
// negative, so 0xFFFF must read as -1.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

int ButtonBit(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      return CToolServer::kLeftHeld;
    default:
      return CToolServer::kRightHeld;
  }
}

}  // namespace

CToolServer::CToolServer() = default;

// Detaching here keeps a tool that others still hold from pointing at a destroyed server.
CToolServer::~CToolServer() { ReleaseTool(); }

BOOL CToolServer::Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(exStyle, TAFWindowClass(), nullptr, style | WS_CHILD, rect, parent, id);
}

BOOL CToolServer::SetTool(CCanvasTool* tool) {
  // Released first, so that a cursor the new tool sets during Attach is not cleared again. When
  // the new tool refuses, the server is left with none.
  ReleaseTool();
  if (!tool) return TRUE;
  tool->AddRef();
  if (!tool->Attach(this)) {
    tool->Release();
    return FALSE;
  }
  m_tool = tool;
  RedrawImageRect(nullptr);
  return TRUE;
}

void CToolServer::ReleaseTool() {
  if (CCanvasTool* tool = m_tool) {
    // Cleared before Detach, so calls that come back to the server meanwhile find no tool.
    m_tool = nullptr;
    tool->Detach();
    tool->Release();
  }
  m_toolCursor = nullptr;
  if (m_timerRunning) StopTimer();
  m_dlgCode = DLGC_STATIC;
  if (m_buttons) {
    // ReleaseCapture sends WM_CAPTURECHANGED at once; with the state already zero, that message
    // ends no button.
    m_buttons = 0;
    if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
}

BOOL CToolServer::SetToolCursor(HCURSOR cursor) {
  m_toolCursor = cursor;
  if (!cursor) return FALSE;
  if (!m_hWnd) return TRUE;
  // With a button held this window has the capture and decides the cursor wherever the pointer is;
  // otherwise the cursor changes only while the pointer is over this window.
  if (m_buttons) {
    ::SetCursor(cursor);
  } else {
    POINT pointer;
    ::GetCursorPos(&pointer);
    if (::WindowFromPoint(pointer) == m_hWnd) ::SetCursor(cursor);
  }
  return TRUE;
}

void CToolServer::SetDlgCode(int code) { m_dlgCode = code; }

BOOL CToolServer::StartTimer(UINT milliseconds) {
  m_timerRunning = m_hWnd && ::SetTimer(m_hWnd, kToolTimer, milliseconds, nullptr) != 0;
  return m_timerRunning;
}

void CToolServer::StopTimer() {
  m_timerRunning = 0;
  if (m_hWnd) ::KillTimer(m_hWnd, kToolTimer);
}

void CToolServer::InvalidateImageRect(const RECT* rect) {
  if (!m_hWnd) return;
  if (!rect) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return;
  }
  const RECT shown = ImageRectToWindow(*rect);
  ::InvalidateRect(m_hWnd, &shown, FALSE);
}

void CToolServer::UpdateNow() {
  if (m_hWnd) ::UpdateWindow(m_hWnd);
}

void CToolServer::RedrawImageRect(const RECT* rect) {
  if (!m_hWnd) return;
  const UINT flags = RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE;
  if (!rect) {
    ::RedrawWindow(m_hWnd, nullptr, nullptr, flags);
    return;
  }
  const RECT shown = ImageRectToWindow(*rect);
  ::RedrawWindow(m_hWnd, &shown, nullptr, flags);
}

HDC CToolServer::GetCanvasDC() { return m_hWnd ? ::GetDC(m_hWnd) : nullptr; }

void CToolServer::ReleaseCanvasDC(HDC dc) {
  if (dc) ::ReleaseDC(m_hWnd, dc);
}

void CToolServer::GetViewSize(SIZE* size) const {
  RECT client{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  *size = SIZE{client.right - client.left, client.bottom - client.top};
}

void CToolServer::Fit(BOOL redraw) {
  SIZE picture{0, 0}, view{0, 0};
  GetImageSize(&picture);
  GetViewSize(&view);
  if (picture.cx > 0 && picture.cy > 0 && view.cx > 0 && view.cy > 0) {
    // The larger ratio wins, so both sides fit: an 800 x 600 picture in a 400 x 400 view gives
    // max(2, 1.5) = 2 and is shown 400 x 300.
    const double scale = std::max(static_cast<double>(picture.cx) / view.cx, static_cast<double>(picture.cy) / view.cy);
    m_scaleX = m_scaleY = scale;
    ClampScale();
  }
  // Needs the new scale, and leaves the painting to UpdateView so that it happens once. The 400 x
  // 300 example gets offsets 0 and (400 - 300) / 2 = 50.
  CentreImage(FALSE);
  UpdateView(redraw);
}

void CToolServer::UpdateView(BOOL redraw) {
  if (redraw) RedrawImageRect(nullptr);
}

void CToolServer::ApplyOffsets(BOOL redraw) {
  if (redraw) RedrawImageRect(nullptr);
}

void CToolServer::ClampScale() {
  auto clamp = [](double& scale, double minimum, double maximum) {
    if (scale > maximum)
      scale = maximum;
    else if (scale < minimum)
      scale = minimum;
  };
  clamp(m_scaleX, m_minimumScaleX, m_maximumScaleX);
  clamp(m_scaleY, m_minimumScaleY, m_maximumScaleY);
}

POINT CToolServer::ImageToWindow(int x, int y) const {
  return POINT{RoundHalfUp(x / m_scaleX) + m_offsetX, RoundHalfUp(y / m_scaleY) + m_offsetY};
}

RECT CToolServer::ImageRectToWindow(const RECT& r) const {
  const double zoomX = 1.0 / m_scaleX, zoomY = 1.0 / m_scaleY;
  return RECT{m_offsetX + RoundHalfUp(r.left * zoomX), m_offsetY + RoundHalfUp(r.top * zoomY),
              m_offsetX + RoundHalfUp(r.right * zoomX), m_offsetY + RoundHalfUp(r.bottom * zoomY)};
}

POINT CToolServer::WindowToImage(int x, int y) const {
  // Takes the offset off before scaling: with offset 50 and scale 2, window 60 becomes picture 20.
  // The result is not held to the picture, so a tool can get points outside it.
  return POINT{RoundHalfUp((x - m_offsetX) * m_scaleX), RoundHalfUp((y - m_offsetY) * m_scaleY)};
}

RECT CToolServer::WindowRectToImage(const RECT& r) const {
  const POINT topLeft = WindowToImage(r.left, r.top);
  const POINT bottomRight = WindowToImage(r.right, r.bottom);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CToolServer::SetScale(double scaleX, double scaleY, BOOL redraw) {
  m_scaleX = scaleX;
  m_scaleY = scaleY;
  ClampScale();
  UpdateView(redraw);
}

void CToolServer::CentreImage(BOOL redraw) {
  SIZE picture{0, 0}, view{0, 0};
  GetImageSize(&picture);
  GetViewSize(&view);
  m_offsetX = (view.cx - RoundHalfUp(picture.cx / m_scaleX)) / 2;
  m_offsetY = (view.cy - RoundHalfUp(picture.cy / m_scaleY)) / 2;
  ApplyOffsets(redraw);
}

void CToolServer::AnchorAt(int windowX, int windowY, int x, int y, BOOL redraw) {
  m_offsetX = windowX - RoundHalfUp(x / m_scaleX);
  m_offsetY = windowY - RoundHalfUp(y / m_scaleY);
  ApplyOffsets(redraw);
}

void CToolServer::ZoomIn(int x, int y) {
  // Taken before the scale changes; AnchorAt then puts the same picture point back on this window
  // point.
  const POINT shown = ImageToWindow(x, y);
  // The step is made on the zoom factor, and both axes get the result: scale 2 is factor 0.5, the
  // next is 0.6, and the scale becomes about 1.67. From factor 10 the step gives 11, which
  // ClampScale brings back to scale 0.1 under the default limits.
  const double factor = ZoomInFactor(1.0 / m_scaleX);
  m_scaleX = m_scaleY = 1.0 / factor;
  ClampScale();
  AnchorAt(shown.x, shown.y, x, y, FALSE);
  UpdateView(TRUE);
}

void CToolServer::ZoomOut(int x, int y) {
  const POINT shown = ImageToWindow(x, y);
  const double factor = ZoomOutFactor(1.0 / m_scaleX);
  // Below the smallest step the factor is 0: the largest scale.
  m_scaleX = factor > 0.0 ? 1.0 / factor : m_maximumScaleX;
  m_scaleY = factor > 0.0 ? 1.0 / factor : m_maximumScaleY;
  ClampScale();
  AnchorAt(shown.x, shown.y, x, y, FALSE);
  UpdateView(TRUE);
}

POINT CToolServer::ViewCentreInImage() const {
  SIZE view{0, 0};
  GetViewSize(&view);
  return WindowToImage(view.cx / 2, view.cy / 2);
}

LRESULT CToolServer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    LRESULT result = 0;
    if (HandleMessage(message, wParam, lParam, &result)) return result;
    return CTAFWnd::WindowProc(message, wParam, lParam);
  } catch (const ClException& e) {
    e.Report(m_hWnd);
  } catch (...) {
  }
  return 0;
}

void CToolServer::ShowToolCursor() {
  if (m_toolCursor && !m_buttons) ::SetCursor(m_toolCursor);
}

void CToolServer::DispatchMouse(UINT message, UINT keyFlags, POINT at) {
  if (!m_tool) return;
  const POINT p = WindowToImage(at.x, at.y);
  switch (message) {
    case WM_MOUSEMOVE:
      m_tool->OnMouseMove(keyFlags, p.x, p.y);
      break;
    case WM_LBUTTONDOWN:
      m_tool->OnLButtonDown(keyFlags, p.x, p.y);
      break;
    case WM_LBUTTONDBLCLK:
      m_tool->OnLButtonDblClk(keyFlags, p.x, p.y);
      break;
    case WM_LBUTTONUP:
      m_tool->OnLButtonUp(keyFlags, p.x, p.y);
      break;
    case WM_RBUTTONDOWN:
      m_tool->OnRButtonDown(keyFlags, p.x, p.y);
      break;
    case WM_RBUTTONDBLCLK:
      m_tool->OnRButtonDblClk(keyFlags, p.x, p.y);
      break;
    case WM_RBUTTONUP:
      m_tool->OnRButtonUp(keyFlags, p.x, p.y);
      break;
    default:
      break;
  }
}

void CToolServer::ButtonUp(UINT message, UINT keyFlags, POINT at, bool releaseCapture) {
  // The tool hears of the release while GetButtons still shows the button as held.
  DispatchMouse(message, keyFlags, at);
  const int bit = ButtonBit(message);
  // Another button is still down, so the capture stays: 3 with the left released becomes 2.
  if (m_buttons & ~bit) {
    m_buttons &= ~bit;
  } else if (m_buttons & bit) {
    // Cleared before ReleaseCapture, or the WM_CAPTURECHANGED it sends would give the tool a
    // second button up.
    m_buttons = 0;
    if (releaseCapture && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
}

BOOL CToolServer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_MOUSEMOVE:
      ShowToolCursor();
      m_lastPoint = PointOf(lParam);
      DispatchMouse(message, static_cast<UINT>(wParam), m_lastPoint);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      ShowToolCursor();
      m_lastPoint = PointOf(lParam);
      // Only the first button takes the capture; one pressed meanwhile shares it until the last is
      // up.
      if (!m_buttons) ::SetCapture(m_hWnd);
      m_buttons |= ButtonBit(message);
      DispatchMouse(message, static_cast<UINT>(wParam), m_lastPoint);
      return TRUE;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ShowToolCursor();
      m_lastPoint = PointOf(lParam);
      ButtonUp(message, static_cast<UINT>(wParam), m_lastPoint, true);
      return TRUE;
    // The capture is already gone, so ButtonUp must not release it. Each test reads the state
    // anew: with both held, 3 becomes 2 and then 0, and the tool gets two ups.
    case WM_CAPTURECHANGED:
      // A held button ends where the pointer was last seen.
      if (m_buttons & kLeftHeld) ButtonUp(WM_LBUTTONUP, 0, m_lastPoint, false);
      if (m_buttons & kRightHeld) ButtonUp(WM_RBUTTONUP, 0, m_lastPoint, false);
      return TRUE;
    case WM_TIMER:
      if (wParam != kToolTimer || !m_tool) return FALSE;
      m_tool->OnTimer();
      return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (!m_tool) return FALSE;
      if (message == WM_KEYDOWN)
        m_tool->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      else
        m_tool->OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_GETDLGCODE:
      *result = m_dlgCode;
      return TRUE;
    case WM_DESTROY:
      // The window still exists here, so the timer can be killed; FALSE lets the base class do its
      // own work for the message.
      if (m_timerRunning) StopTimer();
      return FALSE;
    default:
      return FALSE;
  }
}
