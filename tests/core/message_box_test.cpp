/*
 * Drives the program's message boxes without a user. A test sets a modal loop hook, which receives
 * the box's window handle, inspects the box and clicks a button or posts a key; the test then
 * calls ClModule::ShowRememberedMessage or ClModule::MessageBox, which returns the id of the
 * answer. The hook has to be set before the call and has to lead to an answer, since the call
 * returns only when the box closes. Answers pass from one call to the next through the user
 * registry under GUI\Messages: the low bits hold a button id, and 0x80000000 marks an answer given
 * without showing the box.
 */
#include "core/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/exception.h"
#include "core/module.h"
#include "core/registry_access.h"
#include "core/ui_thread_relay.h"
#include "core_test_folders.h"
#include "platform/thread.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/message_box.h"
#include "platform/win/message_loop.h"
#include "platform/win/win_test_util.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/tui/tui_entry_points.h"
#include "ui_test_util.h"

using uitest::ClickItem;
using uitest::ItemRect;
using uitest::WindowText;

namespace {

// The low word names the text. In the high word the last digit is the category, which also names
// the registry key 0001, and the digit before it chooses the buttons: C1 gives Yes and No, E1 adds
// Cancel, 11 gives OK alone.
constexpr UINT kSaveChanges = 0x00C10000 | IDS_SAVE_CHANGES;  // warning, Yes and No

// Keeps a module object for the length of a test and reads back what the boxes have stored.
class MessageBoxTest : public TestFolder {
 protected:
  // The hooks capture locals of the test body by reference. Those are gone once the body has
  // returned, so the hook is cleared before the rest is torn down.
  void TearDown() override {
    VrSetModalLoopHook(nullptr);
    TestFolder::TearDown();
  }
  // Gives 0xDEADBEEF when the value does not exist, so that "nothing stored" can be told from a
  // stored 0 or a button id.
  DWORD Stored(const char* key, const char* value) {
    DWORD stored = 0;
    const DWORD none = 0xDEADBEEF;
    RegReadUser(REG_DWORD, key, value, &stored, sizeof stored, &none);
    return stored;
  }
  uitest::AppModule module_;
};

// The box's buttons, left to right.
std::vector<int> ButtonRow(HWND box) {
  // GetWindow walks the children in z-order, which need not be their order on the screen, so each
  // button is paired with its left edge and the pairs are sorted.
  std::vector<std::pair<LONG, int>> found;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    // IDOK to IDNO are the ids 1 to 7 of the standard buttons; the check box, with id 1000, falls
    // outside.
    if (id >= IDOK && id <= IDNO) found.push_back({ItemRect(box, child).left, id});
  }
  std::sort(found.begin(), found.end());
  std::vector<int> ids;
  for (const auto& [x, id] : found) ids.push_back(id);
  return ids;
}

}  // namespace

// The click and the stored answer differ on purpose: the first call returns No, the button
// clicked, while the tick stores the default named by options 0x30. That is Yes, id 6, hence
// 0x80000006 and a second call that returns Yes with the count of boxes still at 1.
TEST_F(MessageBoxTest, ARememberedAnswerIsStoredAndAnswersTheNextCallWithoutABox) {
  int shown = 0;
  VrSetModalLoopHook([&](HWND box) {
    ++shown;
    EXPECT_EQ(WindowText(box), "Vistrelle Rizurez - Warning");
    EXPECT_EQ(uitest::BoxText(box), "Save changes to the project?");
    EXPECT_EQ(ButtonRow(box), (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(WindowText(GetDlgItem(box, IDYES)), "&Yes");
    EXPECT_EQ(WindowText(GetDlgItem(box, IDNO)), "&No");
    ASSERT_NE(GetDlgItem(box, 1000), nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(box, 1000)), "&Don't show this dialog again");
    EXPECT_EQ(GetFocus(), GetDlgItem(box, IDYES));  // the options name Yes
    VrSaveWindowPng(box, uitest::PicturePath("message_box_remembered.png").c_str());
    ClickItem(box, 1000);
    ClickItem(box, IDNO);
  });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0x30), IDNO);
  EXPECT_EQ(shown, 1);
  // The caller's default (Yes) is what is remembered.
  EXPECT_EQ(Stored("GUI\\Messages\\0001", "013c"), 0x80000006u);
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0x30), IDYES);
  EXPECT_EQ(shown, 1);
}

