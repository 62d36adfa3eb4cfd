/*
 * Exercises the window classes through real window handles, sent and posted messages, and menus.
 * Message maps lead commands, notifications and private messages to handlers that append to a
 * list, and comparing that list whole checks both which handlers ran and their order. Modal
 * dialogs are driven from a hook that runs inside DoModal, where the dialog's window already
 * exists, and that posts the messages leading to its end. Other tests cover the application
 * profile, command line parsing and the ownership of menu and image list handles.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/win/test_support.h"
#include "tests/data/ui/resource_ids.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/classlib/dialog.h"
#include "ui/classlib/gdi_objects.h"
#include "ui/classlib/win_app.h"
#include "ui/classlib/wnd.h"

namespace {

constexpr UINT kSave = 501, kPrint = 502, kFirstRecent = 600, kLastRecent = 603, kUnknown = 777;
constexpr UINT kPing = WM_APP + 5;

// A base window with a command its derived class inherits.
class BaseView : public CWnd {
 public:
  std::vector<std::string> calls;
  void OnSave() { calls.push_back("save"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseView, CWnd)
ON_COMMAND(kSave, BaseView::OnSave)
END_MESSAGE_MAP()

class View : public BaseView {
 public:
  // Read by OnUpdatePrint, so it decides both the menu item's state and whether a sent kPrint
  // reaches OnPrint.
  bool printEnabled = false;
  void OnPrint() { calls.push_back("print"); }
  void OnUpdatePrint(CCmdUI* ui) { ui->Enable(printEnabled); }
  void OnRecent(UINT id) { calls.push_back("recent " + std::to_string(id)); }
  void OnTabChange(NMHDR* header, LRESULT* result) {
    calls.push_back("tab " + std::to_string(header->idFrom));
    *result = 7;
  }
  LRESULT OnPing(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam * 2); }
  DECLARE_MESSAGE_MAP()
};
// Names BaseView as the base map: kSave has no entry here and is found one level up.
BEGIN_MESSAGE_MAP(View, BaseView)
ON_COMMAND(kPrint, View::OnPrint)
ON_UPDATE_COMMAND_UI(kPrint, View::OnUpdatePrint)
ON_COMMAND_RANGE(kFirstRecent, kLastRecent, View::OnRecent)
ON_NOTIFY(TCN_SELCHANGE, 42, View::OnTabChange)
ON_MESSAGE(kPing, View::OnPing)
END_MESSAGE_MAP()

TEST(ClassLibrary, RuntimeClassesKnowTheirBases) {
  View view;
  EXPECT_TRUE(view.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(view.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(view.IsKindOf(RUNTIME_CLASS(CDialog)));
  EXPECT_STREQ(RUNTIME_CLASS(CDialog)->m_pBaseClass->m_lpszClassName, "CWnd");
}

TEST(ClassLibrary, MessagesAndCommandsFindTheirHandlersThroughTheBases) {
  View view;
  ASSERT_TRUE(view.CreateEx(0, "Static", "", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
  // The window's user data is left to its owner; the object is found from the handle.
  EXPECT_EQ(GetWindowLongPtrA(view.m_hWnd, GWLP_USERDATA), 0);
  EXPECT_EQ(CWnd::FromHandlePermanent(view.m_hWnd), &view);

  SendMessageA(view.m_hWnd, WM_COMMAND, kSave, 0);             // the base's handler
  SendMessageA(view.m_hWnd, WM_COMMAND, kPrint, 0);            // disabled by its update handler: not run
  SendMessageA(view.m_hWnd, WM_COMMAND, kFirstRecent + 2, 0);  // a range
  SendMessageA(view.m_hWnd, WM_COMMAND, kUnknown, 0);
  view.printEnabled = true;
  SendMessageA(view.m_hWnd, WM_COMMAND, kPrint, 0);
  NMHDR header{nullptr, 42, static_cast<UINT>(TCN_SELCHANGE)};
  // The 7 that OnTabChange writes to its result comes back as the return value of SendMessageA.
  EXPECT_EQ(SendMessageA(view.m_hWnd, WM_NOTIFY, 42, reinterpret_cast<LPARAM>(&header)), 7);
  EXPECT_EQ(SendMessageA(view.m_hWnd, kPing, 21, 0), 42);
  // "print" appears once although kPrint was sent twice: the first came while printEnabled was
  // false. kUnknown leaves no entry.
  const std::vector<std::string> expected = {"save", "recent 602", "print", "tab 42"};
  EXPECT_EQ(view.calls, expected);

  // A window with no object gets a temporary one; the permanent one goes with its window.
  HWND plain = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  ASSERT_NE(CWnd::FromHandle(plain), nullptr);
  EXPECT_EQ(CWnd::FromHandle(plain)->m_hWnd, plain);
  DestroyWindow(plain);
  // Keep the handle, since DestroyWindow clears m_hWnd and the lookup below needs the old value.
  HWND window = view.m_hWnd;
  view.DestroyWindow();
  EXPECT_EQ(view.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

TEST(ClassLibrary, CommandStateWithoutAHandlerIsGreyed) {
  View view;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kPrint, "Print");
  AppendMenuA(menu, MF_STRING, kSave, "Save");
  AppendMenuA(menu, MF_STRING, kUnknown, "Unknown");
  const UINT ids[] = {kPrint, kSave, kUnknown};
  for (UINT i = 0; i < 3; ++i) {
    // Each state names its item by position in m_pMenu; TRUE asks for items without a handler to
    // be greyed.
    CCmdUI state;
    state.m_nID = ids[i];
    state.m_nIndex = i;
    state.m_pMenu = menu;
    state.DoUpdate(&view, TRUE);
  }
  EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);   // its update handler said so
  EXPECT_FALSE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);  // a command handler and no update one
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);   // nobody handles it
  CCmdUI text;
  text.m_nID = kSave;
  text.m_nIndex = 1;
  text.m_pMenu = menu;
  text.SetText("Save as");
  char label[32] = {};
  GetMenuStringA(menu, 1, label, sizeof label, MF_BYPOSITION);
  EXPECT_STREQ(label, "Save as");
  EXPECT_EQ(GetMenuItemID(menu, 1), kSave);
  DestroyMenu(menu);
}

// A dialog that counts its idle turns and handles one of its two buttons.
// Once the handled button was clicked, the next idle turn looks at the
// buttons and presses OK.
class FormDialog : public CDialog {
 public:
  explicit FormDialog(CWnd* parent) : CDialog(IDD_CLASSLIB, parent) {}
  int idleTurns = 0;
  int handled = 0;
  // This flag and the next start at the opposite of the expected result, so the test passes only
  // if an idle turn has sampled them.
  bool orphanEnabled = true;
  bool handledEnabled = false;
  void OnHandled() { ++handled; }
  LRESULT OnKickIdle(WPARAM wParam, LPARAM) {
    EXPECT_EQ(wParam, MSGF_DIALOGBOX);
    ++idleTurns;
    // Buttons nobody handles are greyed.
    UpdateDialogControls(this, TRUE);
    // Sampled after UpdateDialogControls has set the buttons' states in this same turn, and only
    // once the click has arrived.
    if (handled > 0) {
      orphanEnabled = ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_ORPHAN));
      handledEnabled = ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_HANDLED));
      // Posted, not sent, so the dialog ends from its message loop after this handler has
      // returned.
      PostMessage(WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDOK)));
    }
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FormDialog, CDialog)
ON_BN_CLICKED(IDC_HANDLED, FormDialog::OnHandled)
ON_MESSAGE(WM_KICKIDLE, FormDialog::OnKickIdle)
END_MESSAGE_MAP()

TEST(ClassLibrary, ModalDialogIdlesGreysAndEnds) {
  HWND owner =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  CWnd ownerWnd;
  ownerWnd.Attach(owner);
  FormDialog dialog(&ownerWnd);
  bool ownerDisabled = false;
  int hookRuns = 0;
  // Runs inside DoModal, so the owner's disabled state is seen while the dialog is up. It captures
  // locals by reference and is therefore removed right after DoModal returns.
  VrSetModalLoopHook([&](HWND window) {
    ++hookRuns;
    ownerDisabled = !IsWindowEnabled(owner);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_HANDLED, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_HANDLED)));
  });
  // The hook posts a click, OnHandled raises handled to 1, an idle turn then samples the buttons
  // and posts IDOK, and that becomes the result.
  const INT_PTR result = dialog.DoModal();
  VrSetModalLoopHook(nullptr);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(hookRuns, 1);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(dialog.handled, 1);
  EXPECT_GT(dialog.idleTurns, 0);
  EXPECT_FALSE(dialog.orphanEnabled);  // no handler: greyed
  EXPECT_TRUE(dialog.handledEnabled);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  ownerWnd.Detach();
  DestroyWindow(owner);
}

TEST(ClassLibrary, ApplicationProfileRecentFilesAndCommandLine) {
  CWinApp app("ClassLibraryTest");
  app.SetRegistryKey("VrTests");
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(app.GetProfileInt("Settings", "Missing", 5), 5u);
  EXPECT_TRUE(app.WriteProfileInt("Settings", "Count", 12));
  EXPECT_EQ(app.GetProfileInt("Settings", "Count", 5), 12u);
  EXPECT_TRUE(app.WriteProfileString("Settings", "Name", "Show one"));
  EXPECT_EQ(app.GetProfileString("Settings", "Name"), "Show one");
  EXPECT_EQ(app.GetProfileString("Settings", "Count", "x"), "x");  // not text

  app.LoadStdProfileSettings(3);
  for (const char* file : {"/a.show", "/b.show", "/A.SHOW", "/c.show", "/d.show"}) app.AddToRecentFileList(file);
  // A second list reads the profile, so the additions must have been stored without a separate
  // save call. With room for three, the last three remain, newest first: /d.show, /c.show,
  // /A.SHOW.
  CRecentFileList reread(3);
  reread.ReadList(&app, "Recent File List");
  ASSERT_EQ(reread.GetSize(), 3);
  EXPECT_EQ(reread[0], "/d.show");
  EXPECT_EQ(reread[1], "/c.show");
  EXPECT_EQ(reread[2], "/A.SHOW");

  CCommandLineInfo info;
  // Quotes keep the space inside the file name, flags lose their leading slash or dash, and the
  // first plain argument is the file: "second" does not replace it.
  CWinApp::ParseCommandLine("/p \"My Show.show\" -x second", info);
  EXPECT_EQ(info.m_strFileName, "My Show.show");
  const std::vector<std::string> flags = {"p", "x"};
  EXPECT_EQ(info.m_flags, flags);
}

// Pre-translation: each window object notes the messages offered to it and
// consumes those whose wParam names it; the window procedure notes what is
// dispatched.
constexpr WPARAM kPassOn = 0, kButtonTakes = 1, kDialogTakes = 2;
using Seen = std::vector<std::pair<std::string, WPARAM>>;

class Offered : public CWnd {
 public:
  // The name and the list are borrowed, so both must outlive the window object.
  Offered(const char* name, WPARAM takes, Seen* seen) : m_name(name), m_takes(takes), m_seen(seen) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != kPing) return FALSE;
    m_seen->push_back({m_name, msg->wParam});
    // TRUE stops the message here: it is neither offered further up nor dispatched.
    return msg->wParam == m_takes;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kPing) m_seen->push_back({"dispatched", wParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  const char* m_name;
  WPARAM m_takes;
  Seen* m_seen;
};

// Has no WindowProc override: the pings are posted to the button, so the dialog sees them only
// through pre-translation.
class OfferedDialog : public CDialog {
 public:
  explicit OfferedDialog(Seen* seen) : CDialog(IDD_CLASSLIB), m_seen(seen) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != kPing) return FALSE;
    m_seen->push_back({"dialog", msg->wParam});
    return msg->wParam == kDialogTakes;
  }

 private:
  Seen* m_seen;
};

// kButtonTakes ends at the button; kDialogTakes passes the button and ends at the dialog; kPassOn
// passes both and reaches the button's window procedure. Both loop tests expect this same order.
const Seen kOfferedUpward = {{"button", kButtonTakes}, {"button", kDialogTakes}, {"dialog", kDialogTakes},
                             {"button", kPassOn},      {"dialog", kPassOn},      {"dispatched", kPassOn}};

TEST(ClassLibrary, ModalLoopOffersMessagesFromTheirWindowUpBeforeDispatching) {
  Seen seen;
  OfferedDialog dialog(&seen);
  Offered button("button", kButtonTakes, &seen);
  VrSetModalLoopHook([&](HWND window) {
    HWND item = GetDlgItem(window, IDC_HANDLED);
    // The button exists only once the dialog has been created, so it is subclassed from the hook,
    // before any ping is posted.
    button.SubclassWindow(item);
    for (WPARAM which : {kButtonTakes, kDialogTakes, kPassOn}) PostMessageA(item, kPing, which, 0);
    // Posted last, so the three pings leave the queue before the dialog ends.
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  VrSetModalLoopHook(nullptr);
  EXPECT_EQ(seen, kOfferedUpward);
}

TEST(ClassLibrary, RunLoopOffersMessagesFromTheirWindowUpUntilQuit) {
  constexpr int kExitCode = 3;
  Seen seen;
  Offered top("dialog", kDialogTakes, &seen);
  Offered button("button", kButtonTakes, &seen);
  ASSERT_TRUE(top.CreateEx(0, "Static", "", WS_POPUP, RECT{0, 0, 80, 40}, nullptr, 0));
  ASSERT_TRUE(button.CreateEx(0, "Button", "b", WS_CHILD, RECT{0, 0, 20, 20}, &top, IDC_HANDLED));
  for (WPARAM which : {kButtonTakes, kDialogTakes, kPassOn}) button.PostMessage(kPing, which);
  // WM_QUIT is retrieved only when no posted messages remain, so the pings queued above are
  // handled first. Its code, 3, becomes the result of Run.
  PostQuitMessage(kExitCode);
  CWinApp app("RunLoopTest");
  EXPECT_EQ(app.Run(), kExitCode);
  EXPECT_EQ(seen, kOfferedUpward);
  button.DestroyWindow();
  top.DestroyWindow();
}

}  // namespace

TEST(ClassLibrary, WrappersFreeWhatTheyHoldOnceAndGiveItUpOnDetach) {
  HMENU kept = nullptr;
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    HMENU first = menu.m_hMenu;
    ASSERT_TRUE(menu.CreatePopupMenu());  // the first one is destroyed
    EXPECT_FALSE(IsMenu(first));
    menu.AppendMenu(MF_STRING, 10, "Ten");
    EXPECT_EQ(GetMenuItemCount(menu.m_hMenu), 1);
    // Detach hands the handle to the caller, so the menu survives the end of the scope and must be
    // destroyed by hand.
    kept = menu.Detach();
  }
  EXPECT_TRUE(IsMenu(kept));
  DestroyMenu(kept);

  CImageList list;
  ASSERT_TRUE(list.Create(8, 8, ILC_COLOR32, 1, 0));
  CBitmap picture;
  ASSERT_TRUE(picture.CreateCompatibleBitmap(nullptr, 16, 8));
  // A picture 16 wide holds two 8-wide images: Add returns the index of the first, 0, and the
  // count becomes 2.
  EXPECT_EQ(list.Add(picture, static_cast<HBITMAP>(nullptr)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  HIMAGELIST old = list;
  ASSERT_TRUE(list.Create(8, 8, ILC_COLOR32, 1, 0));
  EXPECT_EQ(ImageList_GetImageCount(old), 0);  // gone with its pictures
  EXPECT_TRUE(list.DeleteImageList());
  EXPECT_FALSE(list.DeleteImageList());
}
