/*
 * Draws a push button and follows the mouse by hand: a press takes the capture, moves switch the
 * pressed look as the cursor leaves and returns, and a release inside sends the click to
 * CommandTarget. m_tracking says that a press is under way, m_pressed how the button looks at the
 * moment; losing the capture to another window clears both.
 */
#include "shell/framework/taf_button.h"

#include <string>

#include "shell/framework/taf_window_class.h"
#include "ui/tui/tui_entry_points.h"

namespace {

// The module object's skin style, which the framework's windows draw with.
constexpr TUISTYLE kFrameworkStyle = 4;
// Library colour indices of a button's text, enabled and disabled.
constexpr int kTextColor = 7;
constexpr int kDisabledTextColor = 15;
// The content moves by this much while the button is pressed.
constexpr int kPressedShift = 1;

// The words are read as signed because a captured mouse can be left of or above the button: -3
// would otherwise arrive as 65533.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

SIZE IconSize(HICON icon) {
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) return SIZE{0, 0};
  BITMAP bitmap{};
  ::GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  // GetIconInfo creates both bitmaps for the caller, so they are deleted here or each repaint
  // would leak them.
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  return SIZE{bitmap.bmWidth, bitmap.bmHeight};
}

}  // namespace

BOOL CTAFButton::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, TAFWindowClass(), text, style | WS_CHILD, rect, parent, id);
}

void CTAFButton::SetIcon(HICON icon) {
  m_icon = icon;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// A child window has no owner, so a button made by Create sends its commands to its parent.
HWND CTAFButton::CommandTarget() const {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  return owner ? owner : ::GetParent(m_hWnd);
}

bool CTAFButton::IsInside(POINT point) const {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  return ::PtInRect(&client, point) != FALSE;
}

void CTAFButton::SetPressed(bool pressed) {
  // Repaints only on a change, so moves within the button cause no flicker.
  if (pressed == m_pressed) return;
  m_pressed = pressed;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CTAFButton::Draw(CDC* dc, const RECT*) {
  HDC hdc = dc->GetSafeHdc();
  RECT rect;
  ::GetClientRect(m_hWnd, &rect);
  TUIDrawFrameControl(hdc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (m_pressed ? DFCS_PUSHED : 0), kFrameworkStyle);
  const bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  const int shift = m_pressed ? kPressedShift : 0;
  if (m_icon) {
    const SIZE size = IconSize(m_icon);
    // A 16 pixel icon in a 24 pixel wide button starts at 4, or at 5 while pressed.
    const int x = (rect.right - size.cx) / 2 + shift;
    const int y = (rect.bottom - size.cy) / 2 + shift;
    ::DrawStateA(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(m_icon), 0, x, y, size.cx, size.cy,
                 DST_ICON | (enabled ? DSS_NORMAL : DSS_DISABLED));
    return;
  }
  const int length = ::GetWindowTextLengthA(m_hWnd);
  if (length <= 0) return;
  // The extra character is room for the terminator that GetWindowTextA writes; the resize below
  // drops it.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowTextA(m_hWnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(::GetParent(m_hWnd), WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = ::SelectObject(hdc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, TUIGetColor(enabled ? kTextColor : kDisabledTextColor, kFrameworkStyle));
  ::OffsetRect(&rect, shift, shift);
  ::DrawTextA(hdc, text.c_str(), length, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(hdc, oldFont);
}

LRESULT CTAFButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reported as erased, which leaves the background to Draw and avoids flicker.
    case WM_ERASEBKGND:
      return TRUE;
    case WM_ENABLE:
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      break;
    case WM_LBUTTONDOWN:
    // The second press of a fast pair can arrive as a double click; it counts as a press, so
    // neither click is lost.
    case WM_LBUTTONDBLCLK:
      if (!::IsWindowEnabled(m_hWnd)) return 0;
      m_tracking = true;
      ::SetCapture(m_hWnd);
      SetPressed(true);
      return 0;
    case WM_MOUSEMOVE:
      if (m_tracking) SetPressed(IsInside(PointOf(lParam)));
      return 0;
    case WM_LBUTTONUP: {
      if (!m_tracking) return 0;
      m_tracking = false;
      SetPressed(false);
      // The capture is released before the command is sent, so a handler that opens a dialog does
      // not find the mouse still held.
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      if (IsInside(PointOf(lParam))) {
        const WORD id = static_cast<WORD>(::GetDlgCtrlID(m_hWnd));
        ::SendMessageA(CommandTarget(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
      }
      return 0;
    }
    // Another window took the mouse: the press ends without a click.
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != m_hWnd) {
        m_tracking = false;
        SetPressed(false);
      }
      break;
    default:
      break;
  }
  return CTAFWnd::WindowProc(message, wParam, lParam);
}
