// Property pages bound to records in a tabbed dialog: clicks change the
// controls, Apply and OK store, Cancel stores nothing.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "core/framework/taf_property_page.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "tests/data/shell/resource_ids.h"
#include "tests/ui/tui/tab_clicks.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_tab_dialog.h"

namespace {

// The bit is clear in the starting value 0xF0, so a stored tick gives 0xF4 while the other bits
// must survive.
constexpr BYTE kLoopBit = 0x04;

// A page whose check box is bit 2 of its record's byte.
class LoopPage : public CTAFPropertyPageHandler {
 public:
  // The record is borrowed: the page stores through this pointer, so the byte must outlive the
  // page.
  explicit LoopPage(BYTE* record) : CTAFPropertyPageHandler(IDD_BOUND_PAGE, 0, FALSE) {
    m_root.SetRecord(record);
    m_loop.Bind(&m_root, IDC_BOUND_LOOP, 0);
    m_loop.SetMask(kLoopBit);
    m_root.Append(&m_loop);
  }

 private:
  // A member, because m_root is given its address and uses it for as long as the page is in use.
  ClCheckBinder m_loop;
};

// Listed as a base ahead of CTUITabDialog, so records and pages are built before the dialog and
// destroyed after it; the dialog is only handed raw page pointers. Within the struct the pages go
// first, then the records they point to.
struct PageStore {
  std::array<BYTE, 3> records{0xF0, 0xF0, 0xF0};
  std::array<std::unique_ptr<LoopPage>, 3> pages;
};

struct Dialog : PageStore, CTUITabDialog {
  Dialog() {
    for (size_t i = 0; i < pages.size(); ++i) {
      pages[i] = std::make_unique<LoopPage>(&records[i]);
      AppendPage(pages[i].get());
    }
    AddDefaultButtons();
  }
};

using tabtest::Click;
using tabtest::ClickTab;

// Clicks the check box of every page, then `finish` with the dialog.
int RunAndCheckAll(Dialog& dialog, const std::function<void(HWND)>& finish) {
  // RunModal does not return until the dialog closes, so the clicks have to happen inside this
  // hook. That is also why `finish` must end with a button that closes the dialog, or leave one
  // that does to be clicked.
  VrSetModalLoopHook([&](HWND window) {
    VrPumpMessages();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kTabApply)));
    for (int tab = 0; tab < 3; ++tab) {
      ClickTab(window, tab);
      HWND check = GetDlgItem(dialog.pages[tab]->m_hWnd, IDC_BOUND_LOOP);
      ASSERT_TRUE(IsWindowVisible(check)) << tab;
      Click(check);
      EXPECT_TRUE(dialog.pages[tab]->IsModified()) << tab;
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kTabApply)));
    }
    finish(window);
  });
  const int result = dialog.RunModal(0);
  // The lambda refers to this function's arguments, so it must not stay installed after the
  // return.
  VrSetModalLoopHook(nullptr);
  return result;
}

class PropertyPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TUIInitControls(0)); }
  // Covers a test that ends before RunAndCheckAll has removed its hook.
  void TearDown() override { VrSetModalLoopHook(nullptr); }
};

}  // namespace

TEST_F(PropertyPages, OkStoresEveryPagesRecord) {
  Dialog dialog;
  // RunModal gives 1 for OK and 0 for Cancel.
  EXPECT_EQ(RunAndCheckAll(dialog, [](HWND window) { Click(GetDlgItem(window, kTabOk)); }), 1);
  for (BYTE record : dialog.records) EXPECT_EQ(record, 0xF0 | kLoopBit);
}

TEST_F(PropertyPages, CancelStoresNothing) {
  Dialog dialog;
  EXPECT_EQ(RunAndCheckAll(dialog, [](HWND window) { Click(GetDlgItem(window, kTabCancel)); }), 0);
  // Every box was ticked, yet the bytes are still 0xF0: until a store, a change lives only in the
  // page's control.
  for (BYTE record : dialog.records) EXPECT_EQ(record, 0xF0);
}

TEST_F(PropertyPages, ApplyStoresAndGreysItselfWithTheDialogOpen) {
  Dialog dialog;
  RunAndCheckAll(dialog, [&](HWND window) {
    Click(GetDlgItem(window, kTabApply));
    EXPECT_TRUE(IsWindowVisible(window));
    // Checked while the dialog is still running, which shows that Apply itself stores and does not
    // leave it to the closing.
    for (BYTE record : dialog.records) EXPECT_EQ(record, 0xF0 | kLoopBit);
    for (const auto& page : dialog.pages) EXPECT_FALSE(page->IsModified());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kTabApply)));
    // Unchecked again and cancelled: what Apply stored stays.
    Click(GetDlgItem(dialog.pages[0]->m_hWnd, IDC_BOUND_LOOP));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kTabApply)));
    Click(GetDlgItem(window, kTabCancel));
  });
  EXPECT_EQ(dialog.records[0], 0xF0 | kLoopBit);
}
