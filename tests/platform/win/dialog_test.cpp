/*
 * Drives dialogs built from the module's resource templates, then the common file dialogs, and
 * compares what they report with fixed values. Modal tests set a loop hook before calling
 * DialogBoxParamA, and the hook queues keys or ends the dialog, since the call itself does not
 * return until then. Modeless tests create the dialog, post keys, pump until an effect shows, and
 * destroy the dialog themselves. FormProc leaves its findings in a global that the fixture clears
 * before a test and reads afterwards. The file dialog test puts a hook in place of the user's
 * choice and checks the caller's buffers.
 */
#include <gtest/gtest.h>

#include "platform/resources.h"
#include "platform/win/controls.h"
#include "tests/data/platform/resource_ids.h"
#include "win_test_util.h"

namespace {

// What FormProc has seen of one dialog. The name and the check state are filled in only when an OK
// or Cancel command arrives, while commands grows with each click.
struct FormResult {
  LPARAM initParam = 0;
  std::string name;
  UINT remember = 0;
  std::vector<int> commands;
};
// Global so that captureless hooks and wait conditions can read it too; lParam stays free to carry
// a plain number such as 42.
FormResult g_form;

// Serves modal and modeless forms alike. After EndDialog a modeless dialog still exists, so those
// tests go on using it and call DestroyWindow at the end.
INT_PTR CALLBACK FormProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_form.initParam = lParam;
      // TRUE leaves the first focus to the dialog manager; the tests count on it landing in the
      // IDC_NAME edit.
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Filters out notifications such as EN_CHANGE from the edit. BN_CLICKED is 0, so the
      // commands that Enter and Escape produce pass as clicks too.
      if (HIWORD(wParam) == BN_CLICKED) g_form.commands.push_back(id);
      if (id == IDOK || id == IDCANCEL) {
        // Read before EndDialog, while the controls are still there to ask. Text longer than 63
        // characters would be cut.
        char text[64];
        GetDlgItemTextA(dialog, IDC_NAME, text, sizeof text);
        g_form.name = text;
        g_form.remember = IsDlgButtonChecked(dialog, IDC_REMEMBER);
        EndDialog(dialog, id);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The null name gives the running executable, whose resources hold the templates and pictures used
// here.
HINSTANCE Module() { return GetModuleHandleA(nullptr); }

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { g_form = FormResult(); }
  // Runs even when an ASSERT leaves the test early, so no hook with references to a finished
  // test's locals stays installed.
  void TearDown() override { VrSetModalLoopHook(nullptr); }
};

// The keys are queued at once and taken in order by the modal loop: the text goes to the edit, Tab
// moves to the check box, Space ticks it, and Enter there falls to the default button, OK.
TEST_F(DialogTest, ModalFormTakesTypedKeysAndEnterEndsItWithOk) {
  HWND seen = nullptr;
  VrSetModalLoopHook([&](HWND dialog) {
    seen = dialog;
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_NAME));
    VrTypeText("Alice B");
    VrPostKey(VK_TAB);
    VrPostKey(VK_SPACE, " ");
    VrPostKey(VK_RETURN, "\r");
  });
  const INT_PTR result = DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), nullptr, FormProc, 42);
  EXPECT_EQ(result, IDOK);
  EXPECT_NE(seen, nullptr);
  // The modal call destroys the dialog before it returns, so the handle kept by the hook no longer
  // names a window.
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_EQ(g_form.initParam, 42);
  EXPECT_EQ(g_form.name, "Alice B");
  EXPECT_EQ(g_form.remember, static_cast<UINT>(BST_CHECKED));
}

// FormProc copies the name for Cancel as well, so the "x" proves that the typed key was handled
// before the Escape.
TEST_F(DialogTest, EscapeEndsWithCancel) {
  VrSetModalLoopHook([](HWND) {
    VrTypeText("x");
    VrPostKey(VK_ESCAPE, "\x1b");
  });
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), nullptr, FormProc, 0), IDCANCEL);
  EXPECT_EQ(g_form.name, "x");
}

TEST_F(DialogTest, MissingTemplateGivesMinusOne) {
  // No template has the id 999. The answer is -1, which cannot be mistaken for a button id.
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCEA(999), nullptr, FormProc, 0), -1);
}