// Without a tick only the bare button id is stored, 7 for No, and it decides the focus of the next
// box. The hook clicks the button that does not have the focus, so the two calls answer No and
// then Yes.
TEST_F(MessageBoxTest, APlainAnswerBecomesTheNextDefaultAndNoCheckBoxAlwaysShows) {
  int shown = 0;
  HWND focused = nullptr;
  VrSetModalLoopHook([&](HWND box) {
    ++shown;
    focused = GetFocus();
    const int focusedId = GetDlgCtrlID(focused);
    ClickItem(box, focusedId == IDNO ? IDYES : IDNO);
  });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0), IDNO);
  EXPECT_EQ(Stored("GUI\\Messages\\0001", "013c"), 7u);
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0), IDYES);  // No had the focus
  EXPECT_EQ(shown, 2);

  // A remembered answer still shows the box when the options forbid
  // remembering, with the remembered button as default.
  const DWORD remembered = 0x80000007;
  // This value would answer the next call without a box if the check box were allowed; kNoCheckBox
  // has to override it.
  RegWriteUser(REG_DWORD, "GUI\\Messages\\0001", "013c", &remembered, sizeof remembered);
  VrSetModalLoopHook([&](HWND box) {
    ++shown;
    EXPECT_EQ(GetDlgItem(box, 1000), nullptr);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDNO);
    ClickItem(box, IDYES);
  });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, message_options::kNoCheckBox), IDYES);
  EXPECT_EQ(shown, 3);
}

// Options 0x40 name No as the default. The tick comes with a click on Yes, so this call returns 6
// while 0x80000007, the No, is stored for later calls.
TEST_F(MessageBoxTest, TickingWithNamedDefaultStoresTheDefault) {
  VrSetModalLoopHook([](HWND box) {
    ClickItem(box, 1000);
    ClickItem(box, IDYES);
  });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0x40), IDYES);
  EXPECT_EQ(Stored("GUI\\Messages\\0001", "013c"), 0x80000007u);
}

TEST_F(MessageBoxTest, ACategorysDefaultValueSilencesEveryMessageOfIt) {
  bool shown = false;
  VrSetModalLoopHook([&](HWND) { shown = true; });
  const DWORD any = 0;
  // A null value name writes the default value of the category's key. Its presence is enough, even
  // with 0 as data.
  RegWriteUser(REG_DWORD, "GUI\\Messages\\0001", nullptr, &any, sizeof any);
  // With no default named in the options the silent answer is OK, although this message has no OK
  // button. A named default, 0x40 for No, is returned instead.
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0), IDOK);
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0x40), IDNO);
  EXPECT_FALSE(shown);
}

