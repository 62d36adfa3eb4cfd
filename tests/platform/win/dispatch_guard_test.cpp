// The window layer's own loops (a message box's, a pop-up menu's) dispatch
// the thread's messages: an error of another window's timer there goes to
// the registered handler and the code that opened the box or the menu goes
// on with its answer.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/win/dispatch_guard.h"
#include "win_test_util.h"

namespace {

constexpr UINT_PTR kFailingTimer = 1;
constexpr UINT kChosenCommand = 10;

struct TimerFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int g_reported = 0;
HWND g_reportedWindow = nullptr;
HWND g_box = nullptr;

// Takes the timer's fault, as the program's handler takes its own errors.
bool TakeTimerFaults(HWND window, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const TimerFault&) {
    ++g_reported;
    g_reportedWindow = window;
    return true;
  } catch (...) {
    return false;
  }
}

// Its timer fires once: it asks the open box to end, then fails.
LRESULT CALLBACK FailingTimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  KillTimer(window, wParam);
  if (g_box) PostMessageA(g_box, WM_COMMAND, IDOK, 0);
  throw TimerFault("the timer failed");
}

class DispatchGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reported = 0;
    g_reportedWindow = g_box = nullptr;
    VrSetDispatchExceptionHandler(&TakeTimerFaults);
    wintest::RegisterTestClass("VrFailingTimer", FailingTimerProc);
    timerWindow_ = CreateWindowExA(0, "VrFailingTimer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(timerWindow_, nullptr);
  }
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    VrSetPopupMenuHook(nullptr);
    VrSetDispatchExceptionHandler(nullptr);
    DestroyWindow(timerWindow_);
  }
  HWND timerWindow_ = nullptr;
};

TEST_F(DispatchGuard, ATimerThatFailsInALoopOfTheLayerIsReportedAndTheOpenerGoesOn) {
  struct Case {
    const char* loop;
    std::function<int(HWND timerWindow)> open;  // what the opener gets back
    int expected;
  };
  const Case cases[] = {
      {"message box",
       [](HWND timerWindow) {
         VrSetModalLoopHook([timerWindow](HWND box) {
           g_box = box;
           SetTimer(timerWindow, kFailingTimer, 1, nullptr);
         });
         return MessageBoxA(nullptr, "Saving", "Box", MB_OK);
       },
       IDOK},
      {"pop-up menu",
       [](HWND timerWindow) {
         HMENU menu = CreatePopupMenu();
         AppendMenuA(menu, MF_STRING, kChosenCommand, "Open");
         SetTimer(timerWindow, kFailingTimer, 1, nullptr);
         // The user keeps the menu open until the timer has failed.
         VrSetPopupMenuHook([](HMENU) { return g_reported ? kChosenCommand : kVrMenuStaysOpen; });
         const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr);
         DestroyMenu(menu);
         return chosen;
       },
       static_cast<int>(kChosenCommand)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    g_reported = 0;
    g_reportedWindow = nullptr;
    int answer = 0;
    EXPECT_NO_THROW(answer = c.open(timerWindow_));
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(g_reported, 1);
    EXPECT_EQ(g_reportedWindow, timerWindow_);
  }
}

// A fault the handler does not take still leaves the box, and the box is
// gone.
TEST_F(DispatchGuard, AFaultTheHandlerDoesNotTakeLeavesTheBox) {
  VrSetDispatchExceptionHandler(nullptr);
  VrSetModalLoopHook([this](HWND box) {
    g_box = box;
    SetTimer(timerWindow_, kFailingTimer, 1, nullptr);
  });
  EXPECT_THROW(MessageBoxA(nullptr, "Saving", "Box", MB_OK), TimerFault);
  EXPECT_FALSE(IsWindow(g_box));
}

}  // namespace
