// "SysTabControl32": a row of tabs over a framed page area. Choosing a tab
// with the mouse or the arrow keys asks the parent (TCN_SELCHANGING, which
// may refuse) and then tells it (TCN_SELCHANGE); the pages themselves are
// the parent's windows, placed in the area TCM_ADJUSTRECT gives.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/common_controls.h"
#include "platform/win/control_state.h"
#include "platform/win/gdi.h"
#include "platform/win/message_loop.h"

namespace vrwin {
namespace {

constexpr int kTabPaddingX = 6;
constexpr int kTabPaddingY = 3;
constexpr int kSelectedRise = 2;  // the chosen tab stands out by this much
constexpr int kPageMargin = 4;    // between the page frame and the page area

struct TabItem {
  std::string text;
  LPARAM param = 0;
  int image = -1;
};

// `selection` is an index into `items`, or -1 when no tab is chosen; inserting and deleting tabs
// must adjust it. `focused` only decides whether the focus rectangle is drawn.
struct TabState : ControlState {
  std::vector<TabItem> items;
  int selection = -1;
  bool focused = false;
};

TabState& State(HWND w) { return StateOf<TabState>(w); }

// With a font line of 16 pixels the header is 16 + 2 * 3 + 2 = 24 high. The rise is included so
// that the chosen tab can grow upwards inside the control.
int HeaderHeight(HWND w) { return FontLineHeight(ControlFont(State(w))) + 2 * kTabPaddingY + kSelectedRise; }

// The rectangle of each tab, in the row along the top.
std::vector<RECT> TabRects(HWND w) {
  // Measured afresh on each call, so the result fits the current texts and font, and its indices
  // match those of `items`. Texts 30 and 40 wide give tabs from x = 2 to 44 and from 44 to 96, as
  // each adds 6 pixels of padding per side.
  TabState& s = State(w);
  std::vector<RECT> rects;
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, ControlFont(s));
  int x = kSelectedRise;
  const int height = HeaderHeight(w);
  for (const TabItem& item : s.items) {
    SIZE size{};
    GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
    const int width = size.cx + 2 * kTabPaddingX;
    rects.push_back(RECT{x, kSelectedRise, x + width, height});
    x += width;
  }
  // The old font goes back in before the device context is released.
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return rects;
}

// Uses the plain rectangles, not the enlarged one Paint gives the chosen tab. PtInRect leaves out
// the right and bottom edges, so a point on the border of two tabs belongs to the right one alone.
int HitTab(HWND w, POINT at) {
  const std::vector<RECT> rects = TabRects(w);
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], at)) return static_cast<int>(i);
  return -1;
}

void Paint(HWND w, HDC dc) {
  TabState& s = State(w);
  RECT client;
  GetClientRect(w, &client);
  HBRUSH background = ParentColors(w, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));
  const int header = HeaderHeight(w);
  // The page frame is drawn before the tabs, because the chosen tab has to cover part of its upper
  // edge.
  RECT page{client.left, client.top + header, client.right, client.bottom};
  FillRect(dc, &page, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(s));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const std::vector<RECT> rects = TabRects(w);
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT tab = rects[i];
    const bool selected = static_cast<int>(i) == s.selection;
    // The chosen tab grows by 2 on each side and reaches down over the frame: {2, 2, 44, 24}
    // becomes {0, 0, 46, 26}.
    if (selected) InflateRect(&tab, kSelectedRise, 0), tab.top -= kSelectedRise, tab.bottom += kSelectedRise;
    FillRect(dc, &tab, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = tab;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    if (selected) {
      // The chosen tab opens into the page: no frame line under it.
      RECT join{tab.left + 1, page.top, tab.right - 1, page.top + kSelectedRise};
      FillRect(dc, &join, GetSysColorBrush(COLOR_BTNFACE));
    }
    RECT text = tab;
    DrawTextA(dc, s.items[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (selected && s.focused) {
      // Based on the plain rectangle, so the focus frame stays well inside the enlarged tab.
      RECT focus = rects[i];
      InflateRect(&focus, -2, -2);
      DrawFocusRect(dc, &focus);
    }
  }
  SelectObject(dc, oldFont);
}

// The path for choices made by the user. An index out of range is ignored, so the arrow keys stop
// at both ends instead of wrapping round; with no tab chosen (-1), the right arrow picks tab 0.
void Choose(HWND w, int index) {
  TabState& s = State(w);
  if (index < 0 || index >= static_cast<int>(s.items.size()) || index == s.selection) return;
  NMHDR header{};
  if (NotifyParentOf(w, &header, TCN_SELCHANGING)) return;  // the parent keeps the current page
  // Changed only once the parent has agreed, and before TCN_SELCHANGE, so that a parent asking for
  // TCM_GETCURSEL while handling it gets the new tab.
  s.selection = index;
  RedrawControl(w);
  NotifyParentOf(w, &header, TCN_SELCHANGE);
}

void ReadItem(const TabItem& item, TCITEMA* out) {
  if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) {
    // `cchTextMax` counts the terminating null: with 5, "General" is cut to "Gene". A size of zero
    // or less writes nothing.
    const size_t n = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
    memcpy(out->pszText, item.text.data(), n);
    out->pszText[n] = '\0';
  }
  if (out->mask & TCIF_PARAM) out->lParam = item.param;
  if (out->mask & TCIF_IMAGE) out->iImage = item.image;
}

