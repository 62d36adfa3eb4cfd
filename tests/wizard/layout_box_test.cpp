#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "ui/classlib/wnd.h"
#include "wizard/layout_box.h"

namespace {

HWND Child(HWND parent, int x, int y, int w, int h) {
  return CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

RECT PlaceOf(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(LayoutRow, SharesItsWidthAmongStretchableChildren) {
  CLayoutRow row;
  auto* fixed = new CLayoutItem(50, 10, true, false);
  auto* wide = new CLayoutItem(100, 10, false, false);
  auto* narrow = new CLayoutItem(50, 20, false, false);
  for (CLayoutItem* item : {fixed, wide, narrow}) {
    item->SetAutoDelete(true);
    row.AddChild(item);
  }
  EXPECT_EQ(row.GetPreferredWidth(), 200);
  EXPECT_EQ(row.GetPreferredHeight(), 20);
  EXPECT_FALSE(row.IsFixedWidth());
  row.SetRect(0, 0, 300, 30);
  EXPECT_EQ(fixed->GetRect().right - fixed->GetRect().left, 50);
  EXPECT_EQ(wide->GetRect().right - wide->GetRect().left, 166);
  EXPECT_EQ(narrow->GetRect().right - narrow->GetRect().left, 84);
  EXPECT_EQ(narrow->GetRect().right, 300);

  // Narrower than the fixed children: fixed keep their width, the others get nothing.
  row.SetRect(0, 0, 40, 30);
  EXPECT_EQ(fixed->GetRect().right - fixed->GetRect().left, 50);
  EXPECT_EQ(wide->GetRect().right - wide->GetRect().left, 0);
  EXPECT_EQ(narrow->GetRect().right - narrow->GetRect().left, 0);
  // A negative preferred size counts as none.
  narrow->SetPreferredSize(-5, 20, 0);
  EXPECT_EQ(narrow->GetPreferredWidth(), 0);
  EXPECT_EQ(row.GetPreferredWidth(), 150);
}

TEST(LayoutRow, MovesWindowsAndKeepsSharesWhenOnlyMoved) {
  HWND host = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  CWnd hostWnd;
  hostWnd.Attach(host);
  HWND left = Child(host, 0, 0, 40, 20), right = Child(host, 0, 0, 10, 20);
  // A box of two buttons, and a panel with a control of its own inside.
  HWND one = Child(host, 200, 100, 30, 20), two = Child(host, 240, 100, 30, 20);
  HWND panel = Child(host, 210, 130, 60, 40);
  HWND inner = Child(panel, 5, 5, 10, 10);

  CLayoutColumn* root = new CLayoutColumn;
  root->SetAutoDelete(true);
  CLayoutRow* row = new CLayoutRow;
  row->SetAutoDelete(true);
  auto* leftItem = new CLayoutWnd;
  leftItem->SetAutoDelete(true);
  leftItem->SetWindow(left);
  leftItem->SetMargins(2, 3, 2, 3);
  auto* rightItem = new CLayoutWnd;
  rightItem->SetAutoDelete(true);
  rightItem->SetWindow(right);
  rightItem->SetFixed(false, true);
  auto* box = new CLayoutBox;
  box->SetAutoDelete(true);
  box->SetDesignRect(200, 100, 280, 180);
  box->SetAnchors(CLayoutBox::kAnchorFar, 0);
  row->AddChild(leftItem);
  row->AddChild(rightItem);
  root->AddChild(row);
  root->AddChild(box);
  root->SetHost(&hostWnd);
  EXPECT_EQ(box->GetWindowCount(), 3);  // the inner control is its panel's
  EXPECT_EQ(leftItem->GetPreferredWidth(), 44);

  root->SetRect(0, 0, 300, 200);
  EXPECT_EQ(PlaceOf(left).left, 2);
  EXPECT_EQ(PlaceOf(left).top, 3);
  EXPECT_EQ(PlaceOf(left).right - PlaceOf(left).left, 40);
  EXPECT_EQ(PlaceOf(right).left, 44);
  EXPECT_EQ(PlaceOf(right).right, 300);  // the stretchable one takes the rest
  // Right-aligned box: its design rectangle 80 wide ends at 300.
  EXPECT_EQ(PlaceOf(one).left, 220);
  EXPECT_EQ(PlaceOf(two).left, 260);
  EXPECT_EQ(PlaceOf(panel).left, 230);
  EXPECT_EQ(PlaceOf(inner).left, 5);

  // Moved, not resized: everything shifts by the same amount.
  root->SetRect(10, 5, 310, 205);
  EXPECT_EQ(PlaceOf(left).left, 12);
  EXPECT_EQ(PlaceOf(right).right, 310);
  EXPECT_EQ(PlaceOf(one).left, 230);
  root->Detach();  // deletes the tree
  hostWnd.Detach();
  DestroyWindow(host);
}

}  // namespace