// The hook takes the measurements while the box exists; most are compared after the call has
// returned, when the window is gone.
TEST_F(MessageBoxTest, YesNoCancelLayout) {
  std::vector<int> row;
  // In dialog units, 60 by 14 is the size of a button and 8 by 8 the margin.
  RECT yes{}, cancel{}, no{}, picture{}, client{}, units{0, 0, 60, 14}, margin{0, 0, 8, 8};
  COLORREF background = CLR_INVALID, pictureCorner = CLR_INVALID;
  bool saved = false;
  VrSetModalLoopHook([&](HWND box) {
    row = ButtonRow(box);
    yes = ItemRect(box, GetDlgItem(box, IDYES));
    cancel = ItemRect(box, GetDlgItem(box, IDCANCEL));
    no = ItemRect(box, GetDlgItem(box, IDNO));
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) picture = ItemRect(box, child);
    GetClientRect(box, &client);
    // MapDialogRect turns dialog units into pixels in place, using this box's own font, so the
    // expected sizes follow the font instead of being fixed pixel counts.
    MapDialogRect(box, &units);
    MapDialogRect(box, &margin);
    EXPECT_EQ(GetDlgItem(box, 1000), nullptr);
    // The picture's own background took the box's colour.
    UpdateWindow(box);
    HDC dc = GetDC(box);
    // Pixel (1, 1) lies inside the margin, clear of every control, so it shows the bare
    // background.
    background = GetPixel(dc, 1, 1);
    pictureCorner = GetPixel(dc, picture.left, picture.top);
    ReleaseDC(box, dc);
    saved = VrSaveWindowPng(box, uitest::PicturePath("message_box_yes_no_cancel.png").c_str());
    ClickItem(box, IDCANCEL);
  });
  EXPECT_EQ(
      ClModule::MessageBox(nullptr, "Keep the changes made to the show?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION),
      IDCANCEL);
  EXPECT_EQ(row, (std::vector<int>{IDYES, IDCANCEL, IDNO}));
  for (const RECT& button : {yes, cancel, no}) {
    EXPECT_EQ(button.right - button.left, units.right);
    EXPECT_EQ(button.bottom - button.top, units.bottom);
    EXPECT_EQ(button.top, yes.top);
  }
  EXPECT_EQ(cancel.left - yes.right, margin.right);
  EXPECT_EQ(no.left - cancel.right, margin.right);
  EXPECT_EQ(client.right - no.right, margin.right);
  EXPECT_EQ(picture.left, margin.right);
  EXPECT_EQ(picture.top, margin.bottom);
  EXPECT_EQ(picture.right - picture.left, 32);
  EXPECT_EQ(background, TUIGetColor(0, ClModule::GetDialogInfo().style));
  EXPECT_EQ(pictureCorner, background);
  EXPECT_TRUE(saved);
}

TEST_F(MessageBoxTest, ALongTextWrapsWithinTwoThirdsOfTheScreen) {
  std::string text;
  // 60 copies of a 56-character sentence make 3360 characters, far more than one line can take.
  for (int i = 0; i < 60; ++i) text += "The slide show could not be saved to the chosen folder. ";
  RECT label{}, client{};
  VrSetModalLoopHook([&](HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (WindowText(child) == text) label = ItemRect(box, child);
    GetClientRect(box, &client);
    VrSaveWindowPng(box, uitest::PicturePath("message_box_long_text.png").c_str());
    ClickItem(box, IDOK);
  });
  EXPECT_EQ(ClModule::MessageBox(nullptr, text.c_str(), "", MB_OK), IDOK);
  // The label must be wider than a third of the screen and at most two thirds: a wrap that is much
  // too narrow fails as well as one that is too wide.
  const int twoThirds = GetSystemMetrics(SM_CXSCREEN) * 2 / 3;
  EXPECT_LE(label.right - label.left, twoThirds);
  EXPECT_GT(label.right - label.left, twoThirds / 2);
  EXPECT_GT(label.bottom - label.top, 5 * 16);  // many lines
  EXPECT_GT(client.bottom, label.bottom);
  EXPECT_LE(client.right, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(MessageBoxTest, EscapeClosesOnlyBoxesWithCancelOrOnlyOkAndIsNeverRemembered) {
  // Yes and No: Esc does nothing, the user must answer.
  int escapes = 0;
  VrSetModalLoopHook([&](HWND box) {
    // Keys go to the window with the focus, so the focus is put into the box first.
    SetFocus(GetDlgItem(box, IDYES));
    VrPostKey(VK_ESCAPE, "\x1b");
    // Pumping inside the hook handles the key at once. A box that is still visible afterwards has
    // ignored it, and the click on No then ends the modal loop.
    VrPumpMessages();
    escapes += IsWindowVisible(box) ? 1 : 0;
    ClickItem(box, IDNO);
  });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0), IDNO);
  EXPECT_EQ(escapes, 1);

  // Yes, No and Cancel: Esc answers Cancel, which is not stored.
  const DWORD before = Stored("GUI\\Messages\\0001", "013c");
  // This hook only posts the key; the modal loop handles it after the hook has returned. The value
  // still holds 7 from the No above, so a Cancel (2) stored by mistake would show.
  VrSetModalLoopHook([](HWND) { VrPostKey(VK_ESCAPE, "\x1b"); });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, 0x00E10000 | IDS_SAVE_CHANGES, 0), IDCANCEL);
  EXPECT_EQ(Stored("GUI\\Messages\\0001", "013c"), before);

  // OK alone: Esc answers OK.
  EXPECT_EQ(ClModule::MessageBox(nullptr, "Done.", "", MB_OK | MB_ICONASTERISK), IDOK);
}

