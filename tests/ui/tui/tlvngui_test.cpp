// The build tree's skinned-UI library, as the program binds it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/win/common_controls.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/image_list.h"
#include "platform/win/message_box.h"
#include "platform/win/message_loop.h"
#include "platform/win/test_support.h"
#include "platform/win/ui_resources.h"
#include "skin_library_env.h"
#include "tests/data/ui/resource_ids.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_window_class.h"

namespace {

// The returned pointer refers to resource data that belongs to the program's module, so callers
// neither free nor change it. An id that isn't found gives nullptr.
const DLGTEMPLATE* TestTemplate(int id) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_DIALOG);
  return found ? static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, found))) : nullptr;
}

// The buffer starts as an empty string, so a missing control gives "" and shows up as a mismatch
// in the caller's comparison.
std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A bottom-up DIB section of the size and depth; its pixels in `bits`.
HBITMAP MakeDib(int width, int height, int bitCount, void** bits) {
  // A positive biHeight puts the bottom row first in memory. The tests write the same bytes to
  // each row, so this order makes no difference to them. GDI owns the pixels behind `bits`, which
  // are gone once the bitmap is deleted.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// TRUE for WM_INITDIALOG lets the dialog manager set the initial focus. FALSE for other messages
// leaves them to the default handling, so a dialog with this procedure ends when a test's hook
// calls EndDialog.
INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

const TUIDIALOGINFO kInfo{12, 0x7F7F, 0};

// SetUp stops a test early if the library can't be loaded or its controls can't be initialised,
// because the window classes used below come from there.
class TlvnguiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(TUIGetLibraryModule(), nullptr);
    ASSERT_TRUE(TUIInitControls(0));
  }
  // The hooks are lambdas that often capture a test's locals by reference. Clearing the hook here
  // keeps a later modal loop from calling one whose locals no longer exist.
  void TearDown() override { VrSetModalLoopHook(nullptr); }
};

}  // namespace

TEST_F(TlvnguiTest, ItIsVersion112AndRegistersItsClassesForEveryone) {
  // The major number is in the high word and the minor number in the low word: 0x0001000C is 1 and
  // 12, hence 112.
  EXPECT_EQ(TUIGetVersion(), 0x0001000Cu);
  for (const char* name : {"TUIButton", "TUIStatic", "TUITab", "TUIProgress", "TUIEdit", "TUIScrollBar", "TUIWindow"}) {
    WNDCLASSA windowClass{};
    // The lookup passes the program's own module handle, so it tests that the classes can be found
    // from outside the library.
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), name, &windowClass)) << name;
  }
}

TEST_F(TlvnguiTest, PatchedTemplatesUseTheSkinnedClassesAndStayUsable) {
  for (int id : {IDD_SKINNED, IDD_CLASSIC}) {
    const DLGTEMPLATE* original = TestTemplate(id);
    ASSERT_NE(original, nullptr);
    // Patching takes two calls: with a null buffer it answers the number of bytes needed, and with
    // a buffer it writes the template and answers the same number. Both calls need the same
    // template and info record for the sizes to agree.
    const UINT size = _TUIPatchDialog(original, nullptr, &kInfo);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> patched(size);
    EXPECT_EQ(_TUIPatchDialog(original, patched.data(), &kInfo), size);
    HWND dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<const DLGTEMPLATE*>(patched.data()), nullptr,
                                             QuietProc, 0);
    ASSERT_NE(dialog, nullptr) << id;
    if (id == IDD_SKINNED) {
      EXPECT_EQ(ClassOf(GetDlgItem(dialog, IDC_LABEL)), "TUIStatic");
      EXPECT_EQ(ClassOf(GetDlgItem(dialog, IDC_EDIT)), "TUIEdit");
      EXPECT_EQ(ClassOf(GetDlgItem(dialog, IDC_CHECK)), "TUIButton");
      EXPECT_EQ(ClassOf(GetDlgItem(dialog, IDC_PROGRESS)), "TUIProgress");
      EXPECT_EQ(GetDlgItem(dialog, IDC_CUSTOM), nullptr);  // an unknown class is kept, and fails as it would
      EXPECT_EQ(ClassOf(GetDlgItem(dialog, IDOK)), "TUIButton");
      char text[16];
      GetDlgItemTextA(dialog, IDCANCEL, text, sizeof text);
      EXPECT_STREQ(text, "Cancel");
    } else {
      EXPECT_EQ(ClassOf(GetDlgItem(dialog, IDC_CLASSIC_TEXT)), "TUIStatic");
      EXPECT_EQ(ClassOf(GetDlgItem(dialog, IDC_GO)), "TUIButton");
    }
    DestroyWindow(dialog);
  }
}

