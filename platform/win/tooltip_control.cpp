// "tooltips_class32": a small pop-up that shows a tool's tip when the mouse
// rests on it. Tools are windows or rectangles of a window; the owner
// relays mouse messages (TTM_RELAYEVENT) or lets the tip watch the tool
// window (TTF_SUBCLASS). A tip given as LPSTR_TEXTCALLBACKA is asked for
// each time it shows, with TTN_NEEDTEXTA, or TTN_NEEDTEXTW when the window
// asking answers WM_NOTIFYFORMAT with NFR_UNICODE.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/utf16.h"
#include "platform/win/common_controls.h"
#include "platform/win/control_state.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"

namespace vrwin {
namespace {

// Keeps a list of tools for each tip window and decides when a tip shows and whose it is. Mouse
// messages reach Relay, sent by the owner or passed on by WatchProc from a subclassed tool window.
// Relay records the hovered tool and starts a timer; when that fires, Show fetches the text,
// measures it, places the window and has it painted. Hide reverses this and notifies the tool's
// window. They share the window's TipState, where `hovered` and `shown` are indices into `tools`,
// so a tool must be removed through DeleteTool, which keeps both in step.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT kInitialDelayMs = 500;
constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;
constexpr int kCursorGap = 20;  // below the pointer, clear of the cursor
constexpr int kNoTool = -1;
constexpr LRESULT kNoActivate = 3;  // WM_MOUSEACTIVATE: leave the active window as it is
constexpr const char* kSubclassProp = "VrTipSubclassTip";
constexpr const char* kOldProcProp = "VrTipSubclassProc";

// The pair of hwnd and id identifies a tool, and hwnd is the window that gets its notifications.
// With TTF_IDISHWND the id is itself a window handle and the whole of that window is the tool, so
// rect plays no part in finding it under the mouse.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  bool callback = false;
  std::string text;
  LPARAM param = 0;
};

struct TipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int hovered = kNoTool;  // the tool the mouse rests on
  int shown = kNoTool;
  // Zero or less means no limit: the tip is then laid out on a single line.
  int maxWidth = -1;
  POINT trackAt{};
  // Kept so that Paint can redraw the tip without asking the owner for the text again.
  std::string text;  // what is shown
  UINT delay = kInitialDelayMs;
};

TipState& State(HWND w) { return StateOf<TipState>(w); }

HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

// Both hwnd and id must match. AddTool does not look for an existing pair, so with duplicates the
// first one added is found. The index holds only until the list changes.
int FindTool(HWND w, HWND hwnd, UINT_PTR id) {
  TipState& s = State(w);
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return static_cast<int>(i);
  return kNoTool;
}

// The pointer may really be a string resource number, which must be told apart before it is read
// as text. A null pointer or a string that fails to load gives an empty result, and Show takes
// empty text as a reason to show no tip.
std::string TextOf(HINSTANCE instance, LPCSTR text) {
  if (!text) return {};
  if (IS_INTRESOURCE(text)) {
    char buffer[kTipTextChars * 4] = {};
    LoadStringA(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, sizeof buffer);
    return buffer;
  }
  return text;
}

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    char32_t c = *text;
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Reading text[1] stays inside the string because text[0] is not the terminator. A
    // surrogate without its partner goes on unchanged.
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    }
    VrAppendUtf8(out, c);
  }
  return out;
}

// Asks the tool's window for a tip given by callback.
std::string AskForText(HWND w, const Tool& t) {
  const bool wide = SendMessageA(t.hwnd, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(w), NF_QUERY) == NFR_UNICODE;
  if (wide) {
    NMTTDISPINFOW info{};
    info.hdr = NMHDR{w, t.id, static_cast<UINT>(TTN_NEEDTEXTW)};
    info.uFlags = t.flags;
    info.lParam = t.param;
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    // The owner may have filled all of szText without ending it, so the last character is forced
    // to zero before the buffer is read as a string.
    info.szText[kTipTextChars - 1] = u'\0';
    // The owner can answer in three ways: a resource number with hinst, a pointer to its own text,
    // or text written into szText with lpszText left null. The number is tested first because it
    // must not be followed as a pointer.
    if (info.lpszText && IS_INTRESOURCE(info.lpszText))
      return TextOf(info.hinst, reinterpret_cast<LPCSTR>(info.lpszText));
    return Utf16ToUtf8(info.lpszText ? info.lpszText : info.szText);
  }
  NMTTDISPINFOA info{};
  info.hdr = NMHDR{w, t.id, static_cast<UINT>(TTN_NEEDTEXTA)};
  info.uFlags = t.flags;
  info.lParam = t.param;
  SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
  info.szText[kTipTextChars - 1] = '\0';
  // An owner that hands back the callback marker has given no text pointer, and the marker is not
  // an address to read, so szText is used instead.
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA) return TextOf(info.hinst, info.lpszText);
  return info.szText;
}

