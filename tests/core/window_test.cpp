/*
 * Checks how ClWindow and ClDialog objects are tied to their windows: attached at creation or by
 * Attach, reached through SharedWindowProc, and let go when the window is destroyed. The link is
 * the object's address in the window's GWLP_USERDATA. An object made with TRUE is deleted with its
 * window, while one made with FALSE outlives it and only loses its handle. Recording subclasses
 * note messages and deletion in variables of the test, which stay readable after the object is
 * gone.
 */
#include "core/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/dialog.h"
#include "platform/win/controls.h"
#include "platform/win/message_loop.h"
#include "tests/data/core/resource_ids.h"
#include "ui_test_util.h"

namespace {

// Counts what reaches it and reports its deletion.
class RecordingWindow : public ClWindow {
 public:
  // The deleted flag may be null; otherwise it must outlive the object, whose destructor writes to
  // it.
  RecordingWindow(BOOL releaseWithWindow, bool* deleted) : ClWindow(releaseWithWindow), m_deleted(deleted) {}
  ~RecordingWindow() override {
    if (m_deleted) *m_deleted = true;
  }
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Recorded before the base class runs, so messages that the base handles itself are noted too.
    messages.push_back(message);
    return ClWindow::WindowProc(window, message, wParam, lParam);
  }
  std::vector<UINT> messages;

 private:
  bool* m_deleted;
};

bool Saw(const std::vector<UINT>& messages, UINT message) {
  for (UINT m : messages)
    if (m == message) return true;
  return false;
}

constexpr char kSharedClass[] = "VrClWindowShared";

// Each test that needs the class calls this. Registering a name again fails and leaves the first
// registration in place, so the result can be ignored.
void RegisterSharedClass() {
  WNDCLASSA windowClass{};
  // With the shared procedure as the class's own, the object can be attached while the window is
  // still being created, early enough to see WM_NCCREATE.
  windowClass.lpfnWndProc = SharedWindowProc;
  windowClass.lpszClassName = kSharedClass;
  RegisterClassA(&windowClass);
}

}  // namespace

TEST(ClWindow, AWindowOfTheSharedClassIsAttachedAtCreationAndDeletesItsObject) {
  RegisterSharedClass();
  bool deleted = false;
  // On the heap because TRUE hands the object to its window; the test must not delete it.
  auto* object = new RecordingWindow(TRUE, &deleted);
  const RECT r{10, 10, 110, 60};
  ASSERT_TRUE(object->Create(nullptr, kSharedClass, "shared", WS_POPUP, &r, 0));
  // Copied now, as the object can't be asked once Destroy has deleted it.
  HWND window = object->GetHwnd();
  EXPECT_TRUE(Saw(object->messages, WM_NCCREATE));
  EXPECT_TRUE(Saw(object->messages, WM_CREATE));
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(object));
  RECT placed;
  GetWindowRect(window, &placed);
  // The rectangle gives edges, not a size: 110 - 10 makes 100 wide.
  EXPECT_EQ(placed.right - placed.left, 100);
  // The creator's reference goes with the window.
  EXPECT_TRUE(object->Destroy());
  // From here on the object pointer is dangling; only the flag and the copied handle may be used.
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(IsWindow(window));
}

TEST(ClWindow, AnObjectWithoutReleaseWithWindowOutlivesItsWindow) {
  RegisterSharedClass();
  bool deleted = false;
  {
    RecordingWindow object(FALSE, &deleted);
    ASSERT_TRUE(object.Create(nullptr, kSharedClass, "kept", WS_POPUP, nullptr, 0));
    // Taken before the destruction, after which GetHwnd returns null.
    HWND window = object.GetHwnd();
    DestroyWindow(window);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(Saw(object.messages, WM_NCDESTROY));
    EXPECT_EQ(object.GetHwnd(), nullptr);
    // Without a window there is nothing to destroy, and the call reports that with false.
    EXPECT_FALSE(object.Destroy());
  }
  EXPECT_TRUE(deleted);
}

TEST(ClWindow, AnotherClassIsSubclassedAndItsOwnProcedureStillWorks) {
  bool deleted = false;
  auto* object = new RecordingWindow(TRUE, &deleted);
  ASSERT_TRUE(object->Create(nullptr, WC_STATICA, "label", WS_POPUP, nullptr, 0));
  HWND window = object->GetHwnd();
  // A class with a procedure of its own gets it replaced on this one window; the object passes
  // messages on to the old one.
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SharedWindowProc));
  SetWindowTextA(window, "changed");
  EXPECT_TRUE(Saw(object->messages, WM_SETTEXT));
  EXPECT_EQ(uitest::WindowText(window), "changed");  // the static's own procedure kept the text
  DestroyWindow(window);
  EXPECT_TRUE(deleted);
}

TEST(ClWindow, AttachAndDetach) {
  HWND window = CreateWindowExA(0, WC_STATICA, "plain", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  // Kept to check that Detach puts back exactly this procedure.
  const LONG_PTR own = GetWindowLongPtrA(window, GWLP_WNDPROC);
  // FALSE is needed for an object on the stack, which must not delete itself.
  RecordingWindow object(FALSE, nullptr);
  EXPECT_FALSE(object.Attach(nullptr));
  ASSERT_TRUE(object.Attach(window));
  EXPECT_FALSE(object.Attach(window));  // already attached
  SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("seen"));
  EXPECT_TRUE(Saw(object.messages, WM_SETTEXT));
  object.Detach();
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), own);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
  // The baseline is taken after Detach, so one more message through the object would change the
  // count.
  const size_t seen = object.messages.size();
  SetWindowTextA(window, "unseen");
  EXPECT_EQ(object.messages.size(), seen);
  DestroyWindow(window);
}