TEST_F(TlvnguiTest, SkinnedModalDialogRunsWithItsProcedure) {
  HWND seen = nullptr;
  COLORREF background = CLR_INVALID, labelBackground = CLR_INVALID;
  // The hook runs while the dialog is open inside the modal call below. Whatever is checked after
  // that call has to be copied into locals here, since the dialog is gone by then.
  VrSetModalLoopHook([&](HWND dialog) {
    seen = dialog;
    EXPECT_EQ(ClassOf(GetDlgItem(dialog, IDOK)), "TUIButton");
    // The check box is skinned and still a check box.
    SendDlgItemMessageA(dialog, IDC_CHECK, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CHECK), static_cast<UINT>(BST_CHECKED));
    // WM_USER + 2 is the progress bar's PBM_SETPOS and WM_USER + 8 its PBM_GETPOS, so the skinned
    // class has to answer the common control's own messages.
    SendDlgItemMessageA(dialog, IDC_PROGRESS, WM_USER + 2, 60, 0);  // progress at 60 of 100
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PROGRESS, WM_USER + 8, 0, 0), 60);
    SendDlgItemMessageA(dialog, IDC_PROGRESS, TUI_PM_SETSKIN, 0, 1);
    // The skin's background, behind the dialog and behind its labels.
    UpdateWindow(dialog);
    // UpdateWindow has to come first: GetPixel reads what is already on the window, and painting
    // that is still pending would not be there yet.
    HDC dc = GetDC(dialog);
    background = GetPixel(dc, 1, 1);
    RECT label;
    GetWindowRect(GetDlgItem(dialog, IDC_LABEL), &label);
    // GetWindowRect answers in screen coordinates. Mapping the rectangle as two points turns it
    // into the dialog's client coordinates, which its DC uses. Right and bottom lie just outside
    // the label, hence the - 1 for its last pixel.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&label), 2);
    labelBackground = GetPixel(dc, label.right - 1, label.bottom - 1);
    ReleaseDC(dialog, dc);
    VrSaveWindowPng(dialog, (std::string(VR_BIN_DIR) + "/../test-tmp/skinned_dialog.png").c_str());
    EndDialog(dialog, 77);
  });
  EXPECT_EQ(TUIDialogBoxIndirectParamEx(nullptr, TestTemplate(IDD_SKINNED), nullptr, QuietProc, 0, &kInfo), 77);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(background, TUIGetColor(0, 0));
  EXPECT_EQ(labelBackground, TUIGetColor(0, 0));
  EXPECT_NE(background, GetSysColor(COLOR_BTNFACE));  // skinned, not the plain look
  // A missing template is answered with -1, the failure value of the system's DialogBox functions,
  // which can't be confused with the 77 that EndDialog passed above.
  EXPECT_EQ(TUIDialogBoxIndirectParamEx(nullptr, nullptr, nullptr, QuietProc, 0, &kInfo), -1);
}

namespace {

constexpr COLORREF kOwnBackground = RGB(250, 200, 120);

// A dialog that paints its own background, as the gradient pages do.
INT_PTR CALLBACK OwnBackgroundProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_ERASEBKGND) return FALSE;
  RECT client{};
  GetClientRect(dialog, &client);
  HBRUSH brush = CreateSolidBrush(kOwnBackground);
  FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
  DeleteObject(brush);
  // A dialog procedure's return value only says whether it handled the message. The message's real
  // result goes through DWLP_MSGRESULT, and TRUE there says the background is already erased, so
  // the default erase doesn't paint over it.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

}  // namespace

