// Combo boxes of the three kinds: their text, the edit field of a drop-down
// and a simple one, the list a simple one always shows, and the list's top row.
#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

#include "win_test_util.h"

namespace {

std::vector<WORD> g_codes;  // notifications of the combo boxes, in order

LRESULT CALLBACK ComboPanelProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && lParam) {
    g_codes.push_back(HIWORD(wParam));
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

class ComboBox : public ::testing::Test {
 protected:
  void SetUp() override {
    g_codes.clear();
    wintest::RegisterTestClass("VrComboPanel", ComboPanelProc, GetSysColorBrush(COLOR_BTNFACE));
    m_panel = CreateWindowExA(0, "VrComboPanel", "Combos", WS_POPUP | WS_VISIBLE, 0, 0, 320, 260, nullptr, nullptr,
                              nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(m_panel); }

  HWND Make(DWORD kind, int height = 150, int items = 3) {
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, 10, 10, 200, height,
                                 m_panel, reinterpret_cast<HMENU>(static_cast<uintptr_t>(7)), nullptr, nullptr);
    SendMessageA(combo, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    const char* const names[] = {"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < items; ++i) {
      const std::string text = i < 3 ? names[i] : "Item " + std::to_string(i);
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return combo;
  }

  static std::string TextOf(HWND window) {
    char text[64] = "?";
    const int length = GetWindowTextA(window, text, sizeof text);
    EXPECT_EQ(length, GetWindowTextLengthA(window));
    return std::string(text, static_cast<size_t>(length));
  }

  // The combo box's child of a class, or null.
  static HWND ChildOfClass(HWND combo, const char* className) {
    for (HWND c = GetWindow(combo, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char name[32] = "";
      GetClassNameA(c, name, sizeof name);
      if (strcasecmp(name, className) == 0) return c;
    }
    return nullptr;
  }

  HWND m_panel = nullptr;
};

struct TextCase {
  DWORD kind;
  const char* name;
  const char* afterExactSet;  // the text after setting "gamma"
  LRESULT unknownSetResult;   // setting a text no item has
  const char* afterUnknownSet;
  LRESULT selectionAfterUnknown;
};

// The text is the selected item's (drop-down list) or the edit field's; set,
// it selects the item of that text, or (with an edit field) is kept as typed.
TEST_F(ComboBox, TextIsTheSelectedItemsOrTheEditFields) {
  const TextCase cases[] = {
      {CBS_DROPDOWNLIST, "drop-down list", "Gamma", CB_ERR, "Gamma", 2},
      {CBS_DROPDOWN, "drop-down", "gamma", TRUE, "Delta", CB_ERR},
      {CBS_SIMPLE, "simple", "gamma", TRUE, "Delta", CB_ERR},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND combo = Make(c.kind);
    EXPECT_EQ(TextOf(combo), "");
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(TextOf(combo), "Beta");
    char small[3] = "??";
    EXPECT_EQ(SendMessageA(combo, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 2);
    EXPECT_STREQ(small, "Be");
    EXPECT_TRUE(SetWindowTextA(combo, "gamma"));
    EXPECT_EQ(TextOf(combo), c.afterExactSet);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Delta")), c.unknownSetResult);
    EXPECT_EQ(TextOf(combo), c.afterUnknownSet);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selectionAfterUnknown);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(TextOf(combo), "");
    DestroyWindow(combo);
  }
}

// A simple combo box shows its list under the field all the time; typing
// moves the list's selection to the first item that begins with the text,
// and a click on an item puts it into the field.
TEST_F(ComboBox, SimpleComboBoxFollowsTypingAndTakesClickedItems) {
  HWND combo = Make(CBS_SIMPLE | CBS_SORT | WS_VSCROLL);
  HWND edit = ChildOfClass(combo, "Edit");
  HWND list = ChildOfClass(combo, "ListBox");
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(GetDlgCtrlID(edit), 1001);
  RECT field, items;
  GetWindowRect(edit, &field);
  GetWindowRect(list, &items);
  EXPECT_GE(items.top, field.bottom);
  EXPECT_GT(items.bottom - items.top, 3 * SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // The list has the one scroll bar; the box itself none, as it was made
  // with WS_VSCROLL: the list reaches the box's right edge.
  RECT box, client;
  GetWindowRect(combo, &box);
  GetClientRect(combo, &client);
  EXPECT_FALSE(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(client.right, box.right - box.left);
  EXPECT_EQ(items.right, box.right);
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0) && SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));

  SetFocus(combo);
  EXPECT_EQ(GetFocus(), edit);
  VrTypeText("be");
  EXPECT_TRUE(wintest::PumpUntil([&] { return TextOf(combo) == "be"; }));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  const std::vector<WORD> typed{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE};
  EXPECT_EQ(g_codes, typed);
  VrTypeText("x");
  EXPECT_TRUE(wintest::PumpUntil([&] { return TextOf(combo) == "bex"; }));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);

  g_codes.clear();
  const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  VrPostClick(list, 5, 2 * height + height / 2);
  EXPECT_TRUE(wintest::PumpUntil([&] { return TextOf(combo) == "Gamma"; }));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  ASSERT_FALSE(g_codes.empty());
  EXPECT_EQ(g_codes.front(), CBN_SELCHANGE);
}

// A drop-down's arrow keys step through the items and show each in the field.
TEST_F(ComboBox, DropDownArrowKeysShowTheItemInTheField) {
  HWND combo = Make(CBS_DROPDOWN);
  SetFocus(combo);
  VrPostKey(VK_DOWN);
  EXPECT_TRUE(wintest::PumpUntil([&] { return TextOf(combo) == "Alpha"; }));
  VrPostKey(VK_DOWN);
  EXPECT_TRUE(wintest::PumpUntil([&] { return TextOf(combo) == "Beta"; }));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
}

// CB_SETTOPINDEX scrolls the list so that the item is its top row, as far
// as the list can scroll; an index past the items is refused.
TEST_F(ComboBox, SetTopIndexScrollsTheListWithinItsItems) {
  struct Case {
    DWORD kind;
    const char* name;
  };
  for (const Case& c : {Case{CBS_SIMPLE, "simple"}, Case{CBS_DROPDOWNLIST, "drop-down list"}}) {
    SCOPED_TRACE(c.name);
    constexpr int kItems = 20;
    HWND combo = Make(c.kind, 120, kItems);
    if (c.kind != CBS_SIMPLE) SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageA(combo, CB_SETTOPINDEX, 5, 0), CB_OKAY);
    EXPECT_EQ(SendMessageA(combo, CB_GETTOPINDEX, 0, 0), 5);
    EXPECT_EQ(SendMessageA(combo, CB_SETTOPINDEX, kItems, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETTOPINDEX, 0, 0), 5);
    // The last item can be the top row only as far as the list's rows allow.
    EXPECT_EQ(SendMessageA(combo, CB_SETTOPINDEX, kItems - 1, 0), CB_OKAY);
    const LRESULT top = SendMessageA(combo, CB_GETTOPINDEX, 0, 0);
    EXPECT_GT(top, 5);
    EXPECT_LT(top, kItems - 1);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(combo);
  }
}

}  // namespace
