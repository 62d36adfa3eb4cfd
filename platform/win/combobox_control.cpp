// "ComboBox": a list of items and a field for the chosen one. A drop-down
// list (CBS_DROPDOWNLIST) shows the chosen item in its field and drops the
// list down below it; a drop-down (CBS_DROPDOWN) has an edit field in its
// place, and a simple combo box (CBS_SIMPLE) an edit field over a list that
// is always shown. The items live in the list, so the combo box's list
// messages are the list's.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/common_controls.h"
#include "platform/win/control_state.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/list_control.h"
#include "platform/win/message_loop.h"

namespace vrwin {
namespace {

constexpr int kDroppedRows = 8;
constexpr int kFieldIndent = 3;
constexpr int kFieldPadding = 8;  // above and below the text, edges included
constexpr int kEdgeWidth = 2;     // the sunken edge around the field
// The id of a combo box's edit field, as programs look it up.
constexpr int kEditFieldId = 1001;

enum class ComboKind { Simple, DropDown, DropDownList };

ComboKind KindOf(LONG style) {
  switch (style & CBS_DROPDOWNLIST) {
    case CBS_SIMPLE:
      return ComboKind::Simple;
    case CBS_DROPDOWN:
      return ComboKind::DropDown;
    default:
      return ComboKind::DropDownList;
  }
}

struct ComboState : ControlState {
  ComboKind kind = ComboKind::DropDownList;
  HWND list = nullptr;
  HWND edit = nullptr;         // the edit field of a drop-down or simple combo box
  WNDPROC editProc = nullptr;  // the edit field's own procedure
  bool settingField = false;   // the combo box itself writes the edit field
  bool dropped = false;
  bool focused = false;
  int droppedHeight = 0;  // the height the template gave: field and list together
};

ComboState& State(HWND w) { return StateOf<ComboState>(w); }

int FieldHeight(const ComboState& s) { return FontLineHeight(ControlFont(s)) + kFieldPadding; }

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Inside the sunken edge, left of the button.
RECT FieldRect(const RECT& client) {
  return RECT{client.left + kEdgeWidth, client.top + kEdgeWidth, client.right - kEdgeWidth - ButtonWidth(),
              client.bottom - kEdgeWidth};
}

// The list is made on first use, once the combo box sits in its dialog: a
// drop-down list of the top-level window, or, for a simple combo box, a
// child under the field.
HWND List(HWND w) {
  ComboState& s = State(w);
  if (s.list) return s.list;
  const bool sorted = GetWindowLongA(w, GWL_STYLE) & CBS_SORT;
  if (s.kind == ComboKind::Simple) {
    RECT client;
    GetClientRect(w, &client);
    const int field = FieldHeight(s);
    s.list =
        CreateWindowExA(0, WC_LISTBOXA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | (sorted ? LBS_SORT : 0), 0,
                        field, client.right, std::max(0, client.bottom - field), w, nullptr, nullptr, nullptr);
  } else {
    s.list = CreateWindowExA(WS_EX_TOOLWINDOW, WC_LISTBOXA, "", WS_POPUP | WS_BORDER | (sorted ? LBS_SORT : 0), 0, 0,
                             10, 10, GetAncestor(w, GA_ROOT), nullptr, nullptr, nullptr);
  }
  AttachListToCombo(s.list, w);
  if (s.font) SendMessageA(s.list, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
  return s.list;
}

void Notify(HWND w, UINT code) { NotifyParent(w, code); }

std::string ItemText(HWND list, int index) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::string item(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
  item.resize(static_cast<size_t>(length));
  return item;
}

int Selection(HWND w) { return static_cast<int>(SendMessageA(List(w), LB_GETCURSEL, 0, 0)); }

// ---- The edit field ----------------------------------------------------------------

// Writes the field without announcing it as the user's change.
void WriteField(HWND w, const char* text) {
  ComboState& s = State(w);
  s.settingField = true;
  SetWindowTextA(s.edit, text);
  s.settingField = false;
}

// The field shows the selected item, all of it selected.
void FieldFromSelection(HWND w) {
  ComboState& s = State(w);
  if (!s.edit) return;
  const int selection = Selection(w);
  WriteField(w, selection >= 0 ? ItemText(s.list, selection).c_str() : "");
  SendMessageA(s.edit, EM_SETSEL, 0, -1);
}

// The list follows what the field holds: the first item that begins with it
// (or equals it, when `exact`) is selected, none when nothing does.
void SelectionFromField(HWND w, bool exact) {
  ComboState& s = State(w);
  const std::string text = ControlText(s.edit);
  const LRESULT found = text.empty() ? LB_ERR
                                     : SendMessageA(List(w), exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING,
                                                    static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(s.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void ShowList(HWND w, bool drop);

void OnFieldCommand(HWND w, WORD code) {
  ComboState& s = State(w);
  if (code == EN_KILLFOCUS) ShowList(w, false);
  if (s.settingField) return;
  if (code == EN_UPDATE) {
    Notify(w, CBN_EDITUPDATE);
  } else if (code == EN_CHANGE) {
    SelectionFromField(w, false);
    Notify(w, CBN_EDITCHANGE);
  }
}

LRESULT OnKey(HWND w, WPARAM key);

// The edit field hands the keys that move the selection or drop the list to
// its combo box.
LRESULT CALLBACK FieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(edit);
  ComboState& s = State(combo);
  if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 ||
                                (s.dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE))))
    return OnKey(combo, wParam);
  const LRESULT result = CallWindowProcA(s.editProc, edit, message, wParam, lParam);
  if (message == WM_GETDLGCODE && s.dropped) return result | DLGC_WANTALLKEYS;
  return result;
}

void MakeField(HWND w, const CREATESTRUCTA& cs) {
  ComboState& s = State(w);
  const DWORD border = s.kind == ComboKind::Simple ? WS_BORDER : 0;
  const char* text = cs.lpszName && !IS_INTRESOURCE(cs.lpszName) ? cs.lpszName : "";
  s.edit = CreateWindowExA(0, WC_EDITA, text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | border, 0, 0, 10, 10, w,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEditFieldId)), nullptr, nullptr);
  s.editProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldProc)));
}

