// "ComboBox" as a drop-down list: a field showing the chosen item and a
// button that drops the items down in a list box below it. The items live
// in that list, so the combo box's messages are the list's.
#include <algorithm>

#include "platform/win/common_controls.h"
#include "platform/win/control_state.h"
#include "platform/win/gdi.h"
#include "platform/win/list_control.h"
#include "platform/win/message_loop.h"

namespace vrwin {
namespace {

constexpr int kDroppedRows = 8;
constexpr int kFieldIndent = 3;
constexpr int kFieldPadding = 8;  // above and below the text, edges included

struct ComboState : ControlState {
  HWND list = nullptr;
  bool dropped = false;
  bool focused = false;
  int droppedHeight = 0;  // the height the template gave: field and list together
};

ComboState& State(HWND w) { return StateOf<ComboState>(w); }

// The list is made on first use, once the combo box sits in its dialog.
HWND List(HWND w) {
  ComboState& s = State(w);
  if (s.list) return s.list;
  DWORD listStyle = WS_POPUP | WS_BORDER;
  if (GetWindowLongA(w, GWL_STYLE) & CBS_SORT) listStyle |= LBS_SORT;
  s.list = CreateWindowExA(WS_EX_TOOLWINDOW, WC_LISTBOXA, "", listStyle, 0, 0, 10, 10, GetAncestor(w, GA_ROOT), nullptr,
                           nullptr, nullptr);
  AttachListToCombo(s.list, w);
  if (s.font) SendMessageA(s.list, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
  return s.list;
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

void Notify(HWND w, UINT code) { NotifyParent(w, code); }

void ShowList(HWND w, bool drop) {
  ComboState& s = State(w);
  if (s.dropped == drop) return;
  List(w);
  s.dropped = drop;
  if (drop) {
    Notify(w, CBN_DROPDOWN);
    RECT r;
    GetWindowRect(w, &r);
    const int count = static_cast<int>(SendMessageA(s.list, LB_GETCOUNT, 0, 0));
    const int itemHeight = static_cast<int>(SendMessageA(s.list, LB_GETITEMHEIGHT, 0, 0));
    // As many rows as there are items, up to what the template's height leaves below the field.
    const int room = std::max(1, (s.droppedHeight - (r.bottom - r.top)) / std::max(1, itemHeight));
    const int rows = std::clamp(count, 1, std::min(kDroppedRows, room));
    const int height = rows * itemHeight + 2;
    LONG style = GetWindowLongA(s.list, GWL_STYLE) & ~WS_VSCROLL;
    if (count > rows) style |= WS_VSCROLL;
    SetWindowLongA(s.list, GWL_STYLE, style);
    SetWindowPos(s.list, HWND_TOPMOST, r.left, r.bottom, r.right - r.left, height, SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ShowWindow(s.list, SW_SHOWNOACTIVATE);
    SetCapture(w);
  } else {
    ShowWindow(s.list, SW_HIDE);
    if (GetCapture() == w) ReleaseCapture();
    Notify(w, CBN_CLOSEUP);
  }
  RedrawControl(w);
}

void Paint(HWND w, HDC dc) {
  ComboState& s = State(w);
  RECT client;
  GetClientRect(w, &client);
  const bool enabled = IsWindowEnabled(w);
  RECT edge = client;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  RECT button{edge.right - ButtonWidth(), edge.top, edge.right, edge.bottom};
  RECT field{edge.left, edge.top, button.left, edge.bottom};
  FillRect(dc, &field, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  DrawArrowButton(dc, button, ArrowDirection::Down, s.dropped, enabled);
  const int selection = s.list ? static_cast<int>(SendMessageA(s.list, LB_GETCURSEL, 0, 0)) : LB_ERR;
  RECT text = field;
  InflateRect(&text, -1, -1);
  if (s.focused && !s.dropped) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
  if (selection < 0) return;
  std::string item(static_cast<size_t>(SendMessageA(s.list, LB_GETTEXTLEN, selection, 0)) + 1, '\0');
  SendMessageA(s.list, LB_GETTEXT, selection, reinterpret_cast<LPARAM>(item.data()));
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(s));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!enabled                  ? COLOR_GRAYTEXT
                               : s.focused && !s.dropped ? COLOR_HIGHLIGHTTEXT
                                                         : COLOR_WINDOWTEXT));
  text.left += kFieldIndent;
  DrawTextA(dc, item.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);
}

// A drop-down list is as tall as its field; the height it was made with
// is kept for the list.
void FitField(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  const int field = FontLineHeight(ControlFont(State(w))) + kFieldPadding;
  if (r.bottom - r.top != field) SetWindowPos(w, nullptr, 0, 0, r.right - r.left, field, SWP_NOMOVE | SWP_NOZORDER);
}

// Moves the selection by a step while closed, as the arrow keys do.
void Step(HWND w, int delta) {
  ComboState& s = State(w);
  const int count = static_cast<int>(SendMessageA(List(w), LB_GETCOUNT, 0, 0));
  if (count == 0) return;
  const int at = static_cast<int>(SendMessageA(s.list, LB_GETCURSEL, 0, 0));
  const int next = std::clamp(at < 0 ? 0 : at + delta, 0, count - 1);
  if (next == at) return;
  SendMessageA(s.list, LB_SETCURSEL, next, 0);
  RedrawControl(w);
  Notify(w, CBN_SELCHANGE);
}

// The list's messages under the combo box's names.
UINT ListMessageOf(UINT message) {
  switch (message) {
    case CB_ADDSTRING:
      return LB_ADDSTRING;
    case CB_DELETESTRING:
      return LB_DELETESTRING;
    case CB_GETCOUNT:
      return LB_GETCOUNT;
    case CB_GETCURSEL:
      return LB_GETCURSEL;
    case CB_GETLBTEXT:
      return LB_GETTEXT;
    case CB_GETLBTEXTLEN:
      return LB_GETTEXTLEN;
    case CB_INSERTSTRING:
      return LB_INSERTSTRING;
    case CB_RESETCONTENT:
      return LB_RESETCONTENT;
    case CB_FINDSTRING:
      return LB_FINDSTRING;
    case CB_SETCURSEL:
      return LB_SETCURSEL;
    case CB_GETITEMDATA:
      return LB_GETITEMDATA;
    case CB_SETITEMDATA:
      return LB_SETITEMDATA;
    case CB_FINDSTRINGEXACT:
      return LB_FINDSTRINGEXACT;
    default:
      return 0;
  }
}

LRESULT OnComboMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState& s = State(w);
  if (message == CB_SHOWDROPDOWN) {
    ShowList(w, wParam != 0);
    return TRUE;
  }
  if (message == CB_GETDROPPEDSTATE) return s.dropped;
  if (message == CB_SELECTSTRING) {
    const LRESULT found = SendMessageA(List(w), LB_FINDSTRING, wParam, lParam);
    if (found >= 0) SendMessageA(s.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    RedrawControl(w);
    return found;
  }
  const LRESULT result = SendMessageA(List(w), ListMessageOf(message), wParam, lParam);
  if (message != CB_GETCOUNT && message != CB_GETCURSEL && message != CB_GETLBTEXT && message != CB_GETLBTEXTLEN)
    RedrawControl(w);
  return result;
}

LRESULT OnInput(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState& s = State(w);
  switch (message) {
    case WM_LBUTTONDOWN: {
      SetFocus(w);
      RECT client;
      GetClientRect(w, &client);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (s.dropped && !PtInRect(&client, at)) {
        // A click while dropped goes to the list when it is on it.
        POINT screen = at;
        ClientToScreen(w, &screen);
        RECT listRect;
        GetWindowRect(s.list, &listRect);
        if (PtInRect(&listRect, screen)) {
          ScreenToClient(s.list, &screen);
          SendMessageA(s.list, WM_LBUTTONDOWN, wParam, MAKELPARAM(screen.x, screen.y));
          return 0;
        }
      }
      ShowList(w, !s.dropped);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_F4 || (s.dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE))) {
        ShowList(w, !s.dropped);
        if (wParam == VK_RETURN) Notify(w, CBN_SELENDOK);
      } else if (wParam == VK_UP || wParam == VK_LEFT) {
        Step(w, -1);
      } else if (wParam == VK_DOWN || wParam == VK_RIGHT) {
        Step(w, 1);
      }
      return 0;
    default:  // kListPickedMessage
      if (wParam == LBN_SELCHANGE) {
        RedrawControl(w);
        Notify(w, CBN_SELCHANGE);
      } else {
        ShowList(w, false);
        Notify(w, CBN_SELENDOK);
      }
      return 0;
  }
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      State(w).droppedHeight = reinterpret_cast<const CREATESTRUCTA*>(lParam)->cy;
      FitField(w);
      return 0;
    case WM_DESTROY:
      if (State(w).list) DestroyWindow(State(w).list);
      State(w).list = nullptr;
      return 0;
    case WM_NCDESTROY:
      FreeState<ComboState>(w);
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT:
      PaintControlMessage(w, message, wParam, Paint);
      return 0;
    case WM_SETFONT:
      State(w).font = reinterpret_cast<HFONT>(wParam);
      if (State(w).list) SendMessageA(State(w).list, WM_SETFONT, wParam, FALSE);
      FitField(w);
      if (lParam) RedrawControl(w);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(State(w).font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      State(w).focused = message == WM_SETFOCUS;
      if (message == WM_KILLFOCUS) ShowList(w, false);
      RedrawControl(w);
      return 0;
    case WM_ENABLE:
      RedrawControl(w);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | (State(w).dropped ? DLGC_WANTALLKEYS : 0);
    case WM_CAPTURECHANGED:
      if (State(w).dropped && reinterpret_cast<HWND>(lParam) != w) ShowList(w, false);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN:
    case kListPickedMessage:
      return OnInput(w, message, wParam, lParam);
    case CB_ADDSTRING:
    case CB_DELETESTRING:
    case CB_GETCOUNT:
    case CB_GETCURSEL:
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
    case CB_INSERTSTRING:
    case CB_RESETCONTENT:
    case CB_FINDSTRING:
    case CB_SELECTSTRING:
    case CB_SETCURSEL:
    case CB_SHOWDROPDOWN:
    case CB_GETITEMDATA:
    case CB_SETITEMDATA:
    case CB_GETDROPPEDSTATE:
    case CB_FINDSTRINGEXACT:
      return OnComboMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