std::string TipText(HWND w, const Tool& t) { return t.callback ? AskForText(w, t) : t.text; }

// MeasureText and Paint both take their format from here. If they differed, the text could wrap or
// clip differently from the size the window was given.
UINT TextFormat(HWND w) {
  const UINT prefix = (GetWindowLongA(w, GWL_STYLE) & TTS_NOPREFIX) ? DT_NOPREFIX : 0;
  return (State(w).maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE) | prefix;
}

SIZE MeasureText(HWND w, const std::string& text) {
  TipState& s = State(w);
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, ControlFont(s));
  RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r, TextFormat(w) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  // Adds the padding and a one-pixel frame on each side: text of 60 by 13 gives 60 + 8 + 2 = 70 by
  // 13 + 4 + 2 = 19. Paint shrinks its rectangle by the same amounts.
  return SIZE{r.right - r.left + 2 * kPaddingX + 2, r.bottom - r.top + 2 * kPaddingY + 2};
}

void Hide(HWND w) {
  TipState& s = State(w);
  // The timer is stopped even when no tip is up, so a click during the delay also cancels the tip
  // that was about to show.
  KillTimer(w, kShowTimer);
  if (s.shown == kNoTool) return;
  // A copy, because the owner is sent a message below and may change the tool list while handling
  // it.
  const Tool tool = s.tools[static_cast<size_t>(s.shown)];
  // Cleared before the window is hidden and TTN_POP is sent, so a Hide that comes in from the
  // owner's handler returns early and does not send a second TTN_POP.
  s.shown = kNoTool;
  ShowWindow(w, SW_HIDE);
  NMHDR header{w, tool.id, static_cast<UINT>(TTN_POP)};
  SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header));
}

// Shows tool `index`'s tip: at the track position for tracking tools,
// centred below the tool for TTF_CENTERTIP, otherwise below the pointer.
void Show(HWND w, int index) {
  TipState& s = State(w);
  // The timer and TTM_POPUP pass `hovered` unchecked, so kNoTool arrives here when the mouse has
  // left the tools during the delay.
  if (index < 0 || index >= static_cast<int>(s.tools.size()) || !s.active) return;
  // Copied because TipText and TTN_SHOW call out to the owner, which may add or delete tools and
  // so move the vector's storage.
  const Tool tool = s.tools[static_cast<size_t>(index)];
  s.text = TipText(w, tool);
  if (s.text.empty()) {  // nothing to say: no tip
    Hide(w);
    return;
  }
  s.shown = index;
  const SIZE size = MeasureText(w, s.text);
  POINT at;
  if (tool.flags & TTF_TRACK) {
    at = s.trackAt;
  } else if (tool.flags & TTF_CENTERTIP) {
    RECT r = tool.rect;
    if (tool.flags & TTF_IDISHWND) GetClientRect(ToolWindow(tool), &r);
    at = POINT{(r.left + r.right) / 2, r.bottom};
    ClientToScreen(ToolWindow(tool), &at);
    // Moves from the tool's centre to the tip's left edge: a tip 70 wide under a centre at x = 240
    // starts at 205.
    at.x -= size.cx / 2;
  } else {
    GetCursorPos(&at);
    at.y += kCursorGap;
  }
  // Sent after `shown` is set but before the window is placed, so the size and position set below
  // override any the owner gives the tip while handling it.
  NMHDR header{w, tool.id, static_cast<UINT>(TTN_SHOW)};
  SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header));
  SetWindowPos(w, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
  ShowWindow(w, SW_SHOWNOACTIVATE);
  RedrawControl(w);
}

// The tool under a point of `window`'s client area.
int ToolAt(HWND w, HWND window, POINT at) {
  // The first matching tool in the order of adding wins where rectangles overlap. Tracking tools
  // are passed over because TTM_TRACKACTIVATE, not the mouse, shows them.
  TipState& s = State(w);
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& t = s.tools[i];
    if (t.flags & TTF_TRACK) continue;
    if ((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) == window : t.hwnd == window && PtInRect(&t.rect, at))
      return static_cast<int>(i);
  }
  return kNoTool;
}

