// "Static": text (left, centred, right, wrapped or not), pictures
// (SS_BITMAP, SS_ICON), frames and rectangles, and owner-drawn statics.
#include "platform/win/control_state.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"
#include "platform/win/ui_resources.h"

namespace vrwin {
namespace {

// Per-window state. `imageType` says how `image` is to be read (IMAGE_BITMAP or IMAGE_ICON), so
// the two change together. `ownsImage` is true only for a bitmap that WM_CREATE loaded itself; a
// handle set through a message stays the property of whoever sent it.
struct StaticState : ControlState {
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
  bool ownsImage = false;
};

LONG TypeOf(HWND w) { return GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK; }

// A picture static takes the picture's size unless it centres the picture
// or stretches it over the control.
void FitToImage(HWND w, const StaticState& s) {
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  if (!s.image || (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL))) return;
  // Only a picture static takes its picture's size; an owner-drawn one
  // keeps the place it was given.
  const LONG type = style & SS_TYPEMASK;
  if (type != SS_BITMAP && type != SS_ICON) return;
  const SIZE size = ImageHandleSize(s.image, s.imageType);
  // SWP_NOMOVE makes the zero position meaningless, so the top left corner stays and only the size
  // follows the picture. A size with a zero side is skipped, which keeps the control from
  // collapsing.
  if (size.cx && size.cy) SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Swaps the picture and returns the previous handle, which the sender may then have to free. A
// picture the control owned is destroyed here instead and null is returned, so nobody frees it
// twice. A null `image` clears the picture and leaves the control's size as it is.
HANDLE SetImage(HWND w, HANDLE image, UINT type) {
  StaticState& s = StateOf<StaticState>(w);
  HANDLE old = s.image;
  if (s.ownsImage && old && old != image) {
    if (s.imageType == IMAGE_BITMAP)
      DeleteObject(old);
    else
      DestroyIcon(static_cast<HICON>(old));
    old = nullptr;
  }
  s.image = image;
  s.imageType = type;
  // The new handle is taken as the caller's. WM_CREATE sets the flag again after this call for a
  // bitmap it loaded.
  s.ownsImage = false;
  FitToImage(w, s);
  InvalidateRect(w, nullptr, TRUE);
  return old;
}

void PaintImage(HWND w, HDC dc, const RECT& client, const StaticState& s) {
  if (!s.image) return;
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  if (style & SS_REALSIZECONTROL) {
    DrawImageHandle(dc, s.image, s.imageType, client, true);
    return;
  }
  SIZE size = ImageHandleSize(s.image, s.imageType);
  // An icon is drawn at the system icon size (32 by 32 here) whatever its own size, unless
  // SS_REALSIZEIMAGE asks for its own.
  if (s.imageType != IMAGE_BITMAP && !(style & SS_REALSIZEIMAGE)) {
    size = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  }
  RECT at{client.left, client.top, client.left + size.cx, client.top + size.cy};
  // The offset is half of the space left: a 32 pixel picture in a client area 100 wide starts at
  // (100 - 32) / 2 = 34. A picture larger than the control gets a negative offset, so it sticks
  // out equally on both sides.
  if (style & SS_CENTERIMAGE)
    OffsetRect(&at, (client.right - client.left - size.cx) / 2, (client.bottom - client.top - size.cy) / 2);
  DrawImageHandle(dc, s.image, s.imageType, at, s.imageType != IMAGE_BITMAP);
}

void PaintText(HWND w, HDC dc, const RECT& client, LONG type) {
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  const std::string text = ControlText(w);
  // Types not named below, such as the simple and the no-wrap ones, keep this plain format: left
  // aligned and without word wrapping.
  UINT format = DT_EXPANDTABS;
  if (type == SS_CENTER)
    format |= DT_CENTER | DT_WORDBREAK;
  else if (type == SS_RIGHT)
    format |= DT_RIGHT | DT_WORDBREAK;
  else if (type == SS_LEFT)
    format |= DT_WORDBREAK;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping has to be taken out.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  // SS_WORDELLIPSIS has both ellipsis bits set and so serves as the mask here. A control with that
  // very style matches neither comparison and gets no ellipsis.
  if ((style & SS_WORDELLIPSIS) == SS_ENDELLIPSIS) format = (format & ~DT_WORDBREAK) | DT_END_ELLIPSIS | DT_SINGLELINE;
  if ((style & SS_WORDELLIPSIS) == SS_PATHELLIPSIS)
    format = (format & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS | DT_SINGLELINE;
  // Set after Paint has asked the parent for its colours, so the grey of a disabled control wins
  // over the parent's choice.
  if (!IsWindowEnabled(w)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  RECT r = client;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void Paint(HWND w, HDC dc) {
  StaticState& s = StateOf<StaticState>(w);
  RECT client;
  GetClientRect(w, &client);
  const LONG type = TypeOf(w);
  // The parent draws all of an owner-drawn static, so this returns before a font, colours or a
  // sunken edge are applied. The message has to be sent, not posted, because `dis` lives on this
  // stack frame.
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(w)), 0, ODA_DRAWENTIRE, 0, w, dc, client, 0};
    if (!IsWindowEnabled(w)) dis.itemState |= ODS_DISABLED;
    SendMessageA(GetParent(w), WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(s));
  HBRUSH background = ParentColors(w, dc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_BLACKRECT:
      FillRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW));
      break;
    case SS_GRAYRECT:
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
      break;
    case SS_WHITERECT:
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      break;
    // The frame types draw only an outline; nothing in this switch fills their inside.
    case SS_BLACKFRAME:
      FrameRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW));
      break;
    case SS_GRAYFRAME:
      FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
      break;
    case SS_WHITEFRAME:
      FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      break;
    // The line is the top and bottom edge of a rectangle two pixels high, placed at the top of the
    // control however tall that is.
    case SS_ETCHEDHORZ: {
      RECT r{client.left, client.top, client.right, client.top + 2};
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP | BF_BOTTOM);
      break;
    }
    case SS_ETCHEDVERT: {
      RECT r{client.left, client.top, client.left + 2, client.bottom};
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT | BF_RIGHT);
      break;
    }
    case SS_ETCHEDFRAME: {
      RECT r = client;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
      break;
    }
    case SS_BITMAP:
    case SS_ICON:
      FillControlBackground(dc, client, background);
      PaintImage(w, dc, client, s);
      break;
    default:
      FillControlBackground(dc, client, background);
      PaintText(w, dc, client, type);
      break;
  }
  // SS_SUNKEN lies outside the type mask and so combines with each type drawn above. The edge
  // comes last, or the fills would cover it.
  if (GetWindowLongA(w, GWL_STYLE) & SS_SUNKEN) {
    RECT r = client;
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  }
  SelectObject(dc, oldFont);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      StaticState& s = StateOf<StaticState>(w);
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      const LONG type = TypeOf(w);
      // A picture static names its picture in the module's resources.
      if ((type == SS_BITMAP || type == SS_ICON) && cs->lpszName && (IS_INTRESOURCE(cs->lpszName) || *cs->lpszName)) {
        // The name may be a small integer in place of a pointer, which is why the condition tests
        // IS_INTRESOURCE before it reads the first character. When loading fails the control is
        // still created, just without a picture.
        HANDLE image = type == SS_BITMAP ? static_cast<HANDLE>(LoadBitmapA(cs->hInstance, cs->lpszName))
                                         : static_cast<HANDLE>(LoadIconA(cs->hInstance, cs->lpszName));
        if (image) {
          SetImage(w, image, type == SS_BITMAP ? IMAGE_BITMAP : IMAGE_ICON);
          // Must follow SetImage, which clears the flag. LoadBitmapA makes a new object that has
          // to be deleted, while LoadIconA returns a shared icon that must not be destroyed.
          s.ownsImage = type == SS_BITMAP;
        }
      }
      return 0;
    }
    case WM_NCDESTROY: {
      StaticState& s = StateOf<StaticState>(w);
      // DeleteObject is enough because only bitmaps are ever owned. This has to happen before
      // FreeState, which ends the life of `s`.
      if (s.ownsImage && s.image) DeleteObject(s.image);
      FreeState<StaticState>(w);
      return DefWindowProcA(w, message, wParam, lParam);
    }
    // Claims the background as erased without drawing, which avoids flicker; Paint fills the
    // background where a type needs it.
    case WM_ERASEBKGND:
      return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT:
      PaintControlMessage(w, message, wParam, Paint);
      return 0;
    case WM_SETFONT:
      StateOf<StaticState>(w).font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(StateOf<StaticState>(w).font);
    case WM_SETTEXT: {
      const LONG type = TypeOf(w);
      // A picture static shows no text, so the new text is dropped and success is reported.
      if (type == SS_BITMAP || type == SS_ICON) return TRUE;
      const LRESULT r = DefWindowProcA(w, message, wParam, lParam);
      // Comes after DefWindowProcA has stored the text, so that the repaint reads the new one.
      InvalidateRect(w, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A double click reaches the parent as STN_CLICKED for the first press and STN_DBLCLK for
      // the second. Without SS_NOTIFY the parent hears of neither.
      if (GetWindowLongA(w, GWL_STYLE) & SS_NOTIFY)
        NotifyParent(w, message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
      return 0;
    case STM_SETIMAGE:
      return reinterpret_cast<LRESULT>(SetImage(w, reinterpret_cast<HANDLE>(lParam), static_cast<UINT>(wParam)));
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(StateOf<StaticState>(w).image);
    // Unlike STM_SETIMAGE, this message carries the handle in wParam and implies the icon type.
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetImage(w, reinterpret_cast<HANDLE>(wParam), IMAGE_ICON));
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(StateOf<StaticState>(w).image);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
