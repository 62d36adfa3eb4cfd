/*
 * Drives a duration field on real Win32 windows: an edit box, a drop-down button and a parent
 * host. A hook takes the place of the user in the popup menu: it copies the item texts and returns
 * the command to be chosen. Each simulated button click passes through the binder root to the
 * field, which opens the menu, applies the answer and reports a change back to the root. The field
 * must be bound, given its range and appended before the root attaches to the host window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "shell/framework/duration_field.h"

namespace {

constexpr int kEditId = 20, kButtonId = 21;

class Root : public ClDlgBinderRoot {
 public:
  void OnChanged(UINT id, BOOL) override { changes.push_back(static_cast<int>(id)); }
  std::vector<int> changes;
};

TEST(DurationField, PresetMenuWithinTheRangeSetsTheTime) {
  // The program's resources are this executable's, as in the program.
  if (!ClModule::GetInstance()) ClModule::SetInstance(GetModuleHandleA(nullptr));
  HWND host =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, host,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEditId)), nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE, 90, 10, 20, 20, host,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(kButtonId)), nullptr, nullptr);
  Root root;
  CDurationField field;
  field.Bind(&root, kEditId, 0);
  field.Init(ClTime(ClTime::kTicksPerSecond / 100), ClTime(ClTime::kTicksPerSecond),
             ClTime(60 * ClTime::kTicksPerSecond));
  field.AttachButton(kButtonId);
  root.Append(&field);
  ASSERT_TRUE(root.AttachAndLoad(host, 0));
  EXPECT_NE(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0), 0);  // the drop-down icon

  std::vector<std::string> offered;
  UINT answer = 0;
  // Both locals are captured by reference, so setting answer before a click decides the choice.
  // The hook has to be removed before they go out of scope.
  VrSetPopupMenuHook([&](HMENU menu) {
    offered.clear();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[16] = {};
      GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
      offered.push_back(text);
    }
    return answer;
  });
  answer = 0;  // Escape: nothing changes, nothing is reported
  root.OnMessage(host, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  // The range from 1 to 60 seconds includes both its ends.
  const std::vector<std::string> expected = {"1 sec", "2 sec", "5 sec", "10 sec", "15 sec", "30 sec", "1 min"};
  EXPECT_EQ(offered, expected);
  EXPECT_TRUE(root.changes.empty());
  answer = 1805;  // "10 sec"
  root.OnMessage(host, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(field.GetValue().GetTicks(), 10 * ClTime::kTicksPerSecond);
  // The change is reported under the edit's id, not the button's.
  EXPECT_EQ(root.changes, std::vector<int>{kEditId});
  answer = 1801;  // 0.5 sec, below the range: held to its minimum
  root.OnMessage(host, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(field.GetValue().GetTicks(), ClTime::kTicksPerSecond);
  VrSetPopupMenuHook(nullptr);
  field.Enable(FALSE);
  EXPECT_FALSE(IsWindowEnabled(button));
  DestroyWindow(host);
}

}  // namespace