void LayOutChildren(HWND w) {
  ComboState& s = State(w);
  RECT client;
  GetClientRect(w, &client);
  if (s.kind == ComboKind::Simple) {
    const int field = std::min(FieldHeight(s), static_cast<int>(client.bottom));
    if (s.edit) MoveWindow(s.edit, 0, 0, client.right, field, TRUE);
    if (s.list) MoveWindow(s.list, 0, field, client.right, std::max(0, static_cast<int>(client.bottom) - field), TRUE);
  } else if (s.edit) {
    RECT field = FieldRect(client);
    InflateRect(&field, -1, -1);
    MoveWindow(s.edit, field.left, field.top, std::max(0, static_cast<int>(field.right - field.left)),
               std::max(0, static_cast<int>(field.bottom - field.top)), TRUE);
  }
}

// ---- The list and the field ----------------------------------------------------------

void ShowList(HWND w, bool drop) {
  ComboState& s = State(w);
  if (s.kind == ComboKind::Simple || s.dropped == drop) return;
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
  if (s.kind == ComboKind::Simple) {
    // The field and the list cover it; what is left shows the window colour.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    return;
  }
  RECT edge = client;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  const RECT field = FieldRect(client);
  const RECT button{field.right, field.top, edge.right, edge.bottom};
  FillRect(dc, &field, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  DrawArrowButton(dc, button, ArrowDirection::Down, s.dropped, enabled);
  if (s.edit) return;  // the edit field draws its text
  const int selection = s.list ? static_cast<int>(SendMessageA(s.list, LB_GETCURSEL, 0, 0)) : LB_ERR;
  RECT text = field;
  InflateRect(&text, -1, -1);
  if (s.focused && !s.dropped) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
  if (selection < 0) return;
  const std::string item = ItemText(s.list, selection);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(s));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!enabled                  ? COLOR_GRAYTEXT
                               : s.focused && !s.dropped ? COLOR_HIGHLIGHTTEXT
                                                         : COLOR_WINDOWTEXT));
  text.left += kFieldIndent;
  DrawTextA(dc, item.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);
}