TEST_F(MessageBoxTest, TheCloseBoxActsOnlyWhereCancelOrOnlyOkIsShownAndIsNeverRemembered) {
  const struct {
    UINT word;
    bool closable;
    int answer;
  } cases[] = {
      {0x00E10000 | IDS_SAVE_CHANGES, true, IDCANCEL},  // Yes, No and Cancel
      {0x00110000 | IDS_SAVE_CHANGES, true, IDOK},      // OK alone
      {kSaveChanges, false, IDNO},                      // Yes and No: the user must answer (here: No)
  };
  for (const auto& c : cases) {
    bool closeGreyed = false, stillShown = false;
    VrSetModalLoopHook([&](HWND box) {
      closeGreyed = (GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
      // The posted command reaches the box even when the menu entry is greyed, so this tests the
      // box's own handling and not just the look of its menu.
      PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
      VrPumpMessages();
      stillShown = IsWindowVisible(box) != FALSE;
      // A box that refuses to close needs a real answer here, or the modal loop would keep running
      // and the call would not return.
      if (stillShown) ClickItem(box, IDNO);
    });
    EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, c.word, 0), c.answer) << std::hex << c.word;
    EXPECT_EQ(closeGreyed, !c.closable) << std::hex << c.word;
    EXPECT_EQ(stillShown, !c.closable) << std::hex << c.word;
    // Only an answer is kept (the cases share one value; the answered one comes last).
    const DWORD expected = c.closable ? 0xDEADBEEFu : static_cast<DWORD>(IDNO);
    EXPECT_EQ(Stored("GUI\\Messages\\0001", "013c"), expected) << std::hex << c.word;
  }
}

// Options 0x40 make No the default, so Enter answers 7. The check box was not ticked, so the
// stored value lacks the 0x80000000 mark.
TEST_F(MessageBoxTest, EnterAnswersTheDefaultButton) {
  VrSetModalLoopHook([](HWND) { VrPostKey(VK_RETURN, "\r"); });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0x40), IDNO);
  EXPECT_EQ(Stored("GUI\\Messages\\0001", "013c"), static_cast<DWORD>(IDNO));
}

TEST_F(MessageBoxTest, ADefaultThatIsNotShownFallsBackToTheFirstButton) {
  int focused = 0;
  VrSetModalLoopHook([&](HWND box) {
    focused = GetDlgCtrlID(GetFocus());
    ClickItem(box, IDNO);
  });
  // The options name Retry, which this box does not show.
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0x60 | message_options::kNoCheckBox), IDNO);
  EXPECT_EQ(focused, IDYES);
}

