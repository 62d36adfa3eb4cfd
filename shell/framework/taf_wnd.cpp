/*
 * Splits a window's messages between its own handlers, Draw and its owner, and runs the timed
 * status text. TrackFlyby sees mouse messages before they are dispatched and starts the wait timer
 * over a new hot spot; when that runs out, OnFlybyTimer shows the text, and the check timer then
 * watches that the mouse is still there. Both share m_lastStatus, the last hot spot, and
 * m_statusShown, which ShowFlybyText sets. The text travels to the frame as messages, so without a
 * frame none is shown.
 */
#include "shell/framework/taf_wnd.h"

#include "core/framework/tool_tip_text.h"
#include "ui/classlib/frame_wnd.h"

IMPLEMENT_DYNAMIC(CTAFWnd, CWnd)

namespace {

constexpr UINT kFirstMouseMessage = 0x0200;
constexpr UINT kLastMouseMessage = 0x0209;
constexpr UINT kFirstNcMouseMessage = 0x00A0;
constexpr UINT kLastNcMouseMessage = 0x00A9;
constexpr UINT kVKeyToItem = 0x002E;
constexpr UINT kCharToItem = 0x002F;
constexpr UINT kCompareItem = 0x0039;
constexpr UINT kDeleteItem = 0x002D;
constexpr UINT kMenuPopupOrSeparator = 0x810;
constexpr short kKeyDown = static_cast<short>(0x8000);
// A tool whose clicks do not end the fly-by text.
constexpr UINT kToolNotButton = 0x80000000;

// Messages a control bar hands to its owner when it does not handle them.
bool IsRouted(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case kDeleteItem:
    case kVKeyToItem:
    case kCharToItem:
    case kCompareItem:
      return true;
    default:
      return false;
  }
}

bool IsToolTipText(UINT message, LPARAM lParam) {
  if (message != WM_NOTIFY || !lParam) return false;
  const int code = static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code);
  return code == TTN_NEEDTEXTA || code == TTN_NEEDTEXTW;
}

bool LeftButtonDown() { return (::GetKeyState(VK_LBUTTON) & kKeyDown) != 0; }

// The frame object of a window; null when it is none.
CFrameWnd* AsFrame(HWND window) {
  CWnd* wnd = window ? CWnd::FromHandlePermanent(window) : nullptr;
  return wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(wnd) : nullptr;
}

// The top-level window of a window when that is a frame.
CFrameWnd* TopLevelFrame(HWND window) { return AsFrame(::GetAncestor(window, GA_ROOT)); }

// The frame that owns a top-level frame (a floating frame's main frame).
CFrameWnd* ParentFrame(CFrameWnd* frame) { return AsFrame(::GetWindow(frame->m_hWnd, GW_OWNER)); }

}  // namespace

CTAFWnd::~CTAFWnd() {
  // Overrides of derived classes are no longer reached from here, so a class that needs the
  // window's last messages must destroy it in its own destructor.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

HWND CTAFWnd::RouteTarget() const {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  return owner ? owner : ::GetParent(m_hWnd);
}

LRESULT CTAFWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT created = CWnd::WindowProc(message, wParam, lParam);
      // Passing -1 on cancels the creation, so tool tips are enabled only for a window that will
      // exist.
      if (created == -1) return -1;
      EnableToolTips(TRUE);
      return 0;
    }
    case WM_PAINT: {
      CPaintDC dc(m_hWnd);
      Draw(&dc, &dc.m_ps.rcPaint);
      return 0;
    }
    case WM_PRINTCLIENT: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      Draw(&dc, &client);
      // The DC belongs to the sender of the message, so it is given up before the CDC object goes
      // out of scope.
      dc.Detach();
      return 0;
    }
    case WM_TIMER:
      if (wParam == kFlybyWaitTimer || wParam == kFlybyCheckTimer) {
        OnFlybyTimer(wParam);
        return 0;
      }
      break;
    case WM_MENUSELECT:
      OnMenuSelect(LOWORD(wParam), HIWORD(wParam));
      return 0;
    default:
      break;
  }
  if (!IsRouted(message)) return CWnd::WindowProc(message, wParam, lParam);

  // The window's own handlers first (tips from the string table among
  // them), then the owner.
  LRESULT result = 0;
  const bool tip = IsToolTipText(message, lParam);
  if (tip && FrameworkToolTipText(reinterpret_cast<NMHDR*>(lParam), &result)) return result;
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  HWND target = RouteTarget();
  if (!target) return DefWindowProc(message, wParam, lParam);
  // Sent rather than posted, because the sender needs the owner's answer and some of these
  // messages carry a structure for the owner to fill in.
  result = ::SendMessageA(target, message, wParam, lParam);
  return result;
}

