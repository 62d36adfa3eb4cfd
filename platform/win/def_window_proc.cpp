// The default handling of messages every window procedure falls back on.
#include <algorithm>
#include <cstring>

#include "platform/win/dialog.h"
#include "platform/win/dispatch_guard.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/scroll_bar_drawing.h"
#include "platform/win/window_object.h"

using namespace vrwin;

namespace {

// Copies at most bufferMax - 1 characters and always ends them with NUL: "Hello" into 4 bytes
// gives "Hel" and returns 3. The check for zero comes first because subtracting 1 from it would
// wrap to a huge size.
LRESULT CopyText(const std::string& text, WPARAM bufferMax, LPARAM buffer) {
  if (!buffer || bufferMax == 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(bufferMax) - 1);
  text.copy(reinterpret_cast<char*>(buffer), n);
  reinterpret_cast<char*>(buffer)[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Where a window's own scroll bar lies, in window coordinates.
ScrollGeometry WindowScrollBar(const WindowPtr& w, int bar) {
  const RECT c = ClientRectInWindow(*w);
  // The range 0 to 100 stands if GetScrollInfo leaves the structure untouched.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 0, 0, 0};
  GetScrollInfo(w->handle, bar, &si);
  // The bars lie just outside the client area, along its right and bottom edges.
  const RECT area = bar == SB_VERT ? RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom}
                                   : RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return MeasureScrollBar(area, bar == SB_VERT, si);
}

// Draws the border of a child window with a non-client frame.
void PaintFrame(const WindowPtr& w) {
  // Frames of top-level windows are not drawn here.
  if (IsTopLevel(*w)) return;
  const RECT in = NonClientInsets(w->style, w->exStyle, true);
  if (!in.left && !in.top && !in.right && !in.bottom) return;
  HDC dc = GetWindowDC(w->handle);
  // A window DC has its origin at the window's own corner, so the rectangle starts at 0, 0 and not
  // at the window's position.
  RECT r{0, 0, Width(w->rect), Height(w->rect)};
  // BF_ADJUST shrinks r by the edge just drawn, so that the border below lands inside it and not
  // on top of it.
  if (w->exStyle & WS_EX_CLIENTEDGE)
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  else if (w->exStyle & WS_EX_STATICEDGE)
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  // WS_BORDER is tested first, so a style with both WS_BORDER and WS_DLGFRAME, as WS_CAPTION has,
  // gets the thin black line.
  if (w->style & WS_BORDER)
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  const bool enabled = IsWindowEnabled(w->handle);
  // A window whose frame keeps no room for its scroll bars (an edit field
  // whose editor scrolls itself) gets none drawn over it.
  const RECT room = FrameInsets(*w);
  const bool vertical = (w->style & WS_VSCROLL) && room.right >= in.right;
  const bool horizontal = (w->style & WS_HSCROLL) && room.bottom >= in.bottom;
  if (vertical) PaintScrollBar(dc, WindowScrollBar(w, SB_VERT), enabled);
  if (horizontal) PaintScrollBar(dc, WindowScrollBar(w, SB_HORZ), enabled);
  // The square where the two bars meet belongs to neither, so it is filled separately.
  if (vertical && horizontal) {
    const RECT c = ClientRectInWindow(*w);
    RECT corner{c.right, c.bottom, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(w->handle, dc);
}

// A click on a window's own scroll bar: arrows and the track step at once,
// the thumb is dragged until the button is released. A drag whose capture
// is lost (a box raised over the window) ends as a release at the last
// position would.
void TrackScrollBar(const WindowPtr& w, int bar, POINT screen) {
  const HWND window = w->handle;
  const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  RECT frame;
  GetWindowRect(window, &frame);
  const ScrollGeometry g = WindowScrollBar(w, bar);
  // Turns a point in window coordinates into a distance from the start of the bar: with area.top
  // at 2, a y of 30 on a vertical bar gives 28.
  auto along = [&](POINT inWindow) { return g.vertical ? inWindow.y - g.area.top : inWindow.x - g.area.left; };
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 0, 0, 0};
  GetScrollInfo(window, bar, &si);
  // The click comes in screen coordinates, so the window's corner is subtracted first.
  const int at = along(POINT{screen.x - frame.left, screen.y - frame.top});
  const ScrollPart part = HitScrollBar(g, at);
  if (part != ScrollPart::Thumb) {
    // The message has 16 bits for the position: 70000 would arrive as 4464. Code with larger
    // ranges has to ask for the scroll info instead.
    SendMessageA(window, message, MAKEWPARAM(ScrollCodeOf(part), static_cast<WORD>(si.nPos)), 0);
    SendMessageA(window, message, SB_ENDSCROLL, 0);
    return;
  }
  // Where in the thumb it was gripped. With the thumb at 40 and a click at 46 this is 6, so moving
  // the pointer to 60 puts the thumb at 54 instead of jumping to the pointer.
  const int grab = at - g.thumbStart;
  // Captured mouse messages use client coordinates; this offset turns them back into window
  // coordinates.
  const RECT client = ClientRectInWindow(*w);
  int pos = si.nPos;
  SetScrollTrackPosition(window, bar, pos);
  SetCapture(window);
  MSG msg{};
  bool done = false;
  // Capture is checked before waiting for a message, so the loop does not block once another
  // window has taken it. It also ends at the button's release and at WM_QUIT, for which
  // GetMessageA returns 0.
  while (!done && GetCapture() == window && GetMessageA(&msg, nullptr, 0, 0)) {
    VrGuardDispatch(&msg, [&] {
      if ((msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) && msg.hwnd == window) {
        const POINT inWindow{GET_X_LPARAM(msg.lParam) + client.left, GET_Y_LPARAM(msg.lParam) + client.top};
        // Uses the geometry and range measured at the start, so the scale of the drag stays the
        // same even if the window changes its range while handling the messages.
        pos = ScrollPositionAt(g, si, along(inWindow) - grab);
        // Stored before the message is sent, so the window can look up the full position while
        // handling it.
        SetScrollTrackPosition(window, bar, pos);
        // Set before sending, because it selects between the final SB_THUMBPOSITION and the
        // running SB_THUMBTRACK.
        done = msg.message == WM_LBUTTONUP;
        SendMessageA(window, message, MAKEWPARAM(done ? SB_THUMBPOSITION : SB_THUMBTRACK, static_cast<WORD>(pos)), 0);
        if (done) SendMessageA(window, message, SB_ENDSCROLL, 0);
        // Leaves only the handler of this message; the loop condition decides whether the drag
        // goes on.
        return;
      }
      // Other messages are dispatched as usual, so painting and timers continue during the drag.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    });
  }
  const bool quit = msg.message == WM_QUIT;
  // This inner loop has swallowed the quit message, so it is posted again for the outer loop to
  // end on.
  if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
  // Capture that has passed to another window is left alone.
  if (GetCapture() == window) ReleaseCapture();
  // Handlers run during the drag may have destroyed the window, hence the IsWindow check before
  // the closing messages.
  if (!done && !quit && IsWindow(window)) {
    SendMessageA(window, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), 0);
    SendMessageA(window, message, SB_ENDSCROLL, 0);
  }
}

// ---- Text -----------------------------------------------------------------------

LRESULT OnText(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // A name can be a small resource number in place of a pointer; that must not be read as a
      // string.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      ShowTitle(w);
      return TRUE;
    }
    case WM_SETTEXT:
      // A null pointer clears the text.
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      ShowTitle(w);
      return TRUE;
    case WM_GETTEXT:
      return CopyText(w->text, wParam, lParam);
    default:  // WM_GETTEXTLENGTH
      // Counts without the NUL, which is why ControlText adds one for its buffer.
      return static_cast<LRESULT>(w->text.size());
  }
}

// ---- Painting -----------------------------------------------------------------------

LRESULT OnPaint(const WindowPtr& w, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair marks the window as painted; without it WM_PAINT would keep
      // coming back.
      BeginPaint(w->handle, &ps);
      EndPaint(w->handle, &ps);
      return 0;
    }
    case WM_NCPAINT:
      PaintFrame(w);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH background = w->cls->background;
      // Without a class brush the answer 0 says that the background was not erased.
      if (!background) return 0;
      RECT r;
      GetClientRect(w->handle, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, background);
      return 1;
    }
    default:  // WM_PRINTCLIENT
      return 0;
  }
}

