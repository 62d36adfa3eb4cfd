// "ListBox": a single-selection list of texts with item data, sorted on
// request, scrolled by its bar, the wheel and the arrow keys. A drop-down
// combo box shows its items in one of these.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/common_controls.h"
#include "platform/win/control_state.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/list_control.h"
#include "platform/win/message_loop.h"
#include "platform/win/scroll.h"

namespace vrwin {
namespace {

constexpr int kTextIndent = 2;
constexpr int kLinePadding = 2;
constexpr int kWheelDelta = 120;
constexpr int kWheelLines = 3;

struct ListItem {
  std::string text;
  LPARAM data = 0;
};

struct ListState : ControlState {
  std::vector<ListItem> items;
  // LB_ERR is -1 and means that nothing is selected; otherwise this is a valid index that
  // insertions and deletions keep on the same item.
  int selection = LB_ERR;
  int top = 0;
  // Zero means not measured yet. ItemHeight fills it from the font on first use, and a change of
  // font sets it back to zero.
  int itemHeight = 0;
  HWND combo = nullptr;  // the combo box this list drops down for
};

ListState& State(HWND w) { return StateOf<ListState>(w); }

int ItemHeight(HWND w) {
  ListState& s = State(w);
  if (s.itemHeight <= 0) s.itemHeight = FontLineHeight(ControlFont(s)) + kLinePadding;
  return s.itemHeight;
}

int VisibleRows(HWND w) {
  RECT client;
  GetClientRect(w, &client);
  // Counts only rows that fit completely: 100 pixels at 18 per row are 5. It is at least 1, so
  // paging still moves in a very low list.
  return std::max(1, (client.bottom - client.top) / ItemHeight(w));
}

void UpdateScrollBar(HWND w) {
  if (!(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL)) return;
  ListState& s = State(w);
  // The range counts items and the page counts rows, so the bar's position is an item index. With
  // 20 items and 5 rows the range is 0 to 19 and the furthest position 15, the same limit SetTop
  // applies.
  SCROLLINFO si{sizeof si,
                SIF_RANGE | SIF_PAGE | SIF_POS,
                0,
                static_cast<int>(s.items.size()) - 1,
                static_cast<UINT>(VisibleRows(w)),
                s.top,
                0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
}

void SetTop(HWND w, int top) {
  ListState& s = State(w);
  // The last top index that still fills the window: 20 items with 5 rows stop at 15, and a list
  // that fits completely stays at 0. An unchanged top returns early, without touching the bar or
  // redrawing.
  const int last = std::max(0, static_cast<int>(s.items.size()) - VisibleRows(w));
  top = std::clamp(top, 0, last);
  if (top == s.top) return;
  s.top = top;
  UpdateScrollBar(w);
  RedrawControl(w);
}

void EnsureVisible(HWND w, int index) {
  ListState& s = State(w);
  if (index < 0) return;
  if (index < s.top)
    SetTop(w, index);
  else if (index >= s.top + VisibleRows(w))
    SetTop(w, index - VisibleRows(w) + 1);
}

void Changed(HWND w) {
  UpdateScrollBar(w);
  RedrawControl(w);
}

void Notify(HWND w, UINT code) {
  ListState& s = State(w);
  // A combo box is told regardless of the list's style; a parent is told only if the list has
  // LBS_NOTIFY.
  if (s.combo) {
    SendMessageA(s.combo, kListPickedMessage, code, 0);
    return;
  }
  if (GetWindowLongA(w, GWL_STYLE) & LBS_NOTIFY) NotifyParent(w, code);
}

void Select(HWND w, int index, bool notify) {
  ListState& s = State(w);
  // Clamping lets the keys pass any step: Page Down by 5 from item 18 of 20 asks for 23 and gets
  // 19, and Down with no selection asks for 0.
  index = std::clamp(index, 0, static_cast<int>(s.items.size()) - 1);
  if (s.items.empty()) return;
  const bool changed = index != s.selection;
  s.selection = index;
  EnsureVisible(w, index);
  RedrawControl(w);
  // Comes last, so a receiver that asks for the selection while handling the message already gets
  // the new one. Selecting the current item again reports nothing.
  if (notify && changed) Notify(w, LBN_SELCHANGE);
}

void Paint(HWND w, HDC dc) {
  ListState& s = State(w);
  RECT client;
  GetClientRect(w, &client);
  HBRUSH background = ParentColors(w, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(s));
  // Keeps the highlight bar visible behind the letters, which would otherwise be drawn on boxes of
  // the background colour.
  SetBkMode(dc, TRANSPARENT);
  const int height = ItemHeight(w);
  const bool enabled = IsWindowEnabled(w);
  for (int i = s.top; i < static_cast<int>(s.items.size()); ++i) {
    RECT row{client.left, client.top + (i - s.top) * height, client.right, 0};
    row.bottom = row.top + height;
    // Tests the row's top edge, so a last row that fits only partly is still drawn.
    if (row.top >= client.bottom) break;
    const bool selected = i == s.selection;
    if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = row;
    text.left += kTextIndent;
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
    DrawTextA(dc, s.items[static_cast<size_t>(i)].text.c_str(), -1, &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // The old font goes back in, so the control's font is not left selected in a context that the
  // caller owns.
  SelectObject(dc, oldFont);
}

// Finds a text starting with `prefix` (or equal to it), searching after
// `start` and wrapping around; case is ignored.
int Find(HWND w, int start, const char* text, bool exact) {
  ListState& s = State(w);
  const int count = static_cast<int>(s.items.size());
  if (!text || count == 0) return LB_ERR;
  const size_t length = strlen(text);
  for (int n = 1; n <= count; ++n) {
    // The item at `start` is tried last: with 4 items and start 2 the order is 3, 0, 1, 2. A
    // negative start begins at item 0.
    const int i = ((start < 0 ? -1 : start) + n) % count;
    const std::string& item = s.items[static_cast<size_t>(i)].text;
    if (exact ? strcasecmp(item.c_str(), text) == 0 : strncasecmp(item.c_str(), text, length) == 0) return i;
  }
  return LB_ERR;
}

LRESULT Insert(HWND w, int index, const char* text) {
  ListState& s = State(w);
  const std::string value = text ? text : "";
  if (index == -2) {  // LB_ADDSTRING: at the end, or in order when sorted
    index = static_cast<int>(s.items.size());
    if (GetWindowLongA(w, GWL_STYLE) & LBS_SORT) {
      // Goes behind texts that compare equal, so they keep the order they were added in: "b" into
      // a, B, c lands at 2. The search needs a list that is already in this order, and
      // LB_INSERTSTRING places its text without regard to it.
      const auto at = std::upper_bound(
          s.items.begin(), s.items.end(), value,
          [](const std::string& v, const ListItem& i) { return strcasecmp(v.c_str(), i.text.c_str()) < 0; });
      index = static_cast<int>(at - s.items.begin());
    }
  } else if (index < 0 || index > static_cast<int>(s.items.size())) {
    index = static_cast<int>(s.items.size());
  }
  s.items.insert(s.items.begin() + index, ListItem{value, 0});
  // An item put at or before the selected one pushes it down, so the index follows. No selection
  // (-1) is below every index and stays.
  if (s.selection >= index) ++s.selection;
  Changed(w);
  return index;
}

LRESULT Delete(HWND w, int index) {
  ListState& s = State(w);
  if (index < 0 || index >= static_cast<int>(s.items.size())) return LB_ERR;
  s.items.erase(s.items.begin() + index);
  // Deleting the selected item leaves nothing selected, and no notification goes out. Deleting an
  // earlier one moves the index along: selection 3 becomes 2 when item 1 goes.
  if (s.selection == index)
    s.selection = LB_ERR;
  else if (s.selection > index)
    --s.selection;
  s.top = std::min(s.top, std::max(0, static_cast<int>(s.items.size()) - 1));
  Changed(w);
  return static_cast<LRESULT>(s.items.size());
}

// WPARAM is unsigned, so an index of -1 arrives as a huge number and fails this one comparison.
bool ValidIndex(HWND w, WPARAM index) { return index < State(w).items.size(); }

LRESULT OnListMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState& s = State(w);
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (message) {
    case LB_ADDSTRING:
      return Insert(w, -2, text);
    case LB_INSERTSTRING:
      return Insert(w, static_cast<int>(wParam), text);
    case LB_DELETESTRING:
      return Delete(w, static_cast<int>(wParam));
    case LB_RESETCONTENT:
      s.items.clear();
      s.selection = LB_ERR;
      s.top = 0;
      Changed(w);
      return 0;
    case LB_SETCURSEL:
      // An index of -1 is the way to clear the selection, and the answer is LB_ERR even then.
      if (!ValidIndex(w, wParam)) {
        s.selection = LB_ERR;
        RedrawControl(w);
        return LB_ERR;
      }
      Select(w, static_cast<int>(wParam), false);
      return s.selection;
    case LB_GETCURSEL:
      return s.selection;
    case LB_GETTEXT:
      if (!ValidIndex(w, wParam) || !lParam) return LB_ERR;
      // The caller's buffer must hold the text and its closing zero, which is one more than
      // LB_GETTEXTLEN answers.
      strcpy(reinterpret_cast<char*>(lParam), s.items[wParam].text.c_str());
      return static_cast<LRESULT>(s.items[wParam].text.size());
    case LB_GETTEXTLEN:
      return ValidIndex(w, wParam) ? static_cast<LRESULT>(s.items[wParam].text.size()) : LB_ERR;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(s.items.size());
    case LB_GETTOPINDEX:
      return s.top;
    case LB_SETTOPINDEX:
      if (!ValidIndex(w, wParam)) return LB_ERR;
      // SetTop may stop earlier than asked: item 18 of 20 with 5 rows gives a top of 15, and the
      // answer is still LB_OKAY.
      SetTop(w, static_cast<int>(wParam));
      return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(w, static_cast<int>(wParam), text, message == LB_FINDSTRINGEXACT);
    case LB_GETITEMDATA:
      return ValidIndex(w, wParam) ? s.items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!ValidIndex(w, wParam)) return LB_ERR;
      s.items[wParam].data = lParam;
      return LB_OKAY;
    case LB_GETITEMHEIGHT:
      return ItemHeight(w);
    default:  // LB_SETITEMHEIGHT
      // Zero is refused because a stored height of zero means "measure the font again".
      if (LOWORD(lParam) == 0) return LB_ERR;
      s.itemHeight = LOWORD(lParam);
      Changed(w);
      return LB_OKAY;
  }
}

LRESULT OnInput(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState& s = State(w);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A dropped-down list leaves the focus where it is.
      if (!s.combo) SetFocus(w);
      // A click at y = 40 with rows of 18 and top 3 is item 3 + 2 = 5. Clicks below the last item
      // are ignored.
      const int index = s.top + GET_Y_LPARAM(lParam) / ItemHeight(w);
      if (index >= static_cast<int>(s.items.size())) return 0;
      Select(w, index, true);
      if (message == WM_LBUTTONDBLCLK) Notify(w, LBN_DBLCLK);
      // Sent after any selection change and also when there was none, so the combo box hears of a
      // click on the item already selected.
      if (s.combo) SendMessageA(s.combo, kListPickedMessage, CBN_SELENDOK, 0);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // A notch away from the user is +120 and moves the top up 3 rows; -240 moves it down 6.
      SetTop(w, s.top - GET_WHEEL_DELTA_WPARAM(wParam) / kWheelDelta * kWheelLines);
      return 0;
    case WM_VSCROLL: {
      const int rows = VisibleRows(w);
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          SetTop(w, s.top - 1);
          break;
        case SB_LINEDOWN:
          SetTop(w, s.top + 1);
          break;
        case SB_PAGEUP:
          SetTop(w, s.top - rows);
          break;
        case SB_PAGEDOWN:
          SetTop(w, s.top + rows);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          // The thumb's position is an item index, because the range was set in items.
          SetTop(w, HIWORD(wParam));
          break;
        default:
          break;
      }
      return 0;
    }
    default: {  // WM_KEYDOWN
      const int last = static_cast<int>(s.items.size()) - 1;
      const int rows = VisibleRows(w);
      const int at = s.selection;
      switch (wParam) {
        case VK_UP:
          Select(w, at - 1, true);
          break;
        case VK_DOWN:
          Select(w, at + 1, true);
          break;
        case VK_PRIOR:
          Select(w, at - rows, true);
          break;
        case VK_NEXT:
          Select(w, at + rows, true);
          break;
        case VK_HOME:
          Select(w, 0, true);
          break;
        case VK_END:
          Select(w, last, true);
          break;
        default:
          break;
      }
      return 0;
    }
  }
}

}  // namespace