TEST_F(DialogTest, ModalDialogDisablesItsOwnerWhileItRuns) {
  HWND owner =
      CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  bool ownerEnabledDuring = true;
  VrSetModalLoopHook([&](HWND dialog) {
    // Must be sampled inside the loop, because the owner is enabled again by the time
    // DialogBoxParamA returns.
    ownerEnabledDuring = IsWindowEnabled(owner);
    EXPECT_EQ(GetParent(dialog), owner);
    // Ends the dialog without any command. The 7 is passed through as the result.
    EndDialog(dialog, 7);
  });
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), owner, FormProc, 0), 7);
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST_F(DialogTest, DialogUnitsComeFromTheTemplateFont) {
  HWND plain = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_PLAIN), nullptr, FormProc, 0);
  ASSERT_NE(plain, nullptr);
  // Four units across and eight down make one base unit, so this rectangle maps to the base unit
  // itself.
  RECT r{0, 0, 4, 8};
  MapDialogRect(plain, &r);
  const LONG units = GetDialogBaseUnits();
  EXPECT_EQ(r.right, LOWORD(units));
  EXPECT_EQ(r.bottom, HIWORD(units));
  RECT client;
  GetClientRect(plain, &client);
  // The template is 100 units wide. With a base unit 8 pixels wide, for example, that is 100 * 8 /
  // 4 = 200 pixels.
  EXPECT_EQ(client.right, MulDiv(100, LOWORD(units), 4));

  HWND form = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), nullptr, FormProc, 0);
  RECT unit{0, 0, 4, 8};
  MapDialogRect(form, &unit);
  EXPECT_GT(unit.right, 3);
  EXPECT_LT(unit.right, LOWORD(units));  // the 8-point face is smaller than the system font
  GetClientRect(form, &client);
  // Uses the form's own unit, not the system one: at 6 pixels, 186 units would give 279.
  EXPECT_EQ(client.right, MulDiv(186, unit.right, 4));
  // DS_CENTER: centred on the screen.
  RECT window;
  GetWindowRect(form, &window);
  // Halving an odd width or an odd screen size rounds, hence the tolerance of one pixel.
  EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  DestroyWindow(form);
  DestroyWindow(plain);
}

TEST_F(DialogTest, TabOrderMnemonicsAndDefaultId) {
  HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), nullptr, FormProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND edit = GetDlgItem(dialog, IDC_NAME);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(GetNextDlgTabItem(dialog, edit, FALSE), GetDlgItem(dialog, IDC_REMEMBER));
  // Backwards from the first tab stop the order wraps round to the last, which is Cancel.
  EXPECT_EQ(GetNextDlgTabItem(dialog, edit, TRUE), GetDlgItem(dialog, IDCANCEL));

  // Keys arrive through the toolkit's queue: each step waits for its effect.
  VrPostKey(VK_TAB, "\t", true);  // Shift+Tab wraps to Cancel
  // The result of the wait is not used; the EXPECT after it is what reports a key that had no
  // effect.
  wintest::PumpDialogUntil(dialog, [&] { return GetFocus() == GetDlgItem(dialog, IDCANCEL); });
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));

  VrPostKey('R', "r", false, true);  // Alt+R ticks "Remember me"
  wintest::PumpDialogUntil(dialog, [&] { return IsDlgButtonChecked(dialog, IDC_REMEMBER) == BST_CHECKED; });
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_REMEMBER), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_REMEMBER));

  VrPostKey('N', "n", false, true);  // Alt+N: the label hands the focus to the edit
  wintest::PumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
  EXPECT_EQ(GetFocus(), edit);

  VrPostKey('T', "t", false, true);  // Alt+T picks the second radio button
  wintest::PumpDialogUntil(dialog, [&] { return IsDlgButtonChecked(dialog, IDC_TWO) == BST_CHECKED; });
  // The wait looks at IDC_TWO alone, so the dialog settles before IDC_ONE is expected to be
  // cleared.
  wintest::Settle(dialog);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_TWO), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ONE), static_cast<UINT>(BST_UNCHECKED));

  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // Changes more than the stored id: the old default button loses the default style and the new
  // one gains it, as the next two checks show.
  SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  // The edit is no push button, so Enter goes to the default id, now IDCANCEL.
  SetFocus(edit);
  VrPostKey(VK_RETURN, "\r");
  // Waits for the last command, not for the first: the check box and radio button clicked above
  // may already be in the list.
  wintest::PumpDialogUntil(dialog, [] { return !g_form.commands.empty() && g_form.commands.back() == IDCANCEL; });
  ASSERT_FALSE(g_form.commands.empty());
  EXPECT_EQ(g_form.commands.back(), IDCANCEL);
  DestroyWindow(dialog);
}