INT_PTR CTAFWnd::OnToolHitTest(POINT point, TOOLINFOA* tool) const {
  INT_PTR hit = -1;
  RECT spot{};
  HWND window = m_hWnd;
  HWND child = ::ChildWindowFromPoint(m_hWnd, point);
  // A child without a positive id does not count as a tool, and the point is left to HitTestFlyby.
  if (child && child != m_hWnd && ::GetDlgCtrlID(child) > 0) {
    hit = ::GetDlgCtrlID(child);
    ::GetWindowRect(child, &spot);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&spot), 2);
  } else {
    hit = HitTestFlyby(point, &spot);
  }
  if (hit == 0) return -1;
  if (hit > 0 && tool && tool->cbSize >= TTTOOLINFOA_V1_SIZE) {
    // The tool is this window even when a child was hit, so the rectangle is mapped to its client
    // coordinates.
    tool->hwnd = window;
    tool->rect = spot;
    tool->uId = static_cast<UINT_PTR>(hit);
    tool->lpszText = LPSTR_TEXTCALLBACKA;
  }
  return hit;
}

int CTAFWnd::HitTestFlyby(POINT, RECT*) const { return -1; }

void CTAFWnd::Draw(CDC*, const RECT*) {}

// Stops both timers before starting one, so the wait and the check never run together.
void CTAFWnd::SetFlybyTimer(UINT_PTR timer, UINT milliseconds) {
  ::KillTimer(m_hWnd, kFlybyWaitTimer);
  ::KillTimer(m_hWnd, kFlybyCheckTimer);
  ::SetTimer(m_hWnd, timer, milliseconds, nullptr);
}

CWnd* CTAFWnd::GetFlybyFrame() const { return TopLevelFrame(m_hWnd); }

