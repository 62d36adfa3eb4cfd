// Dialogs from templates built in memory, dialogs ended before they show,
// nested modal loops, and messages sent into a modal loop from a worker.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "win_test_util.h"

namespace {

// A 24-byte classic template without controls, font, menu, class or title,
// as a box that lays itself out at run time uses: WS_POPUP | WS_VISIBLE |
// WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND | DS_CENTER,
// 133 x 59 dialog units.
struct BareTemplate {
  WORD words[12] = {0x0A80, 0x90C8, 0, 0, 0, 0, 0, 133, 59, 0, 0, 0};
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words); }
};
static_assert(sizeof(BareTemplate) == 24);

struct Bare {
  LPARAM initParam = 0;
  std::vector<int> commands;
};

// Lays out two buttons at run time in dialog units, makes the second the
// default and gives it the focus (returning FALSE: the focus is set here).
INT_PTR CALLBACK BareProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* bare = reinterpret_cast<Bare*>(lParam);
      bare->initParam = lParam;
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      const int ids[2] = {IDYES, IDNO};
      for (int i = 0; i < 2; ++i) {
        RECT r{8 + i * 64, 37, 8 + i * 64 + 60, 51};
        MapDialogRect(dialog, &r);
        CreateWindowExA(0, "Button", i ? "&No" : "&Yes", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r.left,
                        r.top, r.right - r.left, r.bottom - r.top, dialog,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(ids[i])), nullptr, nullptr);
      }
      SendMessageA(dialog, DM_SETDEFID, IDNO, 0);
      SetFocus(GetDlgItem(dialog, IDNO));
      return FALSE;
    }
    case WM_COMMAND: {
      auto* bare = reinterpret_cast<Bare*>(GetWindowLongPtrA(dialog, DWLP_USER));
      bare->commands.push_back(LOWORD(wParam));
      if (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

class DialogMemoryTest : public ::testing::Test {
 protected:
  void TearDown() override { VrSetModalLoopHook(nullptr); }
};

TEST_F(DialogMemoryTest, BareTemplateRunsModallyInTheSystemFontAndEntersTheDefault) {
  const BareTemplate bareTemplate;
  Bare bare;
  bool hooked = false;
  VrSetModalLoopHook([&](HWND dialog) {
    hooked = true;
    EXPECT_TRUE(IsWindowVisible(dialog));
    // Without DS_SETFONT the units are those of the system font.
    const LONG units = GetDialogBaseUnits();
    RECT unit{0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    EXPECT_EQ(unit.right, LOWORD(units));
    EXPECT_EQ(unit.bottom, HIWORD(units));
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, MulDiv(133, LOWORD(units), 4));
    EXPECT_EQ(client.bottom, MulDiv(59, HIWORD(units), 8));
    RECT window;
    GetWindowRect(dialog, &window);
    EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDNO));
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDNO, DC_HASDEFID));
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDNO), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    VrPostKey(VK_RETURN, "\r");
  });
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bareTemplate.get(), nullptr, BareProc, reinterpret_cast<LPARAM>(&bare)),
            IDNO);
  EXPECT_TRUE(hooked);
  EXPECT_EQ(bare.initParam, reinterpret_cast<LPARAM>(&bare));
  EXPECT_EQ(bare.commands, std::vector<int>{IDNO});
}

INT_PTR CALLBACK EndAtOnceProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    EndDialog(dialog, lParam);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogMemoryTest, DialogEndedWhileItStartsReturnsItsResultWithoutShowing) {
  const BareTemplate bareTemplate;
  bool hooked = false;
  VrSetModalLoopHook([&](HWND) { hooked = true; });
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bareTemplate.get(), nullptr, EndAtOnceProc, 17), 17);
  EXPECT_FALSE(hooked);
}

// The outer dialog opens an inner one from a message handler, as a command
// handler does; each loop ends only its own dialog.
struct Nesting {
  HWND outer = nullptr;
  INT_PTR innerResult = 0;
  bool outerEnabledDuringInner = true;
  bool outerEnabledAfterInner = false;
};
Nesting g_nesting;
constexpr UINT kOpenInner = WM_USER + 30;