// The default look is part of a button's type bits in its style, so reading them shows where the
// frame is at the moment.
LONG ButtonType(HWND dialog, int id) { return GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK; }

// The default button's frame is on the push button with the focus, and
// back on the dialog's default button when the focus goes elsewhere.
TEST_F(DialogTest, DefaultFrameFollowsTheFocusAmongPushButtons) {
  HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(100), nullptr, FormProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  EXPECT_EQ(ButtonType(dialog, IDOK), BS_DEFPUSHBUTTON);

  VrPostKey(VK_TAB, "\t", true);  // Shift+Tab: to Cancel
  wintest::PumpDialogUntil(dialog, [&] { return GetFocus() == GetDlgItem(dialog, IDCANCEL); });
  EXPECT_EQ(ButtonType(dialog, IDCANCEL), BS_DEFPUSHBUTTON);
  EXPECT_EQ(ButtonType(dialog, IDOK), BS_PUSHBUTTON);
  // The frame has moved to Cancel but the dialog's default id has not: the two are kept apart,
  // which is how the frame finds its way back to OK.
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // What the dialog shows: the dark frame around Cancel, none around OK.
  const std::string path = wintest::TempPath("default-frame.png");
  ASSERT_TRUE(VrSaveWindowPng(dialog, path.c_str()));
  HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(shot, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, shot);
  RECT ok, cancel;
  GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
  GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
  // Window rectangles are in screen coordinates and the picture starts at the client area's
  // corner. The 2 converts both corners of the rectangle.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&ok), 2);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&cancel), 2);
  EXPECT_EQ(GetPixel(dc, cancel.left + 1, cancel.top), RGB(0, 0, 0));
  EXPECT_NE(GetPixel(dc, ok.left + 1, ok.top), RGB(0, 0, 0));
  // The bitmap is still selected into the DC, and GDI does not delete a selected bitmap, so the DC
  // goes first.
  DeleteDC(dc);
  DeleteObject(shot);

  // Enter presses the button with the focus.
  VrPostKey(VK_RETURN, "\r");
  // Moving the focus by Tab clicks nothing, so the first command in the list is the one from
  // Enter.
  wintest::PumpDialogUntil(dialog, [] { return !g_form.commands.empty(); });
  ASSERT_FALSE(g_form.commands.empty());
  EXPECT_EQ(g_form.commands.back(), IDCANCEL);

  // Focus on a control that is not a push button gives the frame back to the default button.
  SetFocus(GetDlgItem(dialog, 1001));
  EXPECT_EQ(ButtonType(dialog, IDOK), BS_DEFPUSHBUTTON);
  EXPECT_EQ(ButtonType(dialog, IDCANCEL), BS_PUSHBUTTON);
  DestroyWindow(dialog);
}