// The skin draws texts and check boxes over whatever their dialog paints;
// a read-only field keeps the dialog colour of the skin.
TEST_F(TlvnguiTest, TextsAndCheckBoxesShowTheDialogsOwnBackground) {
  struct Spot {
    const char* what;
    int id;
    COLORREF expected;
  };
  const Spot spots[] = {
      {"label", IDC_LABEL, kOwnBackground},
      {"check box", IDC_CHECK, kOwnBackground},
      {"read-only field", IDC_EDIT, TUIGetColor(0, 0)},
  };
  // Filled in the order of `spots`, so the same index finds the colour seen and the one expected.
  std::vector<COLORREF> seen;
  VrSetModalLoopHook([&](HWND dialog) {
    SendDlgItemMessageA(dialog, IDC_EDIT, EM_SETREADONLY, TRUE, 0);
    const std::string path = std::string(VR_BIN_DIR) + "/../test-tmp/skinned_own_background.png";
    EXPECT_TRUE(VrSaveWindowPng(dialog, path.c_str()));
    // The colours are read from the saved picture, loaded back as a bitmap. The bitmap has to be
    // selected out of the DC again before it is deleted, because GDI doesn't delete a selected
    // one.
    HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    for (const Spot& s : spots) {
      // The control's last pixel but one: past any text it shows.
      RECT r{};
      GetWindowRect(GetDlgItem(dialog, s.id), &r);
      POINT p{r.right - 3, r.bottom - 3};
      ScreenToClient(dialog, &p);
      seen.push_back(GetPixel(dc, p.x, p.y));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    EndDialog(dialog, IDOK);
  });
  EXPECT_EQ(TUIDialogBoxIndirectParamEx(nullptr, TestTemplate(IDD_SKINNED), nullptr, OwnBackgroundProc, 0, &kInfo),
            IDOK);
  // If the hook never ran, `seen` would be empty and the loop below would check nothing, so the
  // count is asserted first.
  ASSERT_EQ(seen.size(), std::size(spots));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], spots[i].expected) << spots[i].what;
}

TEST_F(TlvnguiTest, TintingGivesTheKeyColourThePassedColour) {
  void* bits = nullptr;
  HBITMAP bitmap = MakeDib(3, 2, 24, &bits);
  ASSERT_NE(bitmap, nullptr);
  // Rows of 3 pixels are padded to 12 bytes: magenta, red, magenta.
  auto* p = static_cast<uint8_t*>(bits);
  // Pixels of 24 bits are stored as blue, green, red: FF 00 FF is magenta and 00 00 FF is red. The
  // tint RGB(0x10, 0x20, 0x30) therefore appears in memory as 30 20 10, while the red pixel in the
  // middle must stay as it was.
  const uint8_t row[9] = {0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF};
  std::memcpy(p, row, 9);
  std::memcpy(p + 12, row, 9);
  EXPECT_TRUE(_TUITintBitmap(bitmap, RGB(0x10, 0x20, 0x30), -1));
  const uint8_t tinted[9] = {0x30, 0x20, 0x10, 0x00, 0x00, 0xFF, 0x30, 0x20, 0x10};
  EXPECT_EQ(std::memcmp(p, tinted, 9), 0);
  EXPECT_EQ(std::memcmp(p + 12, tinted, 9), 0);
  DeleteObject(bitmap);
  EXPECT_FALSE(_TUITintBitmap(nullptr, 0, -1));
}

TEST_F(TlvnguiTest, ColoursOfTheIndicesCallersPass) {
  EXPECT_EQ(TUIGetSysColor(COLOR_BTNFACE, 0), GetSysColor(COLOR_BTNFACE));
  for (int index : {1, 2, 3, 7, 15, 20, 21, 32}) EXPECT_NE(TUIGetColor(index, 0), CLR_INVALID) << index;
  EXPECT_NE(TUIGetColor(7, 0), TUIGetColor(0, 0));  // text stands out from the background
  // A value too large to be an index comes back unchanged as a colour. RGB(1, 2, 3) is 0x030201,
  // and with 0x100000 set it is 0x130201, which is also the answer.
  EXPECT_EQ(TUIGetColor(static_cast<int>(RGB(1, 2, 3) | 0x100000), 0), RGB(1, 2, 3) | 0x100000u);
}

