// The list page on a test page of a wizard of its own: its items laid out
// in real windows, its scrolling, and the commands it passes on.
#include "wizard/pages/wizard_list_page.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/app/slideshow_app.h"
#include "support/gui_harness.h"
#include "ui/tui/tui_tab_dialog.h"

namespace {

constexpr UINT kRouted = 0x8001, kNotRouted = 0x7FFF;

class TestListPage : public CWizardListPage {
 public:
  explicit TestListPage(int count) : CWizardListPage(0) {
    for (int i = 0; i < count; ++i) AddItem(static_cast<UINT>(0x9000 + i), "Item\r\nsecond line", 0);
  }
};

// Owns its page; notes the commands that reach it.
class Wizard : public CTUITabDialog {
 public:
  explicit Wizard(int count) : m_page(new TestListPage(count)) {
    AddPage(m_page, TRUE);
    AddButton(kTabCancel, 0, 0);
  }
  TestListPage* Page() const { return m_page; }
  std::vector<UINT> commands;

 protected:
  void OnRouted() { commands.push_back(kRouted); }
  void OnNotRouted() { commands.push_back(kNotRouted); }
  DECLARE_MESSAGE_MAP()

 private:
  TestListPage* m_page;
};

BEGIN_MESSAGE_MAP(Wizard, CTUITabDialog)
ON_COMMAND(kRouted, Wizard::OnRouted)
ON_COMMAND(kNotRouted, Wizard::OnNotRouted)
END_MESSAGE_MAP()

// Runs the wizard with the page; `check` sees it inside the loop.
void RunWizard(Wizard& wizard, const std::function<void(HWND page)>& check) {
  gui::OnNextModalThen([&](HWND) { check(wizard.Page()->m_hWnd); }, IDCANCEL);
  wizard.RunModal(kTabWizard);
}

int ButtonTop(TestListPage* page, int index) { return gui::ChildRect(page->GetItemButton(index)).top; }

TEST(WizardListPage, ItemsSpreadOutInARoomyPage) {
  CSlideshowApp app;
  Wizard wizard(3);
  RunWizard(wizard, [&](HWND page) {
    SetWindowPos(page, nullptr, 0, 0, 600, 500, SWP_NOZORDER | SWP_NOMOVE);
    RECT client{};
    GetClientRect(page, &client);
    ASSERT_EQ(client.bottom, 500);
    ASSERT_EQ(wizard.Page()->GetItemCount(), 3);
    EXPECT_NE(wizard.Page()->GetScrollBar(), nullptr);
    ASSERT_NE(wizard.Page()->GetItemButton(0), nullptr);
    EXPECT_EQ(ButtonTop(wizard.Page(), 0), 39);
    EXPECT_EQ(ButtonTop(wizard.Page(), 1), 167);
    EXPECT_EQ(ButtonTop(wizard.Page(), 2), 295);
    EXPECT_FALSE(IsWindowVisible(wizard.Page()->GetScrollBar()));
    // Captions stand right of their buttons, as high as they are.
    const RECT button = gui::ChildRect(wizard.Page()->GetItemButton(0));
    const RECT caption = gui::ChildRect(wizard.Page()->GetItemCaption(0));
    EXPECT_GT(caption.left, button.right);
    EXPECT_EQ(caption.bottom - caption.top, CWizardListPage::kButtonSize);
  });
}

TEST(WizardListPage, ACrowdedPageScrollsALineAPixelAndAPageByHalf) {
  CSlideshowApp app;
  Wizard wizard(10);
  RunWizard(wizard, [&](HWND page) {
    SetWindowPos(page, nullptr, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_TRUE(IsWindowVisible(wizard.Page()->GetScrollBar()));
    const int top = ButtonTop(wizard.Page(), 0);
    SendMessageA(page, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(ButtonTop(wizard.Page(), 0), top - 1);
    SendMessageA(page, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(ButtonTop(wizard.Page(), 0), top - 1 - 150);
    SendMessageA(page, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(wizard.Page()->GetScrollPosition(), 150);
    // Room again: the bar goes and the items come back to the top.
    SetWindowPos(page, nullptr, 0, 0, 500, 1200, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_FALSE(IsWindowVisible(wizard.Page()->GetScrollBar()));
    EXPECT_EQ(wizard.Page()->GetScrollPosition(), 0);
  });
}

TEST(WizardListPage, PassesOnlyTheApplicationsCommandsToTheWizard) {
  CSlideshowApp app;
  Wizard wizard(1);
  RunWizard(wizard, [&](HWND page) {
    SendMessageA(page, WM_COMMAND, kRouted, 0);
    SendMessageA(page, WM_COMMAND, kNotRouted, 0);
    // Enter and Escape in the page end nothing.
    wizard.Page()->OnOK();
    wizard.Page()->OnCancel();
    EXPECT_TRUE(IsWindow(page));
  });
  EXPECT_EQ(wizard.commands, std::vector<UINT>{kRouted});
}

}  // namespace