// A greyed Close stops the close box only: Escape is the Cancel button's
// key, and stops only while that button is greyed.
TEST_F(DialogTest, TheCloseBoxStopsWhileClosingIsDisabledEscapeWhileCancelIs) {
  HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), nullptr, FormProc, 0);
  ShowWindow(dialog, SW_SHOW);
  // FALSE asks for the window's own copy of the menu, which can be changed; TRUE would reset it.
  HMENU system = GetSystemMenu(dialog, FALSE);
  ASSERT_NE(system, nullptr);
  EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Nothing is expected to happen, so there is no effect to wait for. The command count then goes
  // 0, 1, 1, 2 through the steps of this test.
  wintest::Settle(dialog);
  EXPECT_TRUE(g_form.commands.empty());
  VrPostKey(VK_ESCAPE, "\x1b");
  wintest::PumpDialogUntil(dialog, [] { return !g_form.commands.empty(); });
  ASSERT_EQ(g_form.commands.size(), 1u);
  EXPECT_EQ(g_form.commands[0], IDCANCEL);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  VrPostKey(VK_ESCAPE, "\x1b");
  wintest::Settle(dialog);
  EXPECT_EQ(g_form.commands.size(), 1u);
  EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
  PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  wintest::Settle(dialog);
  ASSERT_EQ(g_form.commands.size(), 2u);
  // The close box arrives as an IDCANCEL command, just as Escape does.
  EXPECT_EQ(g_form.commands[1], IDCANCEL);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, ItemTextAndCheckCalls) {
  HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), nullptr, FormProc, 0);
  EXPECT_TRUE(SetDlgItemTextA(dialog, IDC_NAME, "123"));
  BOOL ok = FALSE;
  EXPECT_EQ(GetDlgItemInt(dialog, IDC_NAME, &ok, FALSE), 123u);
  EXPECT_TRUE(ok);
  // The parameter is unsigned, so TRUE is what makes the text "-5" and not 4294967291.
  SetDlgItemInt(dialog, IDC_NAME, static_cast<UINT>(-5), TRUE);
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, IDC_NAME, &ok, TRUE)), -5);
  // Texts that are no number of the asked kind.
  struct NotANumber {
    const char* text;
    BOOL isSigned;
  };
  // A sign where none is allowed, one past the largest unsigned value, one past the largest signed
  // value, trailing text, no digits, and a number too large even for 64 bits.
  const NotANumber refused[] = {{"-5", FALSE}, {"4294967296", FALSE},         {"2147483648", TRUE}, {"12x", FALSE},
                                {"", TRUE},    {"99999999999999999999", TRUE}};
  for (const NotANumber& n : refused) {
    SCOPED_TRACE(n.text);
    SetDlgItemTextA(dialog, IDC_NAME, n.text);
    // Set to TRUE first, so the FALSE below must have been written by the call. The returned 0
    // alone could also be a real number.
    ok = TRUE;
    EXPECT_EQ(GetDlgItemInt(dialog, IDC_NAME, &ok, n.isSigned), 0u);
    EXPECT_FALSE(ok);
  }
  // A leading blank is skipped, and the largest unsigned value is still accepted.
  SetDlgItemTextA(dialog, IDC_NAME, " 4294967295");
  EXPECT_EQ(GetDlgItemInt(dialog, IDC_NAME, &ok, FALSE), 4294967295u);
  EXPECT_TRUE(ok);
  CheckRadioButton(dialog, IDC_ONE, IDC_TWO, IDC_ONE);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ONE), static_cast<UINT>(BST_CHECKED));
  CheckDlgButton(dialog, IDC_REMEMBER, BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_REMEMBER, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
  // Starts non-empty, so the empty string below shows that the call wrote the terminator although
  // the control does not exist.
  char text[8] = "x";
  EXPECT_EQ(GetDlgItemTextA(dialog, 4242, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
  DestroyWindow(dialog);
}

// A dialog procedure answers through DWLP_MSGRESULT, except for the messages
// whose answer is its own result.
INT_PTR CALLBACK AnswerProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_USER + 50) {
    // The stored value counts only because TRUE follows; TRUE itself is not what the sender gets.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 99);
    return TRUE;
  }
  if (message == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
  return message == WM_INITDIALOG;
}

TEST_F(DialogTest, ProcedureResultsFollowTheDialogConvention) {
  HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_PLAIN), nullptr, AnswerProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendMessageA(dialog, WM_USER + 50, 0, 0), 99);
  EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORDLG, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
  // The procedure returns FALSE here, so the answer is 0 and the 99 stored earlier does not leak
  // into it.
  EXPECT_EQ(SendMessageA(dialog, WM_USER + 51, 0, 0), 0);
  // The white brush paints the dialog's background.
  ShowWindow(dialog, SW_SHOW);
  // Paints at once, without waiting for a message loop, so the pixel read next is already drawn.
  UpdateWindow(dialog);
  HDC dc = GetDC(dialog);
  EXPECT_EQ(GetPixel(dc, 1, 30), RGB(255, 255, 255));
  ReleaseDC(dialog, dc);
  DestroyWindow(dialog);
}

// EN_CHANGE reaches the dialog when the text changes.
int g_changes = 0;
INT_PTR CALLBACK ChangeProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_NAME && HIWORD(wParam) == EN_CHANGE) ++g_changes;
  return message == WM_INITDIALOG;
}