namespace {

// A dialog that notes its end and whether it was deleted.
class TestDialog : public ClDialog {
 public:
  explicit TestDialog(LPCSTR name) : ClDialog(name) {}
  INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITDIALOG) initialised = true;
    return ClDialog::DialogProc(window, message, wParam, lParam);
  }
  bool initialised = false;
};

class ClDialogTest : public ::testing::Test {
 protected:
  // The hooks capture locals of a test by reference, so a hook left set would reach into a dead
  // stack frame during a later dialog.
  void TearDown() override { VrSetModalLoopHook(nullptr); }
  uitest::AppModule module_;
};

}  // namespace

TEST_F(ClDialogTest, DoModalEndsWithOneForOkAndZeroForCancel) {
  const struct {
    int button;
    INT_PTR result;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 0}};
  for (const auto& c : cases) {
    TestDialog dialog(MAKEINTRESOURCEA(IDD_WRAPPER));
    VrSetModalLoopHook([&](HWND window) {
      EXPECT_EQ(dialog.GetHwnd(), window);
      EXPECT_EQ(uitest::WindowText(window), "Wrapper");
      // The click is only posted. The hook returns first, then the modal loop handles the button
      // and ends the dialog.
      uitest::ClickItem(window, c.button);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), c.result);
    EXPECT_TRUE(dialog.initialised);
    // The modal flag outlasts the dialog, while the handle is already cleared.
    EXPECT_TRUE(dialog.IsModal());
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
  }
}

TEST_F(ClDialogTest, AMissingTemplateShowsNothing) {
  bool shown = false;
  VrSetModalLoopHook([&](HWND) { shown = true; });
  TestDialog dialog(MAKEINTRESOURCEA(599));
  // -1 sets a dialog that could not be shown apart from a cancelled one, which gives 0.
  EXPECT_EQ(dialog.DoModal(nullptr), -1);
  EXPECT_FALSE(dialog.CreateModeless(nullptr));
  EXPECT_FALSE(shown);
}

TEST_F(ClDialogTest, AModelessDialogIsAttachedAndDetachedWithItsWindow) {
  TestDialog dialog(MAKEINTRESOURCEA(IDD_WRAPPER));
  ASSERT_TRUE(dialog.CreateModeless(nullptr));
  EXPECT_FALSE(dialog.IsModal());
  EXPECT_TRUE(dialog.initialised);
  // Needed after Destroy, when the dialog object no longer knows its window.
  HWND window = dialog.GetHwnd();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_TRUE(dialog.Destroy());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST_F(ClDialogTest, MessagesWithoutTheObjectGetTheDialogDefaults) {
  // No object ever arrives (WM_INITDIALOG brings lParam 0): the shared
  // procedure leaves every message to the dialog manager, as it does before
  // WM_INITDIALOG. Answered by DefWindowProcA, the text calls would count as
  // handled and give the dialog's message result, 0.
  HWND dialog =
      CreateDialogParamA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDD_WRAPPER), nullptr, &SharedWindowProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(dialog, GWLP_USERDATA), 0);
  // The length of "Wrapper", the caption set by the template.
  EXPECT_EQ(GetWindowTextLengthA(dialog), 7);
  EXPECT_EQ(uitest::WindowText(dialog), "Wrapper");
  DestroyWindow(dialog);
}

namespace {

// Closes itself from its own procedure and goes on using its members.
class SelfClosingWindow : public ClWindow {
 public:
  explicit SelfClosingWindow(bool* closedBeforeDeletion) : ClWindow(TRUE), m_report(closedBeforeDeletion) {}
  // Copies the flag out at deletion: it is true only if the WM_CLOSE handler got past
  // DestroyWindow while the object was still alive.
  ~SelfClosingWindow() override { *m_report = m_closed; }
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) {
      // Drops the window's reference in the middle of the handler. Without the reference held for
      // the running message, the write to m_closed would touch freed memory.
      DestroyWindow(window);
      m_closed = true;  // the message still holds a reference to the object
      return 0;
    }
    return ClWindow::WindowProc(window, message, wParam, lParam);
  }

 private:
  bool* m_report;
  bool m_closed = false;
};

}  // namespace

TEST(ClWindow, AnObjectLivesUntilTheMessageThatDestroysItsWindowIsHandled) {
  RegisterSharedClass();
  bool closedBeforeDeletion = false;
  auto* object = new SelfClosingWindow(&closedBeforeDeletion);
  ASSERT_TRUE(object->Create(nullptr, kSharedClass, "closing", WS_POPUP, nullptr, 0));
  // The object deletes itself during the WM_CLOSE call, so the handle has to be read before it.
  HWND window = object->GetHwnd();
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(closedBeforeDeletion);  // deleted, after the message was handled
  EXPECT_FALSE(IsWindow(window));
}
