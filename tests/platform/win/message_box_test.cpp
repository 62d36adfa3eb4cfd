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

// A box raised while the user works in its owner keeps the keyboard and
// the mouse, whatever the owner's controls do meanwhile: a press queued for
// a button before the box came (a button takes the focus and the mouse as it
// is pressed), a button held down when it comes, a control of the owner
// asking for the focus, the owner asked to be active. Enter answers the
// default button, Escape Cancel, a click the button clicked.
TEST_F(MessageBoxTest, ABoxRaisedWhileItsOwnerIsClickedTakesTheKeys) {
  HWND owner =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, owner,
                                nullptr, nullptr, nullptr);
  enum class Intrusion { QueuedPress, HeldPress, Focus, Activation };
  enum class Answer { Enter, Escape, ClickOk };
  const struct {
    Intrusion intrusion;
    Answer answer;
    int expected;
  } cases[] = {{Intrusion::QueuedPress, Answer::Enter, IDOK}, {Intrusion::QueuedPress, Answer::Escape, IDCANCEL},
               {Intrusion::HeldPress, Answer::ClickOk, IDOK}, {Intrusion::HeldPress, Answer::Escape, IDCANCEL},
               {Intrusion::Focus, Answer::Escape, IDCANCEL},  {Intrusion::Activation, Answer::Enter, IDOK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.intrusion) * 10 + static_cast<int>(c.answer));
    SetFocus(owner);
    VrPumpMessages();
    if (c.intrusion == Intrusion::QueuedPress || c.intrusion == Intrusion::HeldPress) {
      VrPostMouse(button, VrMouse::Press, 20, 10, VK_LBUTTON);
      if (c.intrusion == Intrusion::QueuedPress) {
        // The press waits in the queue: the box comes before it is handled.
        MSG queued;
        ASSERT_TRUE(wintest::PumpUntil(
            [&] { return PeekMessageA(&queued, button, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) != FALSE; }));
      } else {
        ASSERT_TRUE(wintest::PumpUntil([&] { return GetCapture() == button; }));
      }
    }
    HWND active = nullptr, focusRoot = nullptr, toolkit = nullptr;
    // Shared with a late closing that may come after the case.
    auto stuck = std::make_shared<bool>(false);
    VrSetModalLoopHook([&](HWND box) {
      if (c.intrusion == Intrusion::Focus) SetFocus(button);
      if (c.intrusion == Intrusion::Activation) SetActiveWindow(owner);
      VrPumpMessages();
      active = GetActiveWindow();
      focusRoot = GetAncestor(GetFocus(), GA_ROOT);
      toolkit = VrToolkitActiveWindow();
      if (c.answer == Answer::Enter) VrPostKey(VK_RETURN, "\r");
      if (c.answer == Answer::Escape) VrPostKey(VK_ESCAPE, "\x1b");
      if (c.answer == Answer::ClickOk) VrPostClick(GetDlgItem(box, IDOK), 5, 5);
      gui::AfterDelay(static_cast<UINT>(vrtest::kPatience.count()), [stuck, box] {
        if (!IsWindow(box)) return;
        *stuck = true;
        EndDialog(box, IDABORT);
      });
      EXPECT_EQ(active, box);
      EXPECT_EQ(focusRoot, box);
      EXPECT_EQ(toolkit, box);
    });
    EXPECT_EQ(MessageBoxA(owner, "Raised while the owner is clicked.", "Box", MB_OKCANCEL), c.expected);
    EXPECT_FALSE(*stuck);
    EXPECT_TRUE(IsWindowEnabled(owner));
    VrPostMouse(button, VrMouse::Release, 20, 10, VK_LBUTTON);
    VrPumpMessages();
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