void Relay(HWND w, const MSG& msg) {
  TipState& s = State(w);
  switch (msg.message) {
    case WM_MOUSEMOVE: {
      const int tool = ToolAt(w, msg.hwnd, POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
      // Moves within one tool change nothing, so they do not restart the delay. It also means that
      // after a click has hidden the tip, it stays away until the mouse goes to another tool or
      // off this one.
      if (tool == s.hovered) return;
      s.hovered = tool;
      if (s.shown != kNoTool) Hide(w);
      // Setting a timer with the same id replaces the pending one, so the delay counts from
      // entering the latest tool. A timer left running when the mouse moves off the tools is
      // harmless, as Show then gets kNoTool.
      if (tool != kNoTool && s.active) SetTimer(w, kShowTimer, s.delay, nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSELEAVE:
      Hide(w);
      if (msg.message == WM_MOUSELEAVE) s.hovered = kNoTool;
      return;
    default:
      return;
  }
}

// The procedure put in front of a TTF_SUBCLASS tool's window: it relays the
// mouse to the tip and hands everything on.
LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before anything else, since WM_NCDESTROY removes the properties below and the message
  // must still be handed on afterwards.
  auto old = reinterpret_cast<WNDPROC>(GetPropA(window, kOldProcProp));
  HWND tip = static_cast<HWND>(GetPropA(window, kSubclassProp));
  if (tip && IsWindow(tip) && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    MSG msg{window, message, wParam, lParam, 0, {}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  // The last message a window gets: the properties are taken off and the earlier procedure put
  // back before it sees the message.
  if (message == WM_NCDESTROY) {
    RemovePropA(window, kSubclassProp);
    RemovePropA(window, kOldProcProp);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

void Watch(HWND w, HWND window) {
  // A window is put under watch once, by the first tip that asks. Storing WatchProc as its own
  // predecessor would make it call itself without end.
  if (!window || GetPropA(window, kSubclassProp)) return;
  SetPropA(window, kSubclassProp, w);
  SetPropA(window, kOldProcProp,
           reinterpret_cast<HANDLE>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchProc))));
}

void Unwatch(HWND w, HWND window) {
  if (!window || GetPropA(window, kSubclassProp) != w) return;
  // If another procedure has since been put in front, the chain still runs through WatchProc. It
  // is left in place with its stored predecessor, and removing kSubclassProp alone stops the
  // relaying.
  if (GetWindowLongPtrA(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(WatchProc)) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(window, kOldProcProp)));
    RemovePropA(window, kOldProcProp);
  }
  RemovePropA(window, kSubclassProp);
}

// A null pointer or a structure smaller than the first version's gives null, which the message
// handlers take as no tool.
const TOOLINFOA* Info(LPARAM lParam) {
  const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
  return info && info->cbSize >= TTTOOLINFOA_V1_SIZE ? info : nullptr;
}

// The part of a TOOLINFOA the caller's size has room for.
bool HasParam(const TOOLINFOA* info) { return info->cbSize >= offsetof(TOOLINFOA, lParam) + sizeof(LPARAM); }

void SetText(Tool* tool, const TOOLINFOA* info) {
  tool->callback = info->lpszText == LPSTR_TEXTCALLBACKA;
  tool->instance = info->hinst;
  tool->text = tool->callback ? std::string() : TextOf(info->hinst, info->lpszText);
}

LRESULT AddTool(HWND w, const TOOLINFOA* info) {
  if (!info) return FALSE;
  Tool tool;
  tool.flags = info->uFlags;
  tool.hwnd = info->hwnd;
  tool.id = info->uId;
  tool.rect = info->rect;
  // lParam lies beyond the first version's structure, so it is read only when the caller's size
  // covers it.
  tool.param = HasParam(info) ? info->lParam : 0;
  SetText(&tool, info);
  State(w).tools.push_back(tool);
  if (tool.flags & TTF_SUBCLASS) Watch(w, ToolWindow(tool));
  return TRUE;
}

void DeleteTool(HWND w, int index) {
  TipState& s = State(w);
  if (index == kNoTool) return;
  // Hide must run before the erase, because it looks up the shown tool by index to send TTN_POP.
  if (s.shown == index) Hide(w);
  const Tool tool = s.tools[static_cast<size_t>(index)];
  s.tools.erase(s.tools.begin() + index);
  // Tools behind the erased one move down a place: with `shown` 3 and tool 1 deleted, the same
  // tool is now at 2.
  if (s.shown > index) --s.shown;
  if (s.hovered == index) s.hovered = kNoTool;
  if (s.hovered > index) --s.hovered;
  if (tool.flags & TTF_SUBCLASS) Unwatch(w, ToolWindow(tool));
}

LRESULT OnTipMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  TipState& s = State(w);
  // lParam is read as a TOOLINFOA for these messages alone; in the others it carries a number, a
  // point or a MSG.
  const bool aboutATool = message == TTM_ADDTOOLA || message == TTM_DELTOOLA || message == TTM_NEWTOOLRECTA ||
                          message == TTM_GETTEXTA || message == TTM_UPDATETIPTEXTA || message == TTM_TRACKACTIVATE;
  const TOOLINFOA* info = aboutATool ? Info(lParam) : nullptr;
  const int index = info ? FindTool(w, info->hwnd, info->uId) : kNoTool;
  Tool* tool = index == kNoTool ? nullptr : &s.tools[static_cast<size_t>(index)];
  switch (message) {
    case TTM_ACTIVATE:
      s.active = wParam != 0;
      if (!s.active) Hide(w);
      return 0;
    case TTM_SETDELAYTIME:
      // The delay is a signed 16-bit value, and a negative one brings back the default: 0xFFFF
      // reads as -1 and gives 500 ms.
      s.delay = static_cast<short>(LOWORD(lParam)) < 0 ? kInitialDelayMs : LOWORD(lParam);
      return 0;
    case TTM_ADDTOOLA:
      return AddTool(w, info);
    case TTM_DELTOOLA:
      DeleteTool(w, index);
      return 0;
    case TTM_NEWTOOLRECTA:
      if (tool) tool->rect = info->rect;
      return 0;
    case TTM_RELAYEVENT:
      if (lParam) Relay(w, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_GETTEXTA:
      // The caller's buffer holds kTipTextChars characters.
      if (tool && info->lpszText) {
        const std::string text = TipText(w, *tool);
        // Leaves room for the terminator, so longer text is cut to kTipTextChars - 1 bytes.
        const size_t n = std::min(text.size(), static_cast<size_t>(kTipTextChars - 1));
        memcpy(const_cast<LPSTR>(info->lpszText), text.data(), n);
        const_cast<LPSTR>(info->lpszText)[n] = '\0';
      }
      return 0;
    case TTM_UPDATETIPTEXTA:
      if (tool) {
        SetText(tool, info);
        // A tip on screen is shown again so that it is measured for its new text; if that text is
        // empty, Show hides it.
        if (s.shown == index) Show(w, index);
      }
      return 0;
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s.tools.size());
    case TTM_TRACKACTIVATE:
      // Switching off works for the shown tool, or when no tool is found for the request; naming
      // another known tool leaves the tip up.
      if (wParam && index != kNoTool)
        Show(w, index);
      else if (!wParam && (index == kNoTool || index == s.shown))
        Hide(w);
      return 0;
    case TTM_TRACKPOSITION:
      s.trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Going through Show again moves the tip, and also fetches a callback text anew on each
      // position.
      if (s.shown != kNoTool) Show(w, s.shown);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      const int old = s.maxWidth;
      s.maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_POP:
      Hide(w);
      return 0;
    default:  // TTM_POPUP: the tool under the mouse, now
      Show(w, s.hovered);
      return 0;
  }
}