TEST_F(DialogTest, EditReportsChanges) {
  // The fixture resets only g_form, so this counter is cleared here.
  g_changes = 0;
  HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), nullptr, ChangeProc, 0);
  ShowWindow(dialog, SW_SHOW);
  EXPECT_EQ(g_changes, 0);
  VrTypeText("ab");
  wintest::PumpDialogUntil(dialog, [] { return g_changes >= 2; });
  // The wait stops at two changes; settling afterwards lets a surplus notification show up and
  // break the exact count.
  wintest::Settle(dialog);
  EXPECT_EQ(g_changes, 2);
  VrPostKey(VK_BACK, "\b");
  wintest::PumpDialogUntil(dialog, [] { return g_changes >= 3; });
  wintest::Settle(dialog);
  EXPECT_EQ(g_changes, 3);
  char text[8];
  GetDlgItemTextA(dialog, IDC_NAME, text, sizeof text);
  EXPECT_STREQ(text, "a");
  DestroyWindow(dialog);
}

TEST_F(DialogTest, ScreenshotOfTheTemplatedFormShowsItsParts) {
  HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_FORM), nullptr, FormProc, 0);
  ShowWindow(dialog, SW_SHOW);
  SetDlgItemTextA(dialog, IDC_NAME, "Alice");
  CheckDlgButton(dialog, IDC_REMEMBER, BST_CHECKED);
  CheckRadioButton(dialog, IDC_ONE, IDC_TWO, IDC_ONE);
  // Lets pending painting finish, so the picture holds the text and ticks set just above.
  wintest::Settle(dialog);
  const std::string path = wintest::TempPath("form.png");
  ASSERT_TRUE(VrSaveWindowPng(dialog, path.c_str()));

  // Read the picture back through the layer's own loader.
  HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(shot, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, shot);
  RECT client;
  GetClientRect(dialog, &client);
  BITMAP bm;
  GetObjectA(shot, sizeof bm, &bm);
  // The saved picture covers the client area only, so client coordinates can be used directly as
  // pixel positions below.
  EXPECT_EQ(bm.bmWidth, client.right);
  EXPECT_EQ(bm.bmHeight, client.bottom);
  // The dialog face, the picture's red corner, the white edit field.
  EXPECT_EQ(GetPixel(dc, 2, 2), GetSysColor(COLOR_BTNFACE));
  RECT picture;
  GetWindowRect(GetDlgItem(dialog, IDC_PICTURE), &picture);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&picture), 2);
  EXPECT_EQ(picture.right - picture.left, 32);  // the control took the picture's size
  EXPECT_EQ(GetPixel(dc, picture.left + 2, picture.top + 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, picture.left + 20, picture.top + 4), RGB(30, 80, 200));
  RECT edit;
  GetWindowRect(GetDlgItem(dialog, IDC_NAME), &edit);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&edit), 2);
  // Near the lower right corner, away from the short text at the left.
  EXPECT_EQ(GetPixel(dc, edit.right - 4, edit.bottom - 4), RGB(255, 255, 255));
  // The default button's black frame, the other button's raised edge.
  RECT ok, cancel;
  GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
  GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&ok), 2);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&cancel), 2);
  EXPECT_EQ(GetPixel(dc, ok.left, ok.top), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, cancel.left + 1, cancel.top + 1), RGB(255, 255, 255));
  // Text of the label is drawn in the text colour.
  bool dark = false;
  // Searches rows 0 to 29 and columns 8 to 39 and stops at the first pixel that is exactly black.
  for (int y = 9 * 0; y < 30 && !dark; ++y)
    for (int x = 8; x < 40 && !dark; ++x) dark = GetPixel(dc, x, y) == RGB(0, 0, 0);
  EXPECT_TRUE(dark);
  DeleteDC(dc);
  DeleteObject(shot);
  DestroyWindow(dialog);
}

}  // namespace