// With a null caption the title follows the icon flag; no icon and MB_ICONASTERISK both give Info.
TEST_F(MessageBoxTest, MessageBoxFlagsChooseCategoryAndButtons) {
  const struct {
    UINT flags;
    const char* caption;
    std::vector<int> row;
  } cases[] = {
      {MB_OK, "Vistrelle Rizurez - Info", {IDOK}},
      {MB_OKCANCEL | MB_ICONHAND, "Vistrelle Rizurez - Error", {IDOK, IDCANCEL}},
      {MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, "Vistrelle Rizurez - Warning", {IDABORT, IDRETRY, IDIGNORE}},
      {MB_YESNO | MB_ICONQUESTION, "Vistrelle Rizurez - Question", {IDYES, IDNO}},
      {MB_RETRYCANCEL | MB_ICONASTERISK, "Vistrelle Rizurez - Info", {IDRETRY, IDCANCEL}},
  };
  for (const auto& c : cases) {
    std::string caption;
    std::vector<int> row;
    VrSetModalLoopHook([&](HWND box) {
      caption = WindowText(box);
      row = ButtonRow(box);
      // Clicks the last button, which is not the first one in the rows with several buttons, so a
      // call that always returned the first would fail.
      ClickItem(box, row.back());
    });
    EXPECT_EQ(ClModule::MessageBox(nullptr, "text", nullptr, c.flags), c.row.back());
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(row, c.row);
  }
}

TEST_F(MessageBoxTest, ABoxAskedForByAWorkerIsShownOnTheUserInterfaceThread) {
  module_.Initialize(nullptr);
  const DWORD uiThread = GetCurrentThreadId();
  DWORD shownOn = 0;
  VrSetModalLoopHook([&](HWND box) {
    shownOn = GetCurrentThreadId();
    ClickItem(box, IDOK);
  });
  // 0 is no button's id, so any other value means that the worker's call has returned.
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = ClModule::MessageBox(nullptr, "From a worker.", "", MB_OK); });
  // This thread has to pump messages while it waits, because the box is shown on it. Joining the
  // worker first would block both: the worker waits for the answer and this thread for the worker.
  EXPECT_TRUE(wintest::PumpUntil([&] { return answer.load() != 0; }));
  worker.join();
  EXPECT_EQ(answer.load(), IDOK);
  EXPECT_EQ(shownOn, uiThread);
}

TEST_F(MessageBoxTest, WithoutTheSkinnedLibraryTheStartFailsAndTheBoxesArePlain) {
  // Unbinds the library and points the lookup at a folder without it, so that Initialize has to
  // look for it again and fails.
  TUIUnbindLibrary();
  setenv("VR_COMMON_PROGRAM_FILES", Path("none").c_str(), 1);
  try {
    module_.Initialize(nullptr);
    ADD_FAILURE() << "the library start went on without the skinned-UI library";
  } catch (const ClErrCommonComponentsMissing& error) {
    EXPECT_EQ(error.GetMessageId(), 6110u);
    EXPECT_STREQ(error.GetText(),
                 "Could not find common components.\nThe installation is incomplete. Please reinstall the "
                 "software.");
  }
  // The error box is the system's plain box.
  std::string caption, text, okClass;
  VrSetModalLoopHook([&](HWND box) {
    caption = WindowText(box);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (WindowText(child).find("components") != std::string::npos) text = WindowText(child);
    char name[32] = "";
    GetClassNameA(GetDlgItem(box, IDOK), name, sizeof name);
    okClass = name;
    VrPostKey(VK_RETURN, "\r");
  });
  // The error can be shown although Initialize threw, so a failed start can still tell the user
  // why.
  ClModule::ShowError(nullptr, ClErrCommonComponentsMissing());
  EXPECT_EQ(caption, "Vistrelle Rizurez - Error");
  EXPECT_NE(text.find("Could not find common components."), std::string::npos);
  // Window class names do not depend on case, so neither does the comparison.
  EXPECT_STRCASEEQ(okClass.c_str(), "Button");

  // The remembered-answer boxes still work, with the plain controls.
  std::string buttonClass;
  VrSetModalLoopHook([&](HWND box) {
    char name[32];
    GetClassNameA(GetDlgItem(box, IDNO), name, sizeof name);
    buttonClass = name;
    ClickItem(box, IDNO);
  });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0), IDNO);
  EXPECT_STRCASEEQ(buttonClass.c_str(), "Button");
  // The variable is removed before the library is bound again, since with it set the lookup fails.
  // Without this step the later tests of this process would run with plain controls.
  unsetenv("VR_COMMON_PROGRAM_FILES");
  EXPECT_TRUE(TUIBindLibrary());
}

