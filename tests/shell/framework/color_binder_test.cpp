/*
 * Takes a colour binder through one full round: load a colour from a record, change it in the
 * colour chooser, repaint the swatch and store it back. The host window passes its messages to the
 * binder root through a global, which is set after the binders are attached and cleared before the
 * windows go. The chooser is modal and is filled in by a hook.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/registry_access.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "shell/framework/color_binder.h"
#include "ui/tui/tui_entry_points.h"

namespace {

constexpr int kButtonId = 10, kSwatchId = 11;
constexpr int kChooserRed = 130, kChooserGreen = 131, kChooserBlue = 132;

ClDlgBinderRoot* g_root = nullptr;

LRESULT CALLBACK HostProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent while the host is being created arrive before there is a root, and then take the
  // default path.
  if (g_root && message != WM_INITDIALOG && g_root->OnMessage(w, message, wParam, lParam)) return TRUE;
  return DefWindowProcA(w, message, wParam, lParam);
}

struct Record {
  // A field in front gives the colour an offset other than zero, and its value shows later whether
  // the binder wrote outside its own field.
  int other = 7;
  COLORREF color = RGB(1, 2, 3);
};

TEST(ColorBinder, ChooserAnswerRepaintsTheSwatchAndKeepsCustomColors) {
  if (TUIGetVersion() == 0) GTEST_SKIP() << "the skinned-UI library of the build tree is not bound";
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "VrColorHost";
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  RegisterClassA(&wc);
  HWND host =
      CreateWindowExA(0, "VrColorHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExA(0, "Button", "Colour", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, host,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(kButtonId)), nullptr, nullptr);
  HWND swatch = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 100, 10, 40, 24,
                                host, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kSwatchId)), nullptr, nullptr);
  // A value of the wrong size is not taken for the custom colours.
  const BYTE half[32] = {0x11};
  RegWriteUser(REG_BINARY, "GUI", "CustomColors", half, sizeof half);
  COLORREF custom[ClColorBinder::kCustomColorCount];
  // Sixteen colours of 4 bytes need 64, and 32 are stored, so the defaults are expected: the first
  // is white and not the 0x11 written above.
  ClColorBinder::ReadCustomColors(custom);
  EXPECT_EQ(custom[0], 0xFFFFFFu);
  EXPECT_EQ(custom[15], 0x008080u);

  Record record;
  ClDlgBinderRoot root;
  ClColorBinder binder;
  binder.Bind(&root, kButtonId, offsetof(Record, color));
  binder.BindExtraControl(kSwatchId);
  root.Append(&binder);
  root.SetRecord(&record);
  ASSERT_TRUE(root.AttachAndLoad(host, 0));
  g_root = &root;
  EXPECT_EQ(binder.GetValue(), RGB(1, 2, 3));

  int opened = 0;
  VrSetModalLoopHook([&](HWND chooser) {
    ++opened;
    SetDlgItemTextA(chooser, kChooserRed, "10");
    SetDlgItemTextA(chooser, kChooserGreen, "200");
    SetDlgItemTextA(chooser, kChooserBlue, "30");
    // Posted, not sent, so the chooser handles OK in its own message loop after the hook has
    // returned.
    PostMessageA(chooser, WM_COMMAND, IDOK, 0);
  });
  SendMessageA(host, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), 0);
  VrSetModalLoopHook(nullptr);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(binder.GetValue(), RGB(10, 200, 30));
  root.StoreRecord();
  EXPECT_EQ(record.color, RGB(10, 200, 30));
  EXPECT_EQ(record.other, 7);

  const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/swatch.png";
  ASSERT_TRUE(VrSaveWindowPng(host, path.c_str()));
  HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  // The swatch covers 100 to 140 across and 10 to 34 down, so this point lies well inside it.
  EXPECT_EQ(GetPixel(dc, 120, 20), RGB(10, 200, 30));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  BYTE stored[64] = {};
  EXPECT_TRUE(RegReadUser(REG_BINARY, "GUI", "CustomColors", stored, sizeof stored, nullptr));
  // Destroying the windows sends more messages through HostProc, which must no longer reach the
  // root.
  g_root = nullptr;
  DestroyWindow(swatch);
  DestroyWindow(host);
}

}  // namespace