namespace {

TEST_F(DialogTest, TemplatesAndPicturesAreFoundByNameInAnyCase) {
  VrSetModalLoopHook([](HWND dialog) {
    char caption[16];
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Named");
    VrPostKey(VK_RETURN, "\r");
  });
  EXPECT_EQ(DialogBoxParamA(Module(), "namedform", nullptr, FormProc, 0), IDOK);
  HRSRC found = FindResourceA(Module(), "NamedForm", RT_DIALOG);
  ASSERT_NE(found, nullptr);
  EXPECT_NE(LockResource(LoadResource(Module(), found)), nullptr);
  // Names are looked up within a type, so a dialog's name finds no bitmap.
  EXPECT_EQ(FindResourceA(Module(), "NamedForm", RT_BITMAP), nullptr);
  HBITMAP logo = LoadBitmapA(Module(), "logo");
  ASSERT_NE(logo, nullptr);
  BITMAP bm{};
  GetObjectA(logo, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  // A bitmap from LoadBitmapA belongs to the caller, unlike the resource locked above, which needs
  // no release.
  DeleteObject(logo);
}

}  // namespace

namespace {

// The hook holds answer by reference, so each assignment to it decides what the next call "picks",
// and an empty list means the user cancelled. The latest request stays in seen for checking.
TEST(FileDialogs, FiltersFolderDefaultExtensionAndSeveralFiles) {
  VrFileDialogRequest seen{};
  std::vector<std::string> answer;
  VrSetFileDialogHook([&](const VrFileDialogRequest& request, int* filter) {
    seen = request;
    *filter = 2;
    return answer;
  });
  char file[64] = "/shows/old.show";
  OPENFILENAMEA save{};
  save.lStructSize = sizeof save;
  // Pairs of label and pattern, each ended by a zero. The literal's own terminator supplies the
  // second zero that closes the list.
  save.lpstrFilter = "Shows\0*.show\0All files\0*.*\0";
  save.nFilterIndex = 1;
  // Used both ways: its path gives the starting folder and name, and the chosen path is written
  // back over it.
  save.lpstrFile = file;
  save.nMaxFile = sizeof file;
  save.lpstrDefExt = "show";
  save.lpstrTitle = "Save As";
  answer = {"/shows/new"};
  ASSERT_TRUE(GetSaveFileNameA(&save));
  EXPECT_TRUE(seen.save);
  EXPECT_EQ(seen.folder, "/shows");
  EXPECT_EQ(seen.name, "old.show");
  ASSERT_EQ(seen.filters.size(), 2u);
  EXPECT_EQ(seen.filters[1].second, "*.*");
  // The chosen name had no extension, so the default one was added together with its dot.
  EXPECT_STREQ(file, "/shows/new.show");
  // "/shows/" is 7 characters, so the name starts at 7; "new" fills 7 to 9, the dot is at 10 and
  // the extension starts at 11.
  EXPECT_EQ(save.nFileOffset, 7);
  EXPECT_EQ(save.nFileExtension, 11);
  EXPECT_EQ(save.nFilterIndex, 2u);

  // Several files: the folder, then each name.
  char files[64] = "";
  OPENFILENAMEA open{};
  open.lStructSize = sizeof open;
  open.lpstrFile = files;
  open.nMaxFile = sizeof files;
  open.lpstrInitialDir = "/pictures";
  // With OFN_EXPLORER the folder and names are separated by zeros.
  open.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
  answer = {"/pictures/a.jpg", "/pictures/b.jpg"};
  ASSERT_TRUE(GetOpenFileNameA(&open));
  EXPECT_EQ(seen.folder, "/pictures");
  EXPECT_TRUE(seen.multiple);
  // 9 characters and a zero for the folder, 5 and a zero for each name, and a closing zero: 10 + 6
  // + 6 + 1 = 23. The explicit length keeps the embedded zeros in the comparison.
  EXPECT_EQ(std::string(files, 23), std::string("/pictures\0a.jpg\0b.jpg\0\0", 23));
  EXPECT_EQ(open.nFileOffset, 10);

  // Too small a buffer: the size needed in its first two bytes.
  char tiny[8] = "";
  open.lpstrFile = tiny;
  open.nMaxFile = sizeof tiny;
  EXPECT_FALSE(GetOpenFileNameA(&open));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD needed = 0;
  memcpy(&needed, tiny, sizeof needed);
  // The same 23 bytes as above, closing zeros included, since answer still holds the two files.
  EXPECT_EQ(needed, 23);
  // Cancelled: FALSE and no error.
  answer.clear();
  // The large buffer is back, so an empty answer is the only reason left for FALSE.
  open.lpstrFile = files;
  open.nMaxFile = sizeof files;
  EXPECT_FALSE(GetOpenFileNameA(&open));
  // Zero tells a cancel from a failure, and shows that the earlier buffer error does not linger.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // This test has no fixture to remove the hook, which refers to locals of this function.
  VrSetFileDialogHook(nullptr);
}

}  // namespace