BOOL CTAFWnd::PreTranslateMessage(MSG* msg) {
  if (CWnd::PreTranslateMessage(msg)) return TRUE;
  // Runs before the frames see the message, so one that consumes it does not stop the tracking.
  TrackFlyby(*msg);
  CFrameWnd* top = TopLevelFrame(m_hWnd);
  if (top && top->IsContextHelpMode()) return FALSE;
  for (CFrameWnd* frame = top; frame; frame = ParentFrame(frame)) {
    if (frame->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

void CTAFWnd::TrackFlyby(const MSG& msg) {
  const UINT message = msg.message;
  const bool client = message >= kFirstMouseMessage && message <= kLastMouseMessage;
  const bool nonClient = message >= kFirstNcMouseMessage && message <= kLastNcMouseMessage;
  if (!client && !nonClient) return;
  POINT point = msg.pt;
  ::ScreenToClient(m_hWnd, &point);
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  int hit = static_cast<int>(OnToolHitTest(point, &tool));
  const bool notButton = message == WM_LBUTTONDOWN && (tool.uFlags & kToolNotButton);
  const bool leftDown = LeftButtonDown();
  // While the left button is held the hot spot stays the one before, so dragging across others
  // does not change the text.
  if (message != WM_LBUTTONDOWN && leftDown) hit = m_lastStatus;
  if (hit < 0 || notButton) {
    if (!leftDown || notButton) {
      ShowFlybyText(-1);
      ::KillTimer(m_hWnd, kFlybyCheckTimer);
    }
  } else if (message == WM_LBUTTONUP) {
    ShowFlybyText(-1);
    SetFlybyTimer(kFlybyCheckTimer, kFlybyCheckMs);
  } else if (m_statusShown || leftDown) {
    ShowFlybyText(hit);
  } else if (hit != m_lastStatus) {
    SetFlybyTimer(kFlybyWaitTimer, kFlybyWaitMs);
  }
  // Set last because ShowFlybyText compares with the old value: going from spot 7 to 9 with a text
  // showing, it must still find 7 here to send the new text.
  m_lastStatus = hit;
}

void CTAFWnd::OnFlybyTimer(UINT_PTR timer) {
  // Nothing changes while the button is held; a running timer simply ticks again.
  if (LeftButtonDown()) return;
  POINT cursor;
  ::GetCursorPos(&cursor);
  POINT point = cursor;
  ::ScreenToClient(m_hWnd, &point);
  int hit = static_cast<int>(OnToolHitTest(point, nullptr));
  if (hit >= 0) {
    HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
    HWND capture = ::GetCapture();
    // The text is hidden while the top-level window is inactive or disabled, or another of its
    // windows has the capture. Only hit is cleared, so m_lastStatus keeps the spot and a running
    // check timer goes on.
    if (!top || ::GetActiveWindow() != top || !::IsWindowEnabled(top) ||
        (capture && capture != m_hWnd && capture != m_toolTip && ::GetAncestor(capture, GA_ROOT) == top))
      hit = -1;
  } else {
    m_lastStatus = -1;
  }
  if (hit >= 0) {
    HWND under = ::WindowFromPoint(cursor);
    // Another window covers the spot, so the spot itself is forgotten as well.
    if (under != m_hWnd && under != m_toolTip && !::IsChild(m_hWnd, under)) hit = m_lastStatus = -1;
  }
  if (hit < 0) {
    if (m_lastStatus == -1) ::KillTimer(m_hWnd, kFlybyCheckTimer);
    ShowFlybyText(-1);
  }
  // The wait timer fires once; a check tick can remove a text but does not show one.
  if (timer == kFlybyWaitTimer) {
    ::KillTimer(m_hWnd, kFlybyWaitTimer);
    if (hit >= 0) ShowFlybyText(hit);
  }
}

// Returns TRUE only when the frame was sent a message. Removing a text that is not showing just
// cancels a pending wait, and asking again for the spot already shown does nothing.
BOOL CTAFWnd::ShowFlybyText(int id) {
  CWnd* frame = GetFlybyFrame();
  if (!frame) return FALSE;
  if (id == -1) {
    if (m_statusShown) {
      frame->SendMessage(WM_POPMESSAGESTRING, kIdleMessageId);
      m_statusShown = FALSE;
      return TRUE;
    }
    ::KillTimer(m_hWnd, kFlybyWaitTimer);
    return FALSE;
  }
  if (!m_statusShown || id != m_lastStatus) {
    frame->SendMessage(WM_SETMESSAGESTRING, static_cast<WPARAM>(id));
    // Replaces the wait timer by the check timer that will notice the mouse leaving.
    SetFlybyTimer(kFlybyCheckTimer, kFlybyCheckMs);
    m_statusShown = TRUE;
    return TRUE;
  }
  return FALSE;
}

void CTAFWnd::OnMenuSelect(UINT item, UINT flags) {
  CWnd* frame = GetFlybyFrame();
  if (!frame) return;
  // For an item that opens a sub-menu the low word is an index, not a command id, so it must not
  // be used as a string id. A closing menu reports item 0 and restores the idle text too.
  if (item == 0 || (flags & kMenuPopupOrSeparator))
    frame->SendMessage(WM_POPMESSAGESTRING, kIdleMessageId);
  else
    frame->SendMessage(WM_SETMESSAGESTRING, item);
}