// The colours of a control: white fields for edits and lists, the face
// colour for the rest.
LRESULT ControlColors(UINT message, WPARAM wParam) {
  const HDC dc = reinterpret_cast<HDC>(wParam);
  const bool white = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // The background colour matches the returned brush, so the cells behind the text blend into the
  // filled field.
  SetBkColor(dc, GetSysColor(white ? COLOR_WINDOW : COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(white ? COLOR_WINDOW : COLOR_BTNFACE));
}

// ---- Closing ------------------------------------------------------------------------------

LRESULT OnSysCommand(const WindowPtr& w, WPARAM wParam) {
  // The low four bits of the command are reserved for the system and are masked off: 0xF062 still
  // counts as SC_CLOSE (0xF060).
  if ((wParam & 0xFFF0) != SC_CLOSE) return 0;
  // The close box and Alt+F4 do nothing while the system menu's Close is greyed.
  if (w->systemMenu && (GetMenuState(w->systemMenu, SC_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))) return 0;
  if (w->cls->style & CS_NOCLOSE) return 0;
  // Goes through the window's own procedure, which can ask the user or refuse; destruction happens
  // only if WM_CLOSE reaches the default handling.
  SendMessageA(w->handle, WM_CLOSE, 0, 0);
  return 0;
}

// ---- Mouse and cursor ---------------------------------------------------------------------

LRESULT OnSetCursor(const WindowPtr& w, WPARAM wParam, LPARAM lParam) {
  // The parent may choose first; a window chooses only its own cursor.
  if (w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  // wParam names the window under the pointer. When a child has passed the message up, it is not
  // this window, so FALSE hands the choice back to the child.
  if (reinterpret_cast<HWND>(wParam) != w->handle) return FALSE;
  if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
    SetCursor(w->cls->cursor);
    return TRUE;
  }
  return FALSE;
}

LRESULT OnMouse(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      return OnSetCursor(w, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        TrackScrollBar(w, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;
    default:  // WM_NCHITTEST
      return HTCLIENT;
  }
}

// ---- Position and size ----------------------------------------------------------------------

LRESULT OnWindowPosChanged(const WindowPtr& w, const WINDOWPOS* pos) {
  if (!pos) return 0;
  const RECT client = ClientRectInWindow(*w);
  if (!(pos->flags & kSwpNoClientSize))
    SendMessageA(w->handle, WM_SIZE, (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(Width(client), Height(client)));
  // Gives the corner of the client area, not that of the frame.
  if (!(pos->flags & kSwpNoClientMove))
    SendMessageA(w->handle, WM_MOVE, 0, MAKELPARAM(w->rect.left + client.left, w->rect.top + client.top));
  return 0;
}

// The client area inside the frame of the window's styles.
LRESULT OnNcCalcSize(const WindowPtr& w, WPARAM wParam, LPARAM lParam) {
  // The message has two forms: with wParam set, the rectangle is the first of the parameter block;
  // otherwise lParam points straight to it. Either way it is changed in place from window to
  // client area.
  RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
  if (!r) return 0;
  const RECT in = NonClientInsets(w->style, w->exStyle, !IsTopLevel(*w));
  r->left += in.left;
  r->top += in.top;
  // Keeps the area from turning inside out: a window 3 wide with insets of 2 on both sides gets
  // left 2 and right 2, a width of zero, not right 1.
  r->right = std::max(r->left, r->right - in.right);
  r->bottom = std::max(r->top, r->bottom - in.bottom);
  return 0;
}

LRESULT OnPosition(const WindowPtr& w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // The limits matter only when the size changes. They are written into the caller's
      // structure, which is how the corrected size gets back.
      if (pos && !(pos->flags & SWP_NOSIZE) && HasTrackingLimits(w->style))
        ApplyTrackingLimits(w->handle, &pos->cx, &pos->cy);
      return 0;
    }
    case WM_WINDOWPOSCHANGED:
      return OnWindowPosChanged(w, reinterpret_cast<const WINDOWPOS*>(lParam));
    default:  // WM_NCCALCSIZE
      return OnNcCalcSize(w, wParam, lParam);
  }
}

}  // namespace

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = FindWindowObject(window);
  // An unknown handle is answered with 0 for each message.
  if (!w) return 0;
  // Messages are grouped by helper, and the default branch of a helper stands for the last one of
  // its group. A message added to a group here needs its own case in the helper, or it is treated
  // as that last one: a new painting message would be answered like WM_PRINTCLIENT.
  switch (message) {
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return OnText(w, message, wParam, lParam);
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
      return OnPaint(w, message, wParam);
    // Bit 29 of lParam is set while Alt is held. The command is posted, not sent, so the key
    // message is finished before the window can go away.
    case WM_SYSKEYDOWN:
      // Alt+F4 asks the top-level window to close.
      if (wParam == VK_F4 && (lParam & (1L << 29)))
        PostMessageA(GetAncestor(window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_CLOSE:
      // A window that wants to stay open must handle WM_CLOSE itself and not pass it on.
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      return OnSysCommand(w, wParam);
    case WM_SETCURSOR:
    case WM_NCLBUTTONDOWN:
    case WM_MOUSEACTIVATE:
    case WM_NCHITTEST:
      return OnMouse(w, message, wParam, lParam);
    case WM_ACTIVATE:
      // Focus already in the window or one of its children stays put; otherwise activation would
      // pull it out of the field in use.
      if (LOWORD(wParam) != WA_INACTIVE && !IsChild(window, GetFocus()) && GetFocus() != window) SetFocus(window);
      return 0;
    case WM_NCACTIVATE:
      // TRUE lets the change of activation go ahead.
      return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return ControlColors(message, wParam);
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_NCCALCSIZE:
      return OnPosition(w, message, wParam, lParam);
    // Climbs one parent at a time through each window's own procedure, until one handles it or
    // there is no parent left and the answer is 0.
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      // Passed up to the parent.
      return w->parent ? SendMessageA(w->parent, message, wParam, lParam) : 0;
    default:
      // WM_GETMINMAXINFO, WM_GETFONT, WM_GETDLGCODE, WM_SHOWWINDOW,
      // WM_NOTIFY, WM_QUERYUISTATE and the rest: nothing to do.
      return 0;
  }
}