TEST_F(TlvnguiTest, EnableCloseButtonGreysAndRestoresTheCloseCommand) {
  HWND window =
      CreateWindowExA(0, "TUIWindow", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // With FALSE, GetSystemMenu gives the window's own copy of the menu, so this one handle shows
  // both the greying and the restoring.
  HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  EnableCloseButton(window, FALSE);
  EXPECT_TRUE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  EnableCloseButton(window, TRUE);
  EXPECT_FALSE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(_TUIWindowControlMessage(window, 11, 0, 0), 0);  // other codes mean nothing
  DestroyWindow(window);
}

// The order of the three parts matters. Success is remembered for the process, as the last part
// shows, so the first part needs a process in which TUIEnsureInitialized hasn't yet succeeded.
TEST(TuiControls, EnsureInitializedAsksUntilTheControlsAreInitialised) {
  {
    skintest::SkinLibraryScope scope("none");
    EXPECT_FALSE(TUIEnsureInitialized(0));
    EXPECT_FALSE(TUIEnsureInitialized(0));  // asks again
  }
  EXPECT_TRUE(TUIEnsureInitialized(0));
  {
    skintest::SkinLibraryScope scope("none");
    EXPECT_TRUE(TUIEnsureInitialized(0));  // once done, at once
  }
}

TEST(TuiControls, WindowClassesAreCopiedFromTUIWindowOnce) {
  ASSERT_TRUE(TUIInitControls(0));
  // The class name is built from the arguments. With no icon, cursor or brush it is the short form
  // with two colons; the call with a brush below gives the long form with five. Equal arguments
  // give the same name, so asking again is harmless.
  const std::string shortName = RegisterTUIWndClass(0, nullptr, nullptr, nullptr);
  EXPECT_EQ(shortName.rfind("TUI:", 0), 0u);
  EXPECT_EQ(std::count(shortName.begin(), shortName.end(), ':'), 2);
  EXPECT_EQ(RegisterTUIWndClass(0, nullptr, nullptr, nullptr), shortName);

  HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
  const std::string longName = RegisterTUIWndClass(CS_DBLCLKS, nullptr, brush, nullptr);
  EXPECT_EQ(std::count(longName.begin(), longName.end(), ':'), 5);
  WNDCLASSA windowClass{};
  // The class is looked up in the module that contains RegisterTUIWndClass, since a class that
  // isn't global is found only under the module it was registered for.
  ASSERT_TRUE(GetClassInfoA(VrModuleFromAddress(reinterpret_cast<const void*>(&RegisterTUIWndClass)), longName.c_str(),
                            &windowClass));
  EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(windowClass.hbrBackground, brush);
  HWND window = CreateWindowExA(0, longName.c_str(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(window, nullptr);
  DestroyWindow(window);
}

TEST_F(TlvnguiTest, ScrollCallsReachTheSkinnedScrollBar) {
  HWND bar =
      CreateWindowExA(0, "TUIScrollBar", "", WS_POPUP | SBS_VERT, 0, 0, 16, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(TUISetScrollRange(bar, SB_CTL, 0, 50, FALSE));
  TUISetScrollPos(bar, SB_CTL, 20, TRUE);
  EXPECT_EQ(TUIGetScrollPos(bar, SB_CTL), 20);
  SCROLLINFO info{};
  // cbSize tells the call which form of SCROLLINFO it is given, so it has to be set before the
  // structure is passed.
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  EXPECT_TRUE(TUIGetScrollInfo(bar, SB_CTL, &info));
  EXPECT_EQ(info.nMax, 50);
  DestroyWindow(bar);
}

TEST_F(TlvnguiTest, AButtonShowsThePictureOfItsStateFromItsOwnCopyOfTheList) {
  // Three 16 x 16 pictures side by side: red (normal), green (pressed), blue
  // (disabled).
  void* bits = nullptr;
  HBITMAP strip = MakeDib(48, 16, 32, &bits);
  auto* pixels = static_cast<uint32_t*>(bits);
  // These pixels are 0xAARRGGBB, while a COLORREF keeps red in the lowest byte. 0xFFFF0000 is thus
  // read back from the window as RGB(0xFF, 0, 0).
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) pixels[y * 48 + x] = x < 16 ? 0xFFFF0000u : x < 32 ? 0xFF00FF00u : 0xFF0000FFu;
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 3, 0);
  ASSERT_EQ(ImageList_Add(list, strip, nullptr), 0);
  DeleteObject(strip);

  HWND button = CreateWindowExA(0, "TUIButton", "", WS_POPUP | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 40, 30, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  SendMessageA(button, TUI_BM_PREPAREIMAGES, 1, 0);
  // The low word of wParam is the first picture's index and the high word is the layout. Layout 1
  // takes three pictures: normal, pressed and disabled.
  SendMessageA(button, TUI_BM_SETIMAGELIST, MAKEWPARAM(0, 1), reinterpret_cast<LPARAM>(list));
  // A push-like check box is a button too, pressed while it is checked.
  HWND check = CreateWindowExA(0, "TUIButton", "", WS_POPUP | WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE, 50, 0, 40, 30,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(check, nullptr);
  SendMessageA(check, TUI_BM_SETIMAGELIST, MAKEWPARAM(0, 1), reinterpret_cast<LPARAM>(list));
  ImageList_Destroy(list);  // as most callers do
  auto checkMiddle = [&] {
    UpdateWindow(check);
    HDC dc = GetDC(check);
    const COLORREF color = GetPixel(dc, 20, 15);
    ReleaseDC(check, dc);
    return color;
  };
  EXPECT_EQ(checkMiddle(), RGB(0xFF, 0, 0));
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  // Layout 1 has no pictures of its own for the checked state, so a checked button borrows the
  // pressed one, green.
  EXPECT_EQ(checkMiddle(), RGB(0, 0xFF, 0));
  DestroyWindow(check);

  auto middle = [&] {
    UpdateWindow(button);
    HDC dc = GetDC(button);
    const COLORREF color = GetPixel(dc, 20, 15);
    ReleaseDC(button, dc);
    return color;
  };
  EXPECT_EQ(middle(), RGB(0xFF, 0, 0));
  VrSaveWindowPng(button, (std::string(VR_BIN_DIR) + "/../test-tmp/skinned_picture_button.png").c_str());
  EnableWindow(button, FALSE);
  EXPECT_EQ(middle(), RGB(0, 0, 0xFF));
  DestroyWindow(button);
}

TEST_F(TlvnguiTest, AButtonTakesItsPicturesFromItsFirstIndexInEachLayout) {
  // Nine 16 x 16 pictures of distinct colours; the buttons start at picture 2.
  constexpr int kCount = 9;
  // The two greys before picture 2 are there to expose a wrong start: a button that ignored its
  // first index would show picture 0 or 1.
  constexpr uint32_t kColours[kCount] = {0xFF101010, 0xFF202020, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                         0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFF808080};
  void* bits = nullptr;
  HBITMAP strip = MakeDib(16 * kCount, 16, 32, &bits);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16 * kCount; ++x) pixels[y * 16 * kCount + x] = kColours[x / 16];
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, kCount, 0);
  ASSERT_EQ(ImageList_Add(list, strip, nullptr), 0);
  DeleteObject(strip);
  // Turns 0xAARRGGBB into a COLORREF to compare: 0xFFFF0000 becomes RGB(255, 0, 0) and gives 2. A
  // colour that belongs to no picture, such as a greyed one, gives -1.
  auto pictureOf = [&](COLORREF shown) {
    for (int i = 0; i < kCount; ++i)
      if (shown == RGB((kColours[i] >> 16) & 0xFF, (kColours[i] >> 8) & 0xFF, kColours[i] & 0xFF)) return i;
    return -1;
  };

  const struct {
    WORD layout;
    int cells;  // pictures per button
  } cases[] = {{0, 1}, {1, 3}, {3, 6}};
  constexpr int kFirst = 2;
  for (const auto& c : cases) {
    HWND button = CreateWindowExA(0, "TUIButton", "", WS_POPUP | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 40, 30, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    SendMessageA(button, TUI_BM_SETIMAGELIST, MAKEWPARAM(kFirst, c.layout), reinterpret_cast<LPARAM>(list));
    SetFocus(nullptr);  // the plain state, not the focused one
    auto shown = [&] {
      UpdateWindow(button);
      HDC dc = GetDC(button);
      const int picture = pictureOf(GetPixel(dc, 20, 15));
      ReleaseDC(button, dc);
      return picture;
    };
    EXPECT_EQ(shown(), kFirst) << "layout " << c.layout;
    EnableWindow(button, FALSE);
    const int disabled = shown();
    // A single picture is greyed; with more, every state's picture lies
    // within the button's own cells.
    if (c.cells == 1) {
      EXPECT_EQ(disabled, -1) << "layout " << c.layout;
      DestroyWindow(button);
      continue;
    }
    // With the first picture at 2, layout 1 may use pictures 2 to 4 and layout 3 pictures 2 to 7,
    // so picture 8 must not appear in either.
    EXPECT_GE(disabled, kFirst) << "layout " << c.layout;
    EXPECT_LT(disabled, kFirst + c.cells) << "layout " << c.layout;
    if (c.cells > 1) {
      EXPECT_NE(disabled, kFirst) << "layout " << c.layout;
    }
    DestroyWindow(button);
  }
  ImageList_Destroy(list);
}

TEST_F(TlvnguiTest, TheColourChooserAnswersTheChosenColour) {
  COLORREF custom[16] = {};
  custom[3] = RGB(1, 2, 3);
  // One record serves all three runs below, so the colour chosen in one run is the starting colour
  // of the next. It points at `custom`, which has to outlive the calls.
  TUICOLORDIALOG record{36, nullptr, 7, 0, 0, RGB(200, 100, 50), 0, 0, custom};

  // Typed values.
  VrSetModalLoopHook([](HWND dialog) {
    SetDlgItemInt(dialog, 130, 10, FALSE);
    SetDlgItemInt(dialog, 131, 20, FALSE);
    SetDlgItemInt(dialog, 132, 300, FALSE);      // more than 255 is 255
    // Fields 130, 131 and 132 hold red, green and blue. 3000000020 is above 2147483647, and
    // wrapped into an int it would be negative and no longer count as more than 255. It must give
    // 255, so the result is RGB(10, 255, 255).
    SetDlgItemTextA(dialog, 131, "3000000020");  // even beyond the range of int
    VrSaveWindowPng(dialog, (std::string(VR_BIN_DIR) + "/../test-tmp/skinned_colour_chooser.png").c_str());
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(TUIDialogColor(&record));
  EXPECT_EQ(record.color, RGB(10, 255, 255));

  // A custom colour picked.
  VrSetModalLoopHook([](HWND dialog) {
    // Control 103 is the swatch of custom[3], so clicking it picks RGB(1, 2, 3).
    HWND swatch = GetDlgItem(dialog, 103);
    VrPostClick(swatch, 3, 3);
    VrPumpMessages();
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(TUIDialogColorEx(&record, 0));
  EXPECT_EQ(record.color, RGB(1, 2, 3));

  // Cancelled: the colour stays.
  VrSetModalLoopHook([](HWND dialog) {
    SetDlgItemInt(dialog, 130, 99, FALSE);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(TUIDialogColor(&record));
  EXPECT_EQ(record.color, RGB(1, 2, 3));
}

TEST_F(TlvnguiTest, TheSkinnedMessageBoxAnswersAsTheSystemsDoes) {
  std::string caption, noClass;
  // Each button's left edge is paired with its id. Children are walked in Z-order, which needn't
  // be their order on screen, so sorting the pairs afterwards puts the buttons from left to right.
  std::vector<std::pair<LONG, int>> row;
  VrSetModalLoopHook([&](HWND box) {
    char text[64];
    GetWindowTextA(box, text, sizeof text);
    caption = text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      const int id = GetDlgCtrlID(child);
      RECT r;
      GetWindowRect(child, &r);
      // The ids from IDOK (1) to IDNO (7) cover the standard message box buttons. The test keeps
      // out the box's other children, such as its text.
      if (id >= IDOK && id <= IDNO) row.push_back({r.left, id});
    }
    noClass = ClassOf(GetDlgItem(box, IDNO));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDNO);  // the second button is the default
    VrSaveWindowPng(box, (std::string(VR_BIN_DIR) + "/../test-tmp/skinned_message_box.png").c_str());
    RECT r;
    GetClientRect(GetDlgItem(box, IDNO), &r);
    // The click is only posted here. The box's modal loop handles it after the hook has returned,
    // so the answer takes the same path as a user's click.
    VrPostClick(GetDlgItem(box, IDNO), r.right / 2, r.bottom / 2);
  });
  EXPECT_EQ(TUIMessageBox(nullptr, "Replace the sound track of the show?", "Sound",
                          MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(caption, "Sound");
  EXPECT_EQ(noClass, "TUIButton");
  std::sort(row.begin(), row.end());
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].second, IDYES);
  EXPECT_EQ(row[1].second, IDNO);
  EXPECT_EQ(row[2].second, IDCANCEL);

  // Esc closes a box with OK alone, answering OK.
  VrSetModalLoopHook([](HWND) { VrPostKey(VK_ESCAPE, "\x1b"); });
  EXPECT_EQ(TUIMessageBoxEx(nullptr, "Done.", nullptr, MB_OK, 0), IDOK);

  // Which boxes may be closed without an answer.
  const struct {
    UINT flags;
    bool closable;
  } cases[] = {{MB_OK, true}, {MB_OKCANCEL, true}, {MB_YESNO, false}, {MB_ABORTRETRYIGNORE, false}};
  for (const auto& c : cases) {
    bool greyed = false;
    VrSetModalLoopHook([&](HWND box) {
      greyed = (GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
      // Ends the box with the id of its focused button, which works for each set of buttons here,
      // including those without a Cancel.
      EndDialog(box, GetDlgCtrlID(GetFocus()));
    });
    TUIMessageBox(nullptr, "Close?", "Box", c.flags);
    EXPECT_EQ(greyed, !c.closable) << c.flags;
  }
}

TEST_F(TlvnguiTest, SkinnedProgressAndTabsAreTheControlsUnderneath) {
  HWND parent =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr, nullptr, nullptr);
  HWND bar =
      CreateWindowExA(0, "TUIProgress", "", WS_CHILD | WS_VISIBLE, 10, 10, 202, 12, parent, nullptr, nullptr, nullptr);
  SendMessageA(bar, PBM_SETRANGE32, 0, 1000);
  SendMessageA(bar, PBM_SETPOS, 375, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 375);
  PBRANGE range{};
  SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iHigh, 1000);
  HWND tabs =
      CreateWindowExA(0, "TUITab", "Tab", WS_CHILD | WS_VISIBLE, 10, 30, 200, 80, parent, nullptr, nullptr, nullptr);
  TCITEMA item{TCIF_TEXT, 0, 0, const_cast<char*>("Page"), 0, -1, 0};
  EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 1);
  // With FALSE, TCM_ADJUSTRECT turns the control's rectangle into the area left for a page, so the
  // top must move down past the row of tabs.
  RECT area{0, 0, 200, 80};
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, 0);
  DestroyWindow(parent);
}

TEST_F(TlvnguiTest, ImageListButtonShowsNormalHotPressedAndDisabledPictures) {
  HWND parent =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "TUIButton", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 40, 30, parent,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
  // Six 8-by-8 pictures in six colours: normal, hot, pressed, disabled, focused, default.
  const COLORREF colours[6] = {RGB(200, 0, 0),   RGB(0, 200, 0),   RGB(0, 0, 200),
                               RGB(100, 100, 0), RGB(0, 100, 100), RGB(100, 0, 100)};
  HDC screen = GetDC(nullptr);
  // The bitmap is made from the screen's DC because a fresh memory DC holds a monochrome bitmap,
  // and one made compatible with it would lose the colours.
  HBITMAP strip = CreateCompatibleBitmap(screen, 48, 8);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, strip);
  for (int i = 0; i < 6; ++i) {
    RECT r{i * 8, 0, i * 8 + 8, 8};
    HBRUSH brush = CreateSolidBrush(colours[i]);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // The strip has to leave the DC before ImageList_Add reads it, since a bitmap still selected in
  // a DC can't be used there.
  SelectObject(dc, old);
  DeleteDC(dc);
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32, 6, 0);
  ImageList_Add(list, strip, nullptr);
  DeleteObject(strip);
  SendMessageA(button, TUI_BM_SETIMAGELIST, MAKEWPARAM(0, 3), reinterpret_cast<LPARAM>(list));
  ImageList_Destroy(list);  // the button keeps its own copy

  const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/picture_button.png";
  auto centre = [&] {
    EXPECT_TRUE(VrSaveWindowPng(button, path.c_str()));
    HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    HDC shotDc = CreateCompatibleDC(nullptr);
    HGDIOBJ before = SelectObject(shotDc, shot);
    // The point (20, 15) is the middle of the 40 by 30 button. An 8 by 8 picture centred there
    // covers x 16 to 23 and y 11 to 18, so the point lies well inside it.
    const COLORREF c = GetPixel(shotDc, 20, 15);
    SelectObject(shotDc, before);
    DeleteDC(shotDc);
    DeleteObject(shot);
    return c;
  };
  EXPECT_EQ(centre(), colours[0]);
  // The mouse messages are sent straight to the button, so the hot state has to follow from them
  // and not from where the real pointer is.
  SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(centre(), colours[1]);
  SendMessageA(button, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(centre(), colours[0]);
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(centre(), colours[2]);
  SendMessageA(button, BM_SETSTATE, FALSE, 0);
  EnableWindow(button, FALSE);
  // On a push button in layout 3, the fourth picture is the disabled one. Push-like toggles read
  // the same layout as three unchecked pictures and three checked ones, so there the fourth means
  // checked.
  EXPECT_EQ(centre(), colours[3]);
  DestroyWindow(parent);
}
