/*
 * Tests the main frame, its view and its resizable docking bars as live windows, mostly by sending
 * them the messages a user would cause. The fixture docks one bar at the left and one at the
 * bottom, and the tests then read back rectangles, pixels, menus and the minimum size the frame
 * reports. Sizes depend on each other: the frame's minimum is the view's minimum plus the docked
 * bars, and a change to a bar moves the view. Hooks answer modal windows and help requests; they
 * capture locals, so each is removed before its test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/test_support.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/context_help.h"
#include "shell/framework/taf_main_frame.h"
#include "shell/framework/taf_resizing_ctrl_bar.h"
#include "shell/framework/taf_resizing_frames.h"
#include "shell/framework/taf_view.h"
#include "shell/framework/taf_wnd.h"
#include "ui/tui/tui_tab_dialog.h"

namespace {

constexpr UINT kLeftBarId = 0xE820, kBottomBarId = 0xE821;

// The window's outer rectangle in the parent's client coordinates. MapWindowPoints takes the RECT
// as two points, and the null source window means that they are screen coordinates.
RECT RectIn(HWND window, HWND parent) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The outer size, borders included, which is what SetWindowPos and the minimum track size also
// work with.
SIZE SizeOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// A main frame with a view of at least 400 x 300, a bar docked left (120
// pixels) and one at the bottom (80).
struct MainFrameFixture : ::testing::Test {
  // Members are destroyed in reverse order, so the bars and the view go before the frame that
  // holds them.
  CTAFMainFrame frameObject;
  CTAFMainFrame* frame = &frameObject;
  CTAFView view;
  CTAFResizingCtrlBar left, bottom;
  BOOL made = FALSE;  // maximized when made
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on every
    // window being there.
    ASSERT_TRUE(frame->Create("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200}));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_TRUE(view.Create(frame));
    view.SetMinSize(SIZE{400, 300});
    ASSERT_TRUE(left.Create(frame, CBRS_ALIGN_ANY, kLeftBarId, "Left"));
    // The first number is the thickness when docked at the top or bottom, the second the one at
    // the left or right. The same call thus gives this bar a width of 120 and the bottom one a
    // height of 80.
    left.SetDockedSize(80, 120);
    ASSERT_TRUE(bottom.Create(frame, CBRS_ALIGN_ANY, kBottomBarId, "Bottom"));
    bottom.SetDockedSize(80, 120);
    frame->DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
    frame->DockControlBar(&bottom, AFX_IDW_DOCKBAR_BOTTOM);
    // Has to be read before the restore, which ends the maximized state. The restore is needed
    // because the tests set the frame's size themselves.
    made = IsZoomed(frame->m_hWnd);
    frame->ShowWindow(SW_RESTORE);
  }
  // Asks the frame for its limits without resizing it. The structure starts zeroed, so what comes
  // back was filled in by the frame's own handling, not by the system's defaults.
  MINMAXINFO MinMax() const {
    MINMAXINFO info{};
    frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
  }
};

TEST_F(MainFrameFixture, IsMadeMaximizedAndKeepsRoomForTheBarsAndTheView) {
  EXPECT_TRUE(made);
  const MINMAXINFO info = MinMax();
  // 400 for the view plus 120 for the left bar; in height, 300 plus 80 for the bottom bar.
  EXPECT_EQ(info.ptMinTrackSize.x, 520);
  EXPECT_EQ(info.ptMinTrackSize.y, 380);
  // 300 by 200 is below the minimum both ways, so the frame should end at 520 by 380.
  SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  frame->RecalcLayout();
  EXPECT_EQ(SizeOf(frame->m_hWnd).cx, 520);
  EXPECT_EQ(SizeOf(frame->m_hWnd).cy, 380);
  // A stored minimum larger than that wins; 0 counts as none.
  frame->SetMinSize(SIZE{600, 0});
  EXPECT_EQ(MinMax().ptMinTrackSize.x, 600);
  EXPECT_EQ(MinMax().ptMinTrackSize.y, 380);
  // A view that is not the framework's counts as 100 by 100.
  frame->SetMinSize(SIZE{0, 0});
  frame->SetActiveView(nullptr);
  // The bars are still docked, yet they are not added here: the result is 100 by 100, not 220 by
  // 180.
  EXPECT_EQ(MinMax().ptMinTrackSize.x, 100);
  EXPECT_EQ(MinMax().ptMinTrackSize.y, 100);
}

TEST_F(MainFrameFixture, TheBarsShowTheirGrippersAndButtons) {
  // Larger than the 520 by 380 minimum, so the bars keep their docked sizes and the view takes the
  // rest.
  SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  const RECT leftRect = RectIn(left.m_hWnd, frame->m_hWnd);
  EXPECT_EQ(leftRect.right - leftRect.left, 120);
  const RECT bottomRect = RectIn(bottom.m_hWnd, frame->m_hWnd);
  EXPECT_EQ(bottomRect.bottom - bottomRect.top, 80);
  RECT client;
  GetClientRect(frame->m_hWnd, &client);
  EXPECT_EQ(bottomRect.right - bottomRect.left, client.right);  // the bottom bar takes the whole width
  const RECT viewRect = RectIn(view.m_hWnd, frame->m_hWnd);
  EXPECT_EQ(viewRect.left, 120);
  EXPECT_EQ(viewRect.bottom, bottomRect.top);

  const std::string path = ::testing::TempDir() + "main_frame.png";
  // The picture is only saved, not compared with anything; the checks below read the live window.
  ASSERT_TRUE(VrSaveWindowPng(frame->m_hWnd, path.c_str()));
  for (CTAFResizingCtrlBar* bar : {&left, &bottom}) {
    const RECT gripper = bar->GetGripperRect();
    for (UINT command : {ID_TAFBAR_CLOSE, ID_TAFBAR_PROPERTIES, ID_TAFBAR_HELP}) {
      const RECT button = RectIn(bar->GetButton(command).m_hWnd, bar->m_hWnd);
      EXPECT_EQ(button.right - button.left, 11);
      EXPECT_EQ(button.bottom - button.top, 11);
      RECT inside;
      // The intersection equals the button only if the button lies wholly inside the gripper.
      EXPECT_TRUE(IntersectRect(&inside, &button, &gripper) && EqualRect(&inside, &button)) << command;
      // Drawn as a raised button: its bottom right corner is darker than its face.
      HDC dc = GetDC(bar->GetButton(command).m_hWnd);
      // The button is 11 pixels each way, so 10,10 is its last pixel; 5,1 lies near the top, on
      // the face.
      EXPECT_NE(GetPixel(dc, 10, 10), GetPixel(dc, 5, 1)) << command;
      ReleaseDC(bar->GetButton(command).m_hWnd, dc);
    }
  }
}

TEST_F(MainFrameFixture, DraggingTheSplitterEdgeResizesTheBarAndCloseHidesIt) {
  SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  const RECT splitter = left.GetSplitterRect();
  // The middle of the splitter strip, in the bar's client coordinates. The bar starts at the
  // frame's left edge, so the same x values also serve for reading pixels from the frame's DC.
  const int x = (splitter.left + splitter.right) / 2, y = 200;
  left.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_EQ(GetCapture(), left.m_hWnd);
  // The drag line is drawn over the frame, inverting every other pixel, and
  // drawn again to erase it where it was.
  const auto row = [&](int left) {
    // Reads one horizontal run of pixels as wide as the splitter. The parameter hides the
    // fixture's bar of the same name inside this lambda.
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(frame->m_hWnd);
    for (int i = 0; i < CTAFResizingCtrlBar::kSplitter; ++i) pixels.push_back(GetPixel(dc, left + i, y));
    ReleaseDC(frame->m_hWnd, dc);
    return pixels;
  };
  const auto inverted = [](const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    int count = 0;
    // XOR with 0xFFFFFF flips all 24 colour bits: 0xC0C0C0 becomes 0x3F3F3F. Pixels the line skips
    // keep their colour and are not counted.
    for (size_t i = 0; i < a.size(); ++i) count += a[i] == (b[i] ^ 0xFFFFFF) ? 1 : 0;
    return count;
  };
  // Both places are read before the first move, while no drag line has been drawn over them.
  const std::vector<COLORREF> before10 = row(splitter.left + 10), before30 = row(splitter.left + 30);
  left.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 10, y));
  EXPECT_GE(inverted(row(splitter.left + 10), before10), 2);
  left.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 30, y));
  // The line has moved on to 30, so the pixels at 10 must be exactly what they were.
  EXPECT_EQ(row(splitter.left + 10), before10);
  EXPECT_GE(inverted(row(splitter.left + 30), before30), 2);
  // Nothing moves before the release: only the drag line follows the mouse.
  EXPECT_EQ(SizeOf(left.m_hWnd).cx, 120);
  left.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x + 30, y));
  EXPECT_EQ(GetCapture(), nullptr);
  // 120 plus the 30 pixels dragged. The view's left edge follows to 150, and the frame's minimum
  // width becomes 400 + 150 = 550.
  EXPECT_EQ(left.GetVertWidth(), 150);
  EXPECT_EQ(SizeOf(left.m_hWnd).cx, 150);
  EXPECT_EQ(RectIn(view.m_hWnd, frame->m_hWnd).left, 150);
  EXPECT_EQ(MinMax().ptMinTrackSize.x, 550);

  // The bottom bar grows upwards.
  const RECT edge = bottom.GetSplitterRect();
  // No move message is sent between press and release: the release point alone decides the size.
  // It lies 20 pixels higher, so the height goes from 80 to 100.
  bottom.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, edge.top + 1));
  bottom.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, edge.top + 1 - 20));
  EXPECT_EQ(SizeOf(bottom.m_hWnd).cy, 100);

  left.SendMessage(WM_COMMAND, ID_TAFBAR_CLOSE, 0);
  EXPECT_FALSE(IsWindowVisible(left.m_hWnd));
  // A hidden bar takes no room, so the view reaches the frame's left edge.
  EXPECT_EQ(RectIn(view.m_hWnd, frame->m_hWnd).left, 0);
}

TEST_F(MainFrameFixture, OpenPropertiesRunsTheDockingPageAndKeepsTheChosenPosition) {
  // The hook acts as the user while the sheet is modal: it clicks the bottom choice on the page,
  // then OK on the sheet. It must be set before the command is sent, because the sheet runs inside
  // that SendMessage.
  VrSetModalLoopHook([](HWND sheet) {
    // The cast relies on the hooked window being the tab dialog itself; its first page holds the
    // docking choices.
    auto* dialog = static_cast<CTUITabDialog*>(CWnd::FromHandlePermanent(sheet));
    HWND page = dialog->GetPage(0)->m_hWnd;
    RECT r;
    GetClientRect(GetDlgItem(page, IDC_DOCK_BOTTOM), &r);
    VrPostClick(GetDlgItem(page, IDC_DOCK_BOTTOM), r.right / 2, r.bottom / 2);
    GetClientRect(GetDlgItem(sheet, kTabOk), &r);
    VrPostClick(GetDlgItem(sheet, kTabOk), r.right / 2, r.bottom / 2);
  });
  left.SendMessage(WM_COMMAND, ID_TAFBAR_PROPERTIES, 0);
  VrSetModalLoopHook(nullptr);
  EXPECT_EQ(left.GetDockingOptions().position, CBRS_ALIGN_BOTTOM);
}

TEST_F(MainFrameFixture, AFloatingBarsFrameRoutesItsSystemMenuToTheBar) {
  frame->FloatControlBar(&left, POINT{100, 100});
  ASSERT_TRUE(left.IsFloating());
  CWnd* floating = left.GetParentFrame();
  ASSERT_TRUE(floating && floating->IsKindOf(RUNTIME_CLASS(CTAFResizingMiniDockFrameWnd)));
  char className[64] = {};
  GetClassNameA(floating->m_hWnd, className, sizeof className);
  // rfind starting at 0 can match only at the very beginning, so this tests for the prefix.
  EXPECT_EQ(std::string(className).rfind("TUI:", 0), 0u) << className;
  EXPECT_EQ(RectIn(view.m_hWnd, frame->m_hWnd).left, 0);  // the left edge is free now

  // FALSE gives the floating window's own copy of the system menu, the one the frame may have
  // changed, and does not reset it.
  HMENU menu = GetSystemMenu(floating->m_hWnd, FALSE);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<UINT>(SC_SIZE)), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), CTAFResizingMiniDockFrameWnd::kPropertiesCommand), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), CTAFResizingMiniDockFrameWnd::kHelpCommand), 1);

  std::vector<UINT> asked;
  // Returning TRUE says the help was shown, so no message box comes up to block the test.
  SetFrameworkContextHelp([&](UINT id) {
    asked.push_back(id);
    return TRUE;
  });
  left.SetHelpId(77);
  floating->SendMessage(WM_SYSCOMMAND, CTAFResizingMiniDockFrameWnd::kHelpCommand, 0);
  constexpr UINT kCommandHelp = 0x0365;  // F1
  floating->SendMessage(kCommandHelp, 0, 0);
  SetFrameworkContextHelp(nullptr);
  // One request from the system menu command and one from F1, both with the help id of the bar
  // inside the floating frame.
  EXPECT_EQ(asked, (std::vector<UINT>{77, 77}));

  // Closing the bar also hides the floating frame around it, or an empty frame would stay on
  // screen.
  left.SendMessage(WM_COMMAND, ID_TAFBAR_CLOSE, 0);
  EXPECT_FALSE(floating->IsWindowVisible());
  // Docked again, it takes its edge back.
  frame->DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_FALSE(left.IsFloating());
  EXPECT_EQ(RectIn(view.m_hWnd, frame->m_hWnd).left, 120);
}

TEST_F(MainFrameFixture, HelpGoesToTheApplicationOrTellsItCouldNotStart) {
  UINT asked = 0;
  SetFrameworkContextHelp([&](UINT id) {
    asked = id;
    return TRUE;
  });
  left.SetHelpId(4711);
  left.SendMessage(WM_COMMAND, ID_TAFBAR_HELP, 0);
  EXPECT_EQ(asked, 4711u);
  frame->WinHelp(815, 0);
  EXPECT_EQ(asked, 815u);

  // FALSE says that help could not start, which makes the frame show a message box.
  SetFrameworkContextHelp([](UINT) { return FALSE; });
  std::string shown;
  VrSetModalLoopHook([&](HWND box) {
    char text[256] = {};
    // The message is one of the box's child windows, so each child's text is looked at and the one
    // containing "Help" is kept.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      GetWindowTextA(child, text, sizeof text);
      if (std::string(text).find("Help") != std::string::npos) shown = text;
    }
    // Closes the box. Without it, WinHelp would not return from the modal loop.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  frame->WinHelp(815, 0);
  VrSetModalLoopHook(nullptr);
  SetFrameworkContextHelp(nullptr);
  EXPECT_EQ(shown, "Help could not be started.");
}

// A frame that keeps the status texts it is asked to show.
class StatusFrame : public CTAFMainFrame {
 public:
  std::vector<std::pair<UINT, WPARAM>> status;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only takes a note; the message still goes on to the frame's normal handling.
    if (message == WM_SETMESSAGESTRING || message == WM_POPMESSAGESTRING) status.emplace_back(message, wParam);
    return CTAFMainFrame::WindowProc(message, wParam, lParam);
  }
};

TEST(TAFView, MenuItemsShowTheirStatusTextInTheFrame) {
  StatusFrame frame;
  ASSERT_TRUE(frame.Create("Main", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}));
  CTAFView view;
  ASSERT_TRUE(view.Create(&frame));
  EXPECT_TRUE(view.GetToolTip() != nullptr);
  constexpr UINT kPopup = 0x10;
  view.SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_TAFBAR_CLOSE, 0), 0);
  // For an item that opens a submenu the low word is a position, not a command id, so there is no
  // text to look up and the idle message is asked for.
  view.SendMessage(WM_MENUSELECT, MAKEWPARAM(3, kPopup), 0);
  // Flags of 0xFFFF with a null menu are how Windows reports a closed menu.
  view.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
  const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_SETMESSAGESTRING, ID_TAFBAR_CLOSE},
                                                         {WM_POPMESSAGESTRING, kIdleMessageId},
                                                         {WM_POPMESSAGESTRING, kIdleMessageId}};
  EXPECT_EQ(frame.status, expected);
}

TEST(TAFView, SizingStopsAtTheMaximumOnTheDraggedEdges) {
  CTAFMainFrame frame;
  ASSERT_TRUE(frame.Create("Main", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}));
  CTAFView view;
  ASSERT_TRUE(view.Create(&frame));
  view.SetMaxSize(SIZE{200, 100});
  struct Case {
    // 1 is left, 2 right, 3 top, 4 top left, 6 bottom and 8 bottom right.
    UINT edge;  // WMSZ_*
    RECT expected;
  };
  // From 0,0-300,300: the dragged edges move back; a dimension not sized stays.
  const Case cases[] = {{1, {100, 0, 300, 300}},   {2, {0, 0, 200, 300}}, {3, {0, 200, 300, 300}},
                        {4, {100, 200, 300, 300}}, {6, {0, 0, 300, 100}}, {8, {0, 0, 200, 100}}};
  for (const Case& c : cases) {
    RECT rect{0, 0, 300, 300};
    // The view corrects the rectangle in place. For edge 4 the right and bottom stay at 300, so
    // left becomes 300 - 200 = 100 and top 300 - 100 = 200.
    EXPECT_TRUE(view.SendMessage(WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_TRUE(EqualRect(&rect, &c.expected))
        << c.edge << ": " << rect.left << "," << rect.top << "-" << rect.right << "," << rect.bottom;
  }
  // A maximum of 0 does not limit.
  view.SetMaxSize(SIZE{0, 0});
  RECT rect{0, 0, 300, 300};
  view.SendMessage(WM_SIZING, 8, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.right, 300);
  EXPECT_EQ(rect.bottom, 300);
}

TEST(ResizingDockBar, BarsDockedAtOneEdgeShareTheirThickness) {
  CTAFMainFrame frame;
  ASSERT_TRUE(frame.Create("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 700, 500}));
  frame.EnableDocking(CBRS_ALIGN_ANY);
  ASSERT_TRUE(frame.GetDockBar(AFX_IDW_DOCKBAR_LEFT)->IsKindOf(RUNTIME_CLASS(CTAFResizingDockBar)));
  CTAFResizingCtrlBar upper, lower;
  for (CTAFResizingCtrlBar* bar : {&upper, &lower}) {
    ASSERT_TRUE(bar->Create(&frame, CBRS_ALIGN_ANY, bar == &upper ? 0xE830 : 0xE831, "Bar"));
    bar->SetDockedSize(80, 120);
    frame.DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT);
  }
  const RECT splitter = upper.GetSplitterRect();
  const int x = splitter.left + 1;
  upper.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10));
  upper.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x + 20, 10));
  // Only the upper bar is dragged, by 20 pixels, but the lower one shares its column, so both go
  // from 120 to 140.
  EXPECT_EQ(upper.GetVertWidth(), 140);
  EXPECT_EQ(lower.GetVertWidth(), 140);
  // Dragged inwards past the minimum, it stops there.
  upper.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 20, 10));
  // The press is at x + 20 because the splitter moved with the first drag. The release is far past
  // the bar's other edge, which would give a negative width without the lower limit.
  upper.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x - 500, 10));
  EXPECT_EQ(upper.GetVertWidth(), CTAFResizingCtrlBar::kGripper + CTAFResizingCtrlBar::kSplitter);
}

}  // namespace