// Changes just the members named in the mask, so the rest of an existing item survives
// TCM_SETITEMA. A null text pointer leaves the old text.
void WriteItem(const TCITEMA& in, TabItem* item) {
  if ((in.mask & TCIF_TEXT) && in.pszText) item->text = in.pszText;
  if (in.mask & TCIF_PARAM) item->param = in.lParam;
  if (in.mask & TCIF_IMAGE) item->image = in.iImage;
}

// Between the whole control and its page area: `larger` grows a page area to
// the control's rectangle, otherwise the control's rectangle shrinks to it.
void AdjustRect(HWND w, bool larger, RECT* r) {
  // The two directions undo each other. With a header of 24, the control {0, 0, 200, 100} shrinks
  // to the page area {4, 28, 196, 96}, and `larger` turns that back into the first rectangle.
  const int header = HeaderHeight(w);
  if (larger) {
    InflateRect(r, kPageMargin, kPageMargin);
    r->top -= header;
  } else {
    r->top += header;
    InflateRect(r, -kPageMargin, -kPageMargin);
  }
}

LRESULT OnTabMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  TabState& s = State(w);
  // wParam is unsigned, so an index of -1 becomes a huge number and fails this test too. It means
  // something only for messages whose wParam is a tab index.
  const bool valid = wParam < s.items.size();
  switch (message) {
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(s.items.size());
    case TCM_GETITEMA:
      if (!valid || !lParam) return FALSE;
      ReadItem(s.items[wParam], reinterpret_cast<TCITEMA*>(lParam));
      return TRUE;
    case TCM_SETITEMA:
      if (!valid || !lParam) return FALSE;
      WriteItem(*reinterpret_cast<const TCITEMA*>(lParam), &s.items[wParam]);
      RedrawControl(w);
      return TRUE;
    case TCM_INSERTITEMA: {
      if (!lParam) return -1;
      // An index past the end appends the tab; the index really used is returned.
      const size_t at = std::min(static_cast<size_t>(wParam), s.items.size());
      TabItem item;
      WriteItem(*reinterpret_cast<const TCITEMA*>(lParam), &item);
      s.items.insert(s.items.begin() + static_cast<ptrdiff_t>(at), item);
      // With no tab chosen, tab 0 becomes the chosen one, even if the new tab went in elsewhere.
      // Otherwise the same tab stays chosen: with selection 1, inserting at 1 moves it to 2.
      if (s.selection < 0)
        s.selection = 0;
      else if (static_cast<int>(at) <= s.selection)
        ++s.selection;
      RedrawControl(w);
      return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM:
      if (!valid) return FALSE;
      s.items.erase(s.items.begin() + static_cast<ptrdiff_t>(wParam));
      // Deleting the chosen tab leaves none chosen, and the parent is not notified. Deleting one
      // before it moves the index down by one.
      if (s.selection == static_cast<int>(wParam))
        s.selection = -1;
      else if (s.selection > static_cast<int>(wParam))
        --s.selection;
      RedrawControl(w);
      return TRUE;
    case TCM_DELETEALLITEMS:
      s.items.clear();
      s.selection = -1;
      RedrawControl(w);
      return TRUE;
    case TCM_GETITEMRECT: {
      if (!valid || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = TabRects(w)[wParam];
      return TRUE;
    }
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
      return s.selection;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      // Set by the program: no notifications.
      const int old = s.selection;
      // An index out of range keeps the current selection. The answer -1 can also mean that no tab
      // was chosen before.
      if (!valid) return -1;
      s.selection = static_cast<int>(wParam);
      RedrawControl(w);
      return old;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      return info ? HitTab(w, info->pt) : -1;
    }
    // Only TCM_ADJUSTRECT gets here, because TabControlProc passes on just the messages it lists.
    // A message added to that list needs its own case above.
    default:  // TCM_ADJUSTRECT
      if (lParam) AdjustRect(w, wParam != 0, reinterpret_cast<RECT*>(lParam));
      return 0;
  }
}

}  // namespace

LRESULT CALLBACK TabControlProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  // Runs first and is handed Paint; a message it answers never reaches the switch below.
  if (AnswerDrawnControlBasics<TabState>(w, message, wParam, lParam, Paint, &answer)) return answer;
  switch (message) {
    case WM_CREATE:
      State(w);
      return 0;
    case WM_SETFONT:
      State(w).font = reinterpret_cast<HFONT>(wParam);
      if (lParam) RedrawControl(w);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(State(w).font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      State(w).focused = message == WM_SETFOCUS;
      RedrawControl(w);
      return 0;
    case WM_ENABLE:
      RedrawControl(w);
      return 0;
    // Without this answer a dialog would use the arrow keys to move between its controls, and
    // WM_KEYDOWN below would not see them.
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      const int hit = HitTab(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (hit < 0) return 0;
      // Focus is taken before the choice, so a parent that moves the focus into the new page
      // during the notification keeps it there. It is also taken when the clicked tab is already
      // chosen or the parent refuses.
      if (!(GetWindowLongA(w, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(w);
      Choose(w, hit);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) Choose(w, State(w).selection - 1);
      if (wParam == VK_RIGHT) Choose(w, State(w).selection + 1);
      return 0;
    case TCM_GETITEMCOUNT:
    case TCM_GETITEMA:
    case TCM_SETITEMA:
    case TCM_INSERTITEMA:
    case TCM_DELETEITEM:
    case TCM_DELETEALLITEMS:
    case TCM_GETITEMRECT:
    case TCM_GETCURSEL:
    case TCM_SETCURSEL:
    case TCM_HITTEST:
    case TCM_ADJUSTRECT:
    case TCM_GETCURFOCUS:
    case TCM_SETCURFOCUS:
      return OnTabMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