void Paint(HWND w, HDC dc) {
  TipState& s = State(w);
  RECT r;
  GetClientRect(w, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(dc, &r, GetSysColorBrush(COLOR_INFOTEXT));
  HGDIOBJ old = SelectObject(dc, ControlFont(s));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  InflateRect(&r, -(kPaddingX + 1), -(kPaddingY + 1));
  DrawTextA(dc, s.text.c_str(), -1, &r, TextFormat(w));
  SelectObject(dc, old);
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      State(w).font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
      return 0;
    // Deleting the tools one at a time hides the tip and takes WatchProc off their windows while
    // the state still exists; it is freed later, at WM_NCDESTROY.
    case WM_DESTROY:
      while (!State(w).tools.empty()) DeleteTool(w, 0);
      return 0;
    case WM_NCDESTROY:
      FreeState<TipState>(w);
      return DefWindowProcA(w, message, wParam, lParam);
    // Reports the background as erased, since Paint fills the whole client area, which avoids a
    // flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return kNoActivate;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // Windows timers repeat, so it is stopped here to fire once for each hover.
        KillTimer(w, kShowTimer);
        Show(w, State(w).hovered);
      }
      return 0;
    case WM_PRINTCLIENT:
    case WM_PAINT:
      PaintControlMessage(w, message, wParam, Paint);
      return 0;
    case WM_SETFONT:
      State(w).font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(State(w).font);
    // OnTipMessage treats a message it does not name as TTM_POPUP, so a new message needs a case
    // there as well as in this list.
    case TTM_ACTIVATE:
    case TTM_SETDELAYTIME:
    case TTM_ADDTOOLA:
    case TTM_DELTOOLA:
    case TTM_NEWTOOLRECTA:
    case TTM_RELAYEVENT:
    case TTM_GETTEXTA:
    case TTM_UPDATETIPTEXTA:
    case TTM_GETTOOLCOUNT:
    case TTM_TRACKACTIVATE:
    case TTM_TRACKPOSITION:
    case TTM_SETMAXTIPWIDTH:
    case TTM_POP:
    case TTM_POPUP:
      return OnTipMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
