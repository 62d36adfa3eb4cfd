#include <gtest/gtest.h>

#include "platform/win/test_support.h"
#include "shell/framework/taf_auto_close_dialog.h"
#include "tests/data/shell/resource_ids.h"

namespace {

TEST(AutoCloseDialog, EndsWithOkOnceTheCursorLeftAndNothingHoldsTheCapture) {
  CTAFAutoCloseDialog dialog(IDD_TIPS);
  bool stayedWhileInside = false, stayedWhileCaptured = false;
  VrSetModalLoopHook([&](HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    // The toolkit reports each move back: let it land before the next one.
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    VrPumpMessages();
    SendMessageA(window, WM_TIMER, CTAFAutoCloseDialog::kCheckTimer, 0);
    stayedWhileInside = IsWindow(window) && IsWindowVisible(window);
    SetCursorPos(rect.right + 50, rect.bottom + 50);
    VrPumpMessages();
    SetCapture(window);
    SendMessageA(window, WM_TIMER, CTAFAutoCloseDialog::kCheckTimer, 0);
    stayedWhileCaptured = IsWindow(window) && IsWindowVisible(window);
    // Let go: the dialog's own timer ends it.
    ReleaseCapture();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  VrSetModalLoopHook(nullptr);
  EXPECT_TRUE(stayedWhileInside);
  EXPECT_TRUE(stayedWhileCaptured);
}

}  // namespace
