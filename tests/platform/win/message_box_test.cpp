#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "support/gui_harness.h"
#include "win_test_util.h"

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void TearDown() override { VrSetModalLoopHook(nullptr); }
};

TEST_F(MessageBoxTest, ButtonSetsDefaultsAndKeys) {
  struct Case {
    UINT flags;
    int key;
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {MB_OK, VK_RETURN, "\r", IDOK},
      {MB_OK, VK_ESCAPE, "\x1b", IDOK},
      {MB_OKCANCEL, VK_ESCAPE, "\x1b", IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, VK_RETURN, "\r", IDYES},
      {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, "\r", IDNO},
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION, 'N', "n", IDNO},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR, 'I', "i", IDIGNORE},
      {MB_RETRYCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2, VK_RETURN, "\r", IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    HWND box = nullptr;
    VrSetModalLoopHook([&](HWND dialog) {
      box = dialog;
      VrPostKey(c.key, c.text);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Something happened.", "Caption", c.flags | MB_TASKMODAL), c.expected);
    EXPECT_NE(box, nullptr);
  }
}

// A box raised over another (from a timer, a paint or a page's activation
// while the first one waits) gives the first one back the keys when it
// closes, though the owner of both waits disabled: Enter answers the
// first box's default button, Escape its Cancel.
TEST_F(MessageBoxTest, ABoxRaisedOverAnotherGivesItTheKeysBackWhenItCloses) {
  HWND owner =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr, nullptr, nullptr);
  const struct {
    int key;
    const char* text;
    int expected;
  } cases[] = {{VK_RETURN, "\r", IDOK}, {VK_ESCAPE, "\x1b", IDCANCEL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    int second = 0;
    // Shared with a late closing that may come after the case.
    auto stuck = std::make_shared<bool>(false);
    VrSetModalLoopHook([&](HWND first) {
      VrSetModalLoopHook([](HWND) {
        VrSetModalLoopHook(nullptr);
        VrPostKey(VK_RETURN, "\r");
      });
      gui::AfterDelay(1, [&, first] {
        second = MessageBoxA(owner, "Raised from a timer.", "Second", MB_OK);
        VrPostKey(c.key, c.text);
        gui::AfterDelay(static_cast<UINT>(vrtest::kPatience.count()), [stuck, first] {
          if (!IsWindow(first) || !IsWindowVisible(first)) return;
          *stuck = true;
          EndDialog(first, IDABORT);
        });
      });
    });
    EXPECT_EQ(MessageBoxA(owner, "Waiting.", "First", MB_OKCANCEL), c.expected);
    EXPECT_EQ(second, IDOK);
    EXPECT_FALSE(*stuck);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
  DestroyWindow(owner);
}

TEST_F(MessageBoxTest, YesNoBoxCannotBeClosedWithEscape) {
  int shown = 0;
  VrSetModalLoopHook([&](HWND box) {
    ++shown;
    char caption[32];
    GetWindowTextA(box, caption, sizeof caption);
    EXPECT_STREQ(caption, "Question");
    VrPostKey(VK_ESCAPE, "\x1b");
    PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    VrPostKey(VK_RETURN, "\r");
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Question", MB_YESNO), IDYES);
  EXPECT_EQ(shown, 1);
}

TEST_F(MessageBoxTest, LongTextWrapsAndTheOwnerWaits) {
  HWND owner =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr, nullptr, nullptr);
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word ";
  VrSetModalLoopHook([&](HWND box) {
    EXPECT_FALSE(IsWindowEnabled(owner));
    // The text wraps at two thirds of the screen: its field is no wider than
    // that plus the dialog units the measured width is rounded up to.
    HWND longest = nullptr;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) {
          if (GetWindowTextLengthA(child) > 100) *reinterpret_cast<HWND*>(found) = child;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&longest));
    ASSERT_NE(longest, nullptr);
    RECT r, rounding{0, 0, 2, 0};
    GetWindowRect(longest, &r);
    MapDialogRect(box, &rounding);
    EXPECT_LE(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) * 2 / 3 + rounding.right);
    EXPECT_GT(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) / 3);
    EXPECT_TRUE(VrSaveWindowPng(box, wintest::TempPath("message_box.png").c_str()));
    EndDialog(box, IDOK);
  });
  EXPECT_EQ(MessageBoxA(owner, text.c_str(), "Long", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

}  // namespace

namespace {

TEST_F(MessageBoxTest, ABoxRunsOnAWorkerThreadWithItsOwnLoop) {
  // This thread's focus stays where it is while the worker's box has its own.
  HWND main = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND field = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, main, nullptr, nullptr, nullptr);
  SetFocus(field);
  std::atomic<int> result{0};
  VrSetModalLoopHook([](HWND) { VrPostKey(VK_RETURN, "\r"); });
  std::thread worker([&] { result = MessageBoxA(nullptr, "From a worker", "Worker", MB_OKCANCEL | MB_ICONERROR); });
  // The toolkit's thread keeps running its loop meanwhile.
  EXPECT_TRUE(wintest::PumpUntil([&] { return result != 0; }));
  worker.join();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(GetFocus(), field);
  DestroyWindow(main);
}

}  // namespace

namespace {

TEST_F(MessageBoxTest, TaskModalBoxWithoutOwnerHoldsTheThreadsWindowsAndGivesBackOnlyWhatItTook) {
  HWND open = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND alreadyDisabled = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE | WS_DISABLED, 60, 0, 50, 50, nullptr,
                                         nullptr, nullptr, nullptr);
  bool openEnabledDuring = true;
  VrSetModalLoopHook([&](HWND box) {
    openEnabledDuring = IsWindowEnabled(open);
    EXPECT_TRUE(IsWindowEnabled(box));
    VrPostKey(VK_RETURN, "\r");
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Wait", "Task", MB_OK | MB_TASKMODAL), IDOK);
  EXPECT_FALSE(openEnabledDuring);
  EXPECT_TRUE(IsWindowEnabled(open));
  EXPECT_FALSE(IsWindowEnabled(alreadyDisabled));
  DestroyWindow(alreadyDisabled);
  DestroyWindow(open);
}

}  // namespace