// A drop-down combo box is as tall as its field; the height it was made with
// is kept for the list. A simple one keeps its height for the list under the
// field.
void FitField(HWND w) {
  ComboState& s = State(w);
  if (s.kind != ComboKind::Simple) {
    RECT r;
    GetWindowRect(w, &r);
    const int field = FieldHeight(s);
    if (r.bottom - r.top != field) SetWindowPos(w, nullptr, 0, 0, r.right - r.left, field, SWP_NOMOVE | SWP_NOZORDER);
  }
  LayOutChildren(w);
}

// Moves the selection by a step while closed, as the arrow keys do.
void Step(HWND w, int delta) {
  ComboState& s = State(w);
  const int count = static_cast<int>(SendMessageA(List(w), LB_GETCOUNT, 0, 0));
  if (count == 0) return;
  const int at = static_cast<int>(SendMessageA(s.list, LB_GETCURSEL, 0, 0));
  const int next = std::clamp(at < 0 ? 0 : at + delta, 0, count - 1);
  if (next == at) return;
  SendMessageA(s.list, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
  FieldFromSelection(w);
  RedrawControl(w);
  Notify(w, CBN_SELCHANGE);
}

LRESULT OnKey(HWND w, WPARAM key) {
  ComboState& s = State(w);
  if (key == VK_F4 || (s.dropped && (key == VK_RETURN || key == VK_ESCAPE))) {
    ShowList(w, !s.dropped);
    if (key == VK_RETURN) Notify(w, CBN_SELENDOK);
  } else if (key == VK_UP || (key == VK_LEFT && !s.edit)) {
    Step(w, -1);
  } else if (key == VK_DOWN || (key == VK_RIGHT && !s.edit)) {
    Step(w, 1);
  }
  return 0;
}

// ---- Messages -----------------------------------------------------------------------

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
    case CB_GETTOPINDEX:
      return LB_GETTOPINDEX;
    case CB_SETTOPINDEX:
      return LB_SETTOPINDEX;
    default:
      return 0;
  }
}

bool ReadsOnly(UINT message) {
  return message == CB_GETCOUNT || message == CB_GETCURSEL || message == CB_GETLBTEXT || message == CB_GETLBTEXTLEN ||
         message == CB_FINDSTRING || message == CB_FINDSTRINGEXACT || message == CB_GETITEMDATA ||
         message == CB_GETTOPINDEX;
}

LRESULT OnComboMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState& s = State(w);
  if (message == CB_SHOWDROPDOWN) {
    ShowList(w, wParam != 0);
    return TRUE;
  }
  if (message == CB_GETDROPPEDSTATE) return s.dropped;
  LRESULT result;
  if (message == CB_SELECTSTRING) {
    result = SendMessageA(List(w), LB_FINDSTRING, wParam, lParam);
    if (result >= 0) SendMessageA(s.list, LB_SETCURSEL, static_cast<WPARAM>(result), 0);
  } else {
    result = SendMessageA(List(w), ListMessageOf(message), wParam, lParam);
  }
  if (message == CB_SETCURSEL || message == CB_SELECTSTRING || message == CB_RESETCONTENT) FieldFromSelection(w);
  if (!ReadsOnly(message)) RedrawControl(w);
  return result;
}