// EndDialog with -1 stands in for a box that failed. The caller gets the -1, but as it is no
// button it must not become the next default.
TEST_F(MessageBoxTest, AFailedBoxIsNeverRemembered) {
  VrSetModalLoopHook([](HWND box) { EndDialog(box, -1); });
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, kSaveChanges, 0), -1);
  EXPECT_EQ(Stored("GUI\\Messages\\0001", "013c"), 0xDEADBEEFu);  // nothing written
}

// In dialog units the expected width is 7 * 60 + 5 * 8 plus a margin of 8 at each side, 476 in
// all. The check box takes three of the seven button widths and the four buttons take the other
// four.
TEST_F(MessageBoxTest, FourButtonsAndTheCheckBoxWidenTheBoxToSevenButtonsAndFiveGaps) {
  RECT client{}, units{0, 0, 60, 14}, margin{0, 0, 8, 8}, check{}, yes{};
  std::vector<int> row;
  std::string caption;
  VrSetModalLoopHook([&](HWND box) {
    GetClientRect(box, &client);
    MapDialogRect(box, &units);
    MapDialogRect(box, &margin);
    check = ItemRect(box, GetDlgItem(box, 1000));
    yes = ItemRect(box, GetDlgItem(box, IDYES));
    row = ButtonRow(box);
    caption = WindowText(box);
    ClickItem(box, IDNO);
  });
  // Category 5: no picture, the title alone as caption; OK, Cancel, Yes, No.
  EXPECT_EQ(ClModule::ShowRememberedMessage(nullptr, 0x00F50000 | IDS_SAVE_CHANGES, 0), IDNO);
  EXPECT_EQ(caption, "Vistrelle Rizurez");
  EXPECT_EQ(row, (std::vector<int>{IDOK, IDYES, IDCANCEL, IDNO}));
  const int bw = units.right, mx = margin.right;
  EXPECT_EQ(client.right, mx + 7 * bw + 5 * mx + mx);
  EXPECT_EQ(check.left, mx);
  EXPECT_EQ(check.right - check.left, 3 * bw);
  EXPECT_EQ(check.bottom, yes.bottom);
}

namespace {

// A module object that reports the given window as its main window. It does not own the window;
// the test destroys it.
class MainWindowModule : public uitest::AppModule {
 public:
  explicit MainWindowModule(HWND window) : m_window(window) {}
  HWND GetMainWindow() override { return m_window; }

 private:
  HWND m_window;
};

}  // namespace

// A plain TEST without the fixture, whose own module object would come first and remain the
// process's one. The assertion on GetModuleObject makes sure that the override is the one asked.
TEST(MessageBoxOwner, WithoutAnOwnerTheMainWindowOwnsTheBox) {
  HWND main =
      CreateWindowExA(0, "Static", "main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  MainWindowModule module(main);
  ASSERT_EQ(ClModule::GetModuleObject(), &module);
  HWND owner = nullptr;
  VrSetModalLoopHook([&](HWND box) {
    owner = GetWindow(box, GW_OWNER);
    ClickItem(box, IDOK);
  });
  EXPECT_EQ(ClModule::MessageBox(nullptr, "Owned by the main window.", "", MB_OK), IDOK);
  // No TearDown does this here, and the hook refers to a local of this test.
  VrSetModalLoopHook(nullptr);
  EXPECT_EQ(owner, main);
  DestroyWindow(main);
}