INT_PTR CALLBACK OuterProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == kOpenInner) {
    const BareTemplate inner;
    Bare bare;
    g_nesting.innerResult =
        DialogBoxIndirectParamA(nullptr, inner.get(), dialog, BareProc, reinterpret_cast<LPARAM>(&bare));
    g_nesting.outerEnabledAfterInner = IsWindowEnabled(dialog);
    EndDialog(dialog, 9);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(DialogMemoryTest, NestedModalLoopsEndOneDialogEach) {
  g_nesting = Nesting();
  VrSetModalLoopHook([](HWND dialog) {
    if (!g_nesting.outer) {
      g_nesting.outer = dialog;
      PostMessageA(dialog, kOpenInner, 0, 0);
      return;
    }
    g_nesting.outerEnabledDuringInner = IsWindowEnabled(g_nesting.outer);
    EXPECT_EQ(GetParent(dialog), g_nesting.outer);
    EndDialog(dialog, IDYES);
  });
  const BareTemplate outer;
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, outer.get(), nullptr, OuterProc, 0), 9);
  EXPECT_EQ(g_nesting.innerResult, IDYES);
  EXPECT_FALSE(g_nesting.outerEnabledDuringInner);
  EXPECT_TRUE(g_nesting.outerEnabledAfterInner);
  EXPECT_FALSE(IsWindow(g_nesting.outer));
}

// A worker's message reaches the dialog through its modal loop.
std::atomic<std::thread::id> g_answeredOn;
INT_PTR CALLBACK AnsweringProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_USER + 40) {
    g_answeredOn = std::this_thread::get_id();
    EndDialog(dialog, IDOK);
    // Set last: messages handled meanwhile (EndDialog hides the dialog) reset it.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, static_cast<LONG_PTR>(wParam) + 1);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(DialogMemoryTest, MessageSentFromAWorkerIsAnsweredInsideTheModalLoop) {
  std::thread worker;
  std::atomic<LRESULT> answer{0};
  VrSetModalLoopHook([&](HWND dialog) {
    worker = std::thread([&answer, dialog] { answer = SendMessageA(dialog, WM_USER + 40, 122, 0); });
  });
  const BareTemplate bareTemplate;
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bareTemplate.get(), nullptr, AnsweringProc, 0), IDOK);
  ASSERT_TRUE(worker.joinable());
  worker.join();
  EXPECT_EQ(answer.load(), 123);
  EXPECT_EQ(g_answeredOn.load(), std::this_thread::get_id());
}

}  // namespace

namespace {

// A modal dialog's procedure that records what it finds when it starts and
// throws where the test asks.
enum class ThrowAt { Nowhere, InitDialog, Command };
struct Thrower {
  ThrowAt at = ThrowAt::Nowhere;
  HWND dialog = nullptr;
  bool ownerEnabledAtInit = true;
};
Thrower g_thrower;

INT_PTR CALLBACK ThrowingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    g_thrower.dialog = dialog;
    g_thrower.ownerEnabledAtInit = IsWindowEnabled(GetWindow(dialog, GW_OWNER));
    if (g_thrower.at == ThrowAt::InitDialog) throw std::runtime_error("init");
    if (g_thrower.at == ThrowAt::Nowhere) EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (message == WM_COMMAND && g_thrower.at == ThrowAt::Command) throw std::runtime_error("command");
  return FALSE;
}

void PrintTo(ThrowAt at, std::ostream* out) {
  const char* const names[] = {"no exception", "exception at WM_INITDIALOG", "exception at WM_COMMAND"};
  *out << names[static_cast<int>(at)];
}

class ModalExit : public ::testing::TestWithParam<ThrowAt> {
 protected:
  void TearDown() override { VrSetModalLoopHook(nullptr); }
};

// The owner is disabled before the dialog exists, and whichever way the
// loop is left, the dialog is gone and the owner enabled again.
TEST_P(ModalExit, OwnerIsDisabledFromTheStartAndEnabledAgainWithTheDialogGone) {
  g_thrower = Thrower{GetParam()};
  HWND owner =
      CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  VrSetModalLoopHook([](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); });
  const BareTemplate bareTemplate;
  std::string thrown;
  try {
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bareTemplate.get(), owner, ThrowingProc, 0), IDOK);
  } catch (const std::runtime_error& e) {
    thrown = e.what();
  }
  EXPECT_EQ(thrown, GetParam() == ThrowAt::InitDialog ? "init" : GetParam() == ThrowAt::Command ? "command" : "");
  EXPECT_FALSE(g_thrower.ownerEnabledAtInit);
  EXPECT_NE(g_thrower.dialog, nullptr);
  EXPECT_FALSE(IsWindow(g_thrower.dialog));
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(DialogModal, ModalExit,
                         ::testing::Values(ThrowAt::Nowhere, ThrowAt::InitDialog, ThrowAt::Command));

}  // namespace