// From here on Notify reports to the combo box instead of the parent, and clicks no longer take
// the focus.
void AttachListToCombo(HWND list, HWND combo) { State(list).combo = combo; }

LRESULT CALLBACK ListBoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  if (AnswerDrawnControlBasics<ListState>(w, message, wParam, lParam, Paint, &answer)) return answer;
  switch (message) {
    case WM_CREATE:
      State(w);
      UpdateScrollBar(w);
      return 0;
    case WM_SETFONT:
      State(w).font = reinterpret_cast<HFONT>(wParam);
      // The row height came from the old font, so it is measured again on next use. This also
      // drops a height set with LB_SETITEMHEIGHT.
      State(w).itemHeight = 0;
      if (lParam) Changed(w);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(State(w).font);
    case WM_SIZE:
      // More rows may show now: the top row comes back as far as that needs.
      SetTop(w, State(w).top);
      // Needed even after SetTop, which returns early if the top stays the same although the
      // number of visible rows, the bar's page, has changed.
      UpdateScrollBar(w);
      return 0;
    case WM_ENABLE:
      RedrawControl(w);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
    case WM_KEYDOWN:
      // OnInput takes whatever it does not name for WM_KEYDOWN, so a message added to this group
      // needs its own case there.
      return OnInput(w, message, wParam, lParam);
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_SETCURSEL:
    case LB_GETCURSEL:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETCOUNT:
    case LB_GETTOPINDEX:
    case LB_SETTOPINDEX:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_GETITEMDATA:
    case LB_SETITEMDATA:
    case LB_GETITEMHEIGHT:
    case LB_SETITEMHEIGHT:
      // OnListMessage likewise takes whatever it does not name for LB_SETITEMHEIGHT, so this group
      // and its cases must be kept in step.
      return OnListMessage(w, message, wParam, lParam);
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

}  // namespace vrwin
