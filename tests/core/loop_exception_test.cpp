// The class library's message loops are the last guard of every window: a
// program error out of a window procedure is shown in the module object's
// error box and the loop goes on; anything else still leaves the loop.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/exception.h"
#include "tests/data/core/resource_ids.h"
#include "ui/classlib/dialog.h"
#include "ui/classlib/win_app.h"
#include "ui_test_util.h"

namespace {

constexpr UINT kFail = WM_APP + 1, kAfter = WM_APP + 2, kFailOther = WM_APP + 3;

// Throws a program error on kFail, something else on kFailOther, and
// counts what comes after.
class FailingDialog : public CDialog {
 public:
  explicit FailingDialog(CWnd* parent = nullptr) : CDialog(MAKEINTRESOURCEA(IDD_WRAPPER), parent) {}
  LRESULT OnFail(WPARAM, LPARAM) { throw ClErrFileSave("/tmp/lost.vxp"); }
  LRESULT OnFailOther(WPARAM, LPARAM) { throw std::logic_error("not the program's own"); }
  LRESULT OnAfter(WPARAM, LPARAM) {
    ++after;
    return 0;
  }
  int after = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FailingDialog, CDialog)
ON_MESSAGE(kFail, FailingDialog::OnFail)
ON_MESSAGE(kFailOther, FailingDialog::OnFailOther)
ON_MESSAGE(kAfter, FailingDialog::OnAfter)
END_MESSAGE_MAP()

class LoopException : public ::testing::Test {
 protected:
  void TearDown() override { VrSetModalLoopHook(nullptr); }
  // Answers the error boxes, noting their texts.
  void AnswerBoxes() {
    VrSetModalLoopHook([this](HWND box) {
      boxes.push_back(uitest::BoxText(box));
      uitest::ClickItem(box, IDOK);
    });
  }
  uitest::AppModule module_;
  std::vector<std::string> boxes;
};

TEST_F(LoopException, AModalLoopReportsAProgramErrorAndGoesOn) {
  FailingDialog dialog;
  VrSetModalLoopHook([&](HWND window) {
    AnswerBoxes();
    PostMessageA(window, kFail, 0, 0);
    PostMessageA(window, kAfter, 0, 0);
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Could not save file\n(/tmp/lost.vxp)"}));
  EXPECT_EQ(dialog.after, 1);
}

TEST_F(LoopException, TheRunLoopReportsAProgramErrorAndGoesOn) {
  constexpr int kExitCode = 4;
  FailingDialog window;
  ASSERT_TRUE(window.Create(MAKEINTRESOURCEA(IDD_WRAPPER)));
  AnswerBoxes();
  window.PostMessage(kFail);
  window.PostMessage(kAfter);
  PostQuitMessage(kExitCode);
  CWinApp app("LoopExceptionTest");
  EXPECT_EQ(app.Run(), kExitCode);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Could not save file\n(/tmp/lost.vxp)"}));
  EXPECT_EQ(window.after, 1);
  window.DestroyWindow();
}

// A fault of the program is not hidden: it leaves the loop, and the modal
// dialog cleans up on the way out: its owner is enabled again and the
// dialog is destroyed.
TEST_F(LoopException, AnythingElseLeavesTheLoop) {
  FailingDialog owner;
  ASSERT_TRUE(owner.Create(MAKEINTRESOURCEA(IDD_WRAPPER)));
  FailingDialog dialog(&owner);
  HWND shown = nullptr;
  bool ownerDisabledMeanwhile = false;
  VrSetModalLoopHook([&](HWND window) {
    shown = window;
    ownerDisabledMeanwhile = !IsWindowEnabled(owner.m_hWnd);
    AnswerBoxes();
    PostMessageA(window, kFailOther, 0, 0);
  });
  EXPECT_THROW(dialog.DoModal(), std::logic_error);
  EXPECT_TRUE(boxes.empty());
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(ownerDisabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  owner.DestroyWindow();
}

}  // namespace