// The text of a combo box is its edit field's; a drop-down list's is the
// selected item's, and setting it selects the item of that text.
LRESULT OnText(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState& s = State(w);
  if (s.edit) {
    if (message != WM_SETTEXT) return SendMessageA(s.edit, message, wParam, lParam);
    WriteField(w, reinterpret_cast<const char*>(lParam));
    SelectionFromField(w, true);
    return TRUE;
  }
  if (message == WM_SETTEXT) {
    const char* text = reinterpret_cast<const char*>(lParam);
    const LRESULT found =
        SendMessageA(List(w), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text ? text : ""));
    if (found < 0) return CB_ERR;
    SendMessageA(s.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    RedrawControl(w);
    return TRUE;
  }
  const int selection = Selection(w);
  const std::string item = selection >= 0 ? ItemText(s.list, selection) : std::string();
  if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(item.size());
  auto* buffer = reinterpret_cast<char*>(lParam);
  if (!buffer || wParam == 0) return 0;
  const size_t n = std::min(item.size(), static_cast<size_t>(wParam) - 1);
  std::memcpy(buffer, item.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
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
      return OnKey(w, wParam);
    default:  // kListPickedMessage
      if (wParam == LBN_SELCHANGE) {
        FieldFromSelection(w);
        RedrawControl(w);
        Notify(w, CBN_SELCHANGE);
      } else {
        ShowList(w, false);
        if (s.edit) SetFocus(s.edit);
        Notify(w, CBN_SELENDOK);
      }
      return 0;
  }
}

LRESULT OnCreate(HWND w, const CREATESTRUCTA& cs) {
  ComboState& s = State(w);
  s.kind = KindOf(cs.style);
  s.droppedHeight = cs.cy;
  if (s.kind != ComboKind::DropDownList) MakeField(w, cs);
  if (s.kind == ComboKind::Simple) List(w);
  FitField(w);
  return 0;
}

LRESULT OnFocus(HWND w, UINT message, WPARAM wParam) {
  ComboState& s = State(w);
  if (message == WM_SETFOCUS && s.edit) {
    // The field takes the keyboard, its text selected.
    SetFocus(s.edit);
    SendMessageA(s.edit, EM_SETSEL, 0, -1);
    return 0;
  }
  s.focused = message == WM_SETFOCUS;
  if (message == WM_KILLFOCUS && reinterpret_cast<HWND>(wParam) != s.edit) ShowList(w, false);
  RedrawControl(w);
  return 0;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // The scroll bars a combo box is given are its list's: the box itself
      // has none.
      SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL));
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_CREATE:
      return OnCreate(w, *reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
      // The drop-down list is a window of its own; a simple list goes with its parent.
      if (State(w).list && State(w).kind != ComboKind::Simple) DestroyWindow(State(w).list);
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
    case WM_SIZE:
      LayOutChildren(w);
      return 0;
    case WM_SETFONT:
      State(w).font = reinterpret_cast<HFONT>(wParam);
      if (State(w).list) SendMessageA(State(w).list, WM_SETFONT, wParam, FALSE);
      if (State(w).edit) SendMessageA(State(w).edit, WM_SETFONT, wParam, FALSE);
      FitField(w);
      if (lParam) RedrawControl(w);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(State(w).font);
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return OnText(w, message, wParam, lParam);
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == State(w).edit && State(w).edit) OnFieldCommand(w, HIWORD(wParam));
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      // The field and the list take their colours from the combo box's parent.
      if (HWND parent = GetParent(w))
        if (const LRESULT brush = SendMessageA(parent, message, wParam, lParam)) return brush;
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return OnFocus(w, message, wParam);
    case WM_ENABLE:
      if (State(w).edit) EnableWindow(State(w).edit, static_cast<BOOL>(wParam));
      if (State(w).list && State(w).kind == ComboKind::Simple) EnableWindow(State(w).list, static_cast<BOOL>(wParam));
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
    case CB_GETTOPINDEX:
    case CB_SETTOPINDEX:
      return OnComboMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
