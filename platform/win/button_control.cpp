// "Button": push buttons (default or not), check boxes, radio buttons,
// group boxes and owner-drawn buttons, drawn in the classic look.
#include "platform/win/control_state.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/ui_resources.h"

namespace vrwin {
namespace {

// Runs the Button class: ButtonProc sorts messages into look, focus and keys, mouse, and button
// messages, and their handlers change the window's ButtonState and repaint. A press by mouse or
// space bar only sets the pushed flag; its release leads to Click, which updates the automatic
// types and tells the parent. The button's type is read from the window style at each use, so a
// style change needs no other update. In several handlers the default label stands for one
// particular message, so their switches and ButtonProc's case lists must change together.
struct ButtonState : ControlState {
  // One of 0 (unchecked), 1 (checked) or 2 (indeterminate); Click and SetCheck keep it in that
  // range.
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  // True from a mouse press until its release or the loss of capture. A press by the space bar
  // leaves it false, so mouse moves do not disturb it.
  bool tracking = false;
  // BM_SETIMAGE hands the previous handle back to the caller, so replacing an image does not
  // delete the old one.
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

// The types are numbers inside the masked bits, not flags, so they have to be compared whole.
LONG TypeOf(HWND w) { return GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK; }

bool IsCheck(LONG type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(LONG type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

void Redraw(HWND w) {
  InvalidateRect(w, nullptr, FALSE);
  // Paints now instead of when the queue runs empty, so a new state shows even if the parent's
  // handler then takes long.
  UpdateWindow(w);
}

// Plain check boxes and radio buttons keep their check here; the program sets it on BN_CLICKED.
void Click(HWND w) {
  ButtonState& s = StateOf<ButtonState>(w);
  const LONG type = TypeOf(w);
  if (type == BS_AUTOCHECKBOX) s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  // Cycles 0, 1, 2 and back: (2 + 1) % 3 is 0.
  if (type == BS_AUTO3STATE) s.check = (s.check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    // Checks this one and clears the others of its group.
    HWND parent = GetParent(w);
    // The walk through the group wraps round, so meeting w again ends it.
    for (HWND other = GetNextDlgGroupItem(parent, w, FALSE); other && other != w;
         other = GetNextDlgGroupItem(parent, other, FALSE)) {
      if ((GetWindowLongA(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    s.check = BST_CHECKED;
  }
  Redraw(w);
  // Comes last: the parent's handler reads the new check, and it may destroy the window, so the
  // state must not be touched afterwards.
  NotifyParent(w, BN_CLICKED);
}

UINT TextFormat(HWND w, bool push) {
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  // BS_CENTER is the left and right bits together, so only a comparison of both tells the three
  // apart. With neither set, push buttons centre their text and the others start at the left.
  const LONG horizontal = style & BS_CENTER;
  if (horizontal == BS_CENTER || (push && horizontal == 0))
    format |= DT_CENTER;
  else if (horizontal == BS_RIGHT)
    format |= DT_RIGHT;
  return format;
}

void DrawLabel(HDC dc, HWND w, RECT r, UINT format, bool enabled) {
  const std::string text = ControlText(w);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (format & DT_WORDBREAK) {
    // Multi-line text is centred vertically as a block.
    RECT measure = r;
    // DT_CALCRECT only measures. DT_VCENTER works on single lines alone, so the block is moved by
    // hand: 26 pixels of text in a height of 40 go down by 7.
    const int height = DrawTextA(dc, text.c_str(), -1, &measure, format | DT_CALCRECT);
    OffsetRect(&r, 0, (r.bottom - r.top - height) / 2);
  }
  DrawTextA(dc, text.c_str(), -1, &r, format);
}

void PaintPush(HWND w, HDC dc, const RECT& client, ButtonState& s, bool enabled) {
  const bool isDefault = TypeOf(w) == BS_DEFPUSHBUTTON;
  RECT r = client;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (isDefault) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Everything drawn after this moves inside the black frame, so a default button's face is one
    // pixel smaller on each side.
    InflateRect(&r, -1, -1);
  }
  if (s.pushed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  }
  RECT content = r;
  InflateRect(&content, -3, -3);
  // The content moves down and right by a pixel to look pressed; the focus rectangle below stays
  // in place.
  if (s.pushed) OffsetRect(&content, 1, 1);
  // An image takes the place of the text; the two are not drawn together.
  if (s.image) {
    const SIZE size = ImageHandleSize(s.image, s.imageType);
    // Centres the image: 16 pixels in a content width of 40 start 12 from its left.
    RECT at{content.left + (content.right - content.left - size.cx) / 2,
            content.top + (content.bottom - content.top - size.cy) / 2, 0, 0};
    DrawImageHandle(dc, s.image, s.imageType, at, false);
  } else {
    DrawLabel(dc, w, content, TextFormat(w, true), enabled);
  }
  if (s.focused) {
    RECT focus = r;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheck(HWND w, HDC dc, const RECT& client, ButtonState& s, bool enabled, bool radio) {
  HBRUSH background = ParentColors(w, dc, WM_CTLCOLORSTATIC);
  FillControlBackground(dc, client, background);
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  const int box = 13;
  // The box is centred in the height: in a client area 21 high it starts at 4.
  const int top = client.top + (client.bottom - client.top - box) / 2;
  const bool leftText = (style & BS_LEFTTEXT) != 0;
  RECT mark{leftText ? client.right - box : client.left, top, 0, 0};
  mark.right = mark.left + box;
  mark.bottom = mark.top + box;
  UINT state = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
  if (s.check == BST_CHECKED) state |= DFCS_CHECKED;
  if (s.pushed) state |= DFCS_PUSHED;
  // The third state is drawn as checked and inactive together, which gives a greyed mark.
  if (!enabled || s.check == BST_INDETERMINATE) state |= DFCS_INACTIVE;
  if (s.check == BST_INDETERMINATE) state |= DFCS_CHECKED;
  DrawFrameControl(dc, &mark, DFC_BUTTON, state);
  RECT text = client;
  if (leftText)
    text.right = mark.left - 4;
  else
    text.left = mark.right + 4;
  UINT format = TextFormat(w, false);
  DrawLabel(dc, w, text, format, enabled);
  if (s.focused) {
    char label[512];
    GetWindowTextA(w, label, sizeof label);
    RECT measure = text;
    DrawTextA(dc, label, -1, &measure, format | DT_CALCRECT);
    // One pixel around the measured text: in a height of 20, text 13 high gives a top of 3 - 1 = 2
    // and a height of 15.
    RECT focus{text.left - 1, text.top + (text.bottom - text.top - (measure.bottom - measure.top)) / 2 - 1,
               text.left + (measure.right - measure.left) + 1, 0};
    focus.bottom = focus.top + (measure.bottom - measure.top) + 2;
    // Multi-line labels get the focus rectangle around the whole text area instead.
    if (format & DT_WORDBREAK) focus = RECT{text.left - 1, text.top, text.right, text.bottom};
    DrawFocusRect(dc, &focus);
  }
}

void PaintGroup(HWND w, HDC dc, const RECT& client, bool enabled) {
  HBRUSH background = ParentColors(w, dc, WM_CTLCOLORSTATIC);
  const std::string text = ControlText(w);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  RECT frame = client;
  // Lowers the frame by half a text line, so that its top edge runs through the middle of the
  // caption: 6 pixels for a 13-pixel font.
  frame.top += tm.tmHeight / 2;
  RECT edge = frame;
  DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  RECT label{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
  // Shrinks the label to the caption's real width, which sets how wide the gap in the frame
  // becomes.
  DrawTextA(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_CALCRECT);
  RECT gap{label.left - 2, label.top, label.right + 2, label.bottom};
  // Has to come after the frame and before the caption, since it wipes out the piece of edge
  // behind the text.
  FillControlBackground(dc, gap, background);
  DrawLabel(dc, w, label, DT_SINGLELINE | DT_LEFT, enabled);
}

void Paint(HWND w, HDC dc) {
  ButtonState& s = StateOf<ButtonState>(w);
  RECT client;
  GetClientRect(w, &client);
  const bool enabled = IsWindowEnabled(w);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(s));
  const LONG type = TypeOf(w);
  if (type == BS_OWNERDRAW) {
    // The parent does all the drawing. The action is ODA_DRAWENTIRE even when only the focus or
    // the pressed state changed, so the parent must draw everything each time.
    DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(w)), 0, ODA_DRAWENTIRE, 0, w, dc, client, 0};
    if (s.pushed) dis.itemState |= ODS_SELECTED;
    if (s.focused) dis.itemState |= ODS_FOCUS;
    if (!enabled) dis.itemState |= ODS_DISABLED;
    SendMessageA(GetParent(w), WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
  } else if (type == BS_GROUPBOX) {
    PaintGroup(w, dc, client, enabled);
  } else if (IsCheck(type) || IsRadio(type)) {
    if (GetWindowLongA(w, GWL_STYLE) & BS_PUSHLIKE) {
      // Works on a copy: a checked push-like button looks pressed, but its real pushed flag must
      // stay false or the next space release would click it.
      ButtonState pushedLike = s;
      pushedLike.pushed = s.pushed || s.check == BST_CHECKED;
      PaintPush(w, dc, client, pushedLike, enabled);
    } else {
      PaintCheck(w, dc, client, s, enabled, IsRadio(type));
    }
  } else {
    PaintPush(w, dc, client, s, enabled);
  }
  SelectObject(dc, oldFont);
}

// ---- Painting and look ------------------------------------------------------------

LRESULT OnLook(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PRINTCLIENT:
    case WM_PAINT:
      PaintControlMessage(w, message, wParam, Paint);
      return 0;
    case WM_SETFONT:
      StateOf<ButtonState>(w).font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(w);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(StateOf<ButtonState>(w).font);
    case WM_SETTEXT: {
      // The default procedure stores the text first; a repaint before that would show the old
      // label.
      const LRESULT r = DefWindowProcA(w, message, wParam, lParam);
      Redraw(w);
      return r;
    }
    default:  // WM_ENABLE
      Redraw(w);
      return 0;
  }
}

// ---- Focus and keys ---------------------------------------------------------------------

LRESULT DialogCode(HWND w) {
  const LONG type = TypeOf(w);
  // A Win32 dialog moves the default look between push buttons by changing their style, so the
  // answer follows the present style.
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  return DLGC_BUTTON;
}

LRESULT OnFocusAndKeys(HWND w, UINT message, WPARAM wParam) {
  ButtonState& s = StateOf<ButtonState>(w);
  const bool notify = (GetWindowLongA(w, GWL_STYLE) & BS_NOTIFY) != 0;
  switch (message) {
    case WM_GETDLGCODE:
      return DialogCode(w);
    case WM_SETFOCUS:
      s.focused = true;
      Redraw(w);
      if (notify) NotifyParent(w, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      // Losing the focus cancels a press: a space bar released later finds pushed false and does
      // not click.
      s.pushed = false;
      if (GetCapture() == w) ReleaseCapture();
      Redraw(w);
      if (notify) NotifyParent(w, BN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        s.pushed = true;
        Redraw(w);
      }
      return 0;
    default:  // WM_KEYUP
      // Needs a press seen here first, so a space bar pressed in another control and released in
      // this one does nothing.
      if (wParam == VK_SPACE && s.pushed) {
        s.pushed = false;
        Click(w);
      }
      return 0;
  }
}

// ---- Mouse ------------------------------------------------------------------------------

LRESULT OnMouse(HWND w, UINT message, LPARAM lParam) {
  ButtonState& s = StateOf<ButtonState>(w);
  switch (message) {
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click. It
    // must count as a press, or fast clicking would lose every other click.
    case WM_LBUTTONDBLCLK:
      if (TypeOf(w) == BS_GROUPBOX) return 0;
      SetFocus(w);
      // With the capture, moves and the release arrive here even when the pointer has left the
      // button.
      SetCapture(w);
      s.tracking = true;
      s.pushed = true;
      Redraw(w);
      return 0;
    case WM_MOUSEMOVE: {
      if (!s.tracking) return 0;
      RECT client;
      GetClientRect(w, &client);
      const bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // Repaints only when the pointer crosses the border: dragging off lifts the button, and
      // dragging back presses it again.
      if (inside != s.pushed) {
        s.pushed = inside;
        Redraw(w);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!s.tracking) return 0;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that handler would otherwise
      // take the release for a cancelled press.
      s.tracking = false;
      const bool click = s.pushed;
      s.pushed = false;
      ReleaseCapture();
      if (click)
        Click(w);
      else
        Redraw(w);
      return 0;
    }
    default:  // WM_CAPTURECHANGED
      // Another window took the capture in mid-press, so the press ends without a click.
      if (s.tracking && reinterpret_cast<HWND>(lParam) != w) {
        s.tracking = false;
        s.pushed = false;
        Redraw(w);
      }
      return 0;
  }
}

// ---- Button messages -------------------------------------------------------------------

LRESULT SetCheck(HWND w, WPARAM wParam) {
  ButtonState& s = StateOf<ButtonState>(w);
  const LONG type = TypeOf(w);
  // Three-state types take the value modulo 3, so 5 becomes 2; for the others any non-zero value
  // means checked, so 2 becomes 1.
  const UINT check = (type == BS_3STATE || type == BS_AUTO3STATE) ? static_cast<UINT>(wParam) % 3
                                                                  : (wParam ? BST_CHECKED : BST_UNCHECKED);
  // Neither notifies the parent nor touches the rest of the group. Click relies on this when it
  // clears the other radio buttons.
  if (s.check != check) {
    s.check = check;
    Redraw(w);
  }
  return 0;
}

LRESULT OnButtonMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonState& s = StateOf<ButtonState>(w);
  switch (message) {
    case BM_CLICK:
      Click(w);
      return 0;
    case BM_GETCHECK:
      return s.check;
    case BM_SETCHECK:
      return SetCheck(w, wParam);
    case BM_GETSTATE:
      // The check fills the low two bits, with pushed and focus as flags above it: checked with
      // the focus is 1 | 8 = 9.
      return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s.pushed = wParam != 0;
      Redraw(w);
      return 0;
    case BM_SETSTYLE: {
      const LONG style = GetWindowLongA(w, GWL_STYLE);
      // The low 16 bits hold the button's own styles; the window styles above them, such as
      // visible and disabled, are kept.
      SetWindowLongA(w, GWL_STYLE, static_cast<LONG>((style & ~0xFFFF) | (wParam & 0xFFFF)));
      if (lParam) Redraw(w);
      return 0;
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s.image);
    default: {  // BM_SETIMAGE
      HANDLE old = s.image;
      s.image = reinterpret_cast<HANDLE>(lParam);
      s.imageType = static_cast<UINT>(wParam);
      Redraw(w);
      return reinterpret_cast<LRESULT>(old);
    }
  }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      StateOf<ButtonState>(w);
      return 0;
    case WM_NCDESTROY:
      // This is the last message a window gets, so no handler needs the state after it.
      FreeState<ButtonState>(w);
      return DefWindowProcA(w, message, wParam, lParam);
    case WM_ERASEBKGND:
      // Claims the erase without painting, which avoids flicker before the real drawing. The
      // inside of a group box is therefore left as it was.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_SETTEXT:
    case WM_ENABLE:
      return OnLook(w, message, wParam, lParam);
    case WM_GETDLGCODE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_KEYDOWN:
    case WM_KEYUP:
      return OnFocusAndKeys(w, message, wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      return OnMouse(w, message, lParam);
    case BM_CLICK:
    case BM_GETCHECK:
    case BM_SETCHECK:
    case BM_GETSTATE:
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case BM_GETIMAGE:
    case BM_SETIMAGE:
      return OnButtonMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
