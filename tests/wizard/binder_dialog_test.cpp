/*
 * Drives real dialogs to check how binders carry values between a record and its controls. A test
 * dialog ties the fields of a settings record to a slider, a check box and a time control by byte
 * offset. The main test creates it, posts keys and clicks, pumps messages until a control shows
 * the effect, and calls OnOK to see what reaches the record. Further tests cover refused step
 * sizes, the skin gradient behind a dialog, and a binder that refuses to attach.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "core/exception.h"
#include "platform/win/win_test_util.h"
#include "shell/framework/slider_binder.h"
#include "shell/framework/time_binder.h"
#include "tests/data/wizard/resource_ids.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/binder_dialog.h"

namespace {

// The binders find these fields by offsetof, so a field's type has to match its binder: a double
// for the slider, a BYTE of flags for the check box, a ClTime for the time control.
struct Settings {
  double level = 0;
  BYTE flags = 0;
  ClTime length;
};

class SettingsDialog : public CBinderDialog {
 public:
  explicit SettingsDialog(Settings* settings) : CBinderDialog(IDD_BINDERS) {
    SetRecord(settings);
    m_slider.Bind(this, IDC_SLIDER, offsetof(Settings, level));
    // Minimum, maximum, step. The 20 units in steps of 0.5 make positions 0 to 40, so a value v
    // sits at (v + 10) / 0.5: 1.5 is position 23.
    m_slider.Init(-10, 10, 0.5);
    m_slider.BindEdit(IDC_SLIDER_EDIT, 0, 1);
    m_slider.BindSpin(IDC_SLIDER_SPIN);
    m_loop.Bind(this, IDC_LOOP, offsetof(Settings, flags));
    // Only bit 2 belongs to the check box; the other bits of the flags byte must survive a save.
    m_loop.SetMask(0x04);
    m_time.Bind(this, IDC_TIME, offsetof(Settings, length));
    // The step comes first here, unlike the slider's Init: a hundredth of a second, then the range
    // of 0 to 10 seconds.
    m_time.Init(ClTime(ClTime::kTicksPerSecond / 100), ClTime(0), ClTime(10 * ClTime::kTicksPerSecond));
    m_time.BindSpin(IDC_TIME_SPIN);
    m_time.BindSlider(IDC_TIME_SLIDER, false);
    Append(&m_slider);
    Append(&m_loop);
    Append(&m_time);
  }
  // Keeps the id of the last change. A value typed into the edit is reported under the slider's
  // id, not the edit's.
  void OnChanged(UINT id, BOOL) override { lastChanged = static_cast<int>(id); }

  ClSliderBinder m_slider;
  ClCheckBinder m_loop;
  ClTimeBinder m_time;
  int lastChanged = 0;
};

std::string TextOf(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

TEST(Binders, SliderEditAndCheckFollowKeysAndClicks) {
  Settings settings{1.5, 0xF3, ClTime(static_cast<int64_t>(2.5 * ClTime::kTicksPerSecond))};
  SettingsDialog dialog(&settings);
  ASSERT_TRUE(dialog.Create(IDD_BINDERS));
  HWND window = dialog.m_hWnd;
  ShowWindow(window, SW_SHOW);
  HWND slider = GetDlgItem(window, IDC_SLIDER), edit = GetDlgItem(window, IDC_SLIDER_EDIT);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 40);
  EXPECT_EQ(SendMessageA(slider, TBM_GETTIC, 0, 0), 20);  // the value 0
  EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 23);  // 1.5 loaded
  EXPECT_EQ(TextOf(edit), "1.5");
  // The time slider: 2.5 of 10 seconds.
  EXPECT_EQ(SendMessageA(GetDlgItem(window, IDC_TIME_SLIDER), TBM_GETPOS, 0, 0), 25000);
  EXPECT_EQ(SendMessageA(GetDlgItem(window, IDC_LOOP), BM_GETCHECK, 0, 0), BST_UNCHECKED);  // bit 2 of 0xF3

  // Typed and Enter: on the step grid, and the dialog stays open.
  SetFocus(edit);
  wintest::Settle(window);
  SetWindowTextA(edit, "3.3");
  // The key is posted, not sent, so nothing has changed until the pump below runs. 3.3 lies 26.6
  // steps above -10 and rounds to step 27, which is 3.5.
  VrPostKey(VK_RETURN);
  wintest::PumpDialogUntil(window, [&] { return TextOf(edit) == "3.5"; });
  EXPECT_EQ(TextOf(edit), "3.5");
  EXPECT_DOUBLE_EQ(dialog.m_slider.GetValue(), 3.5);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(dialog.lastChanged, IDC_SLIDER);
  // A value past the end of the range is held at the maximum of 10, and the edit is rewritten to
  // show it.
  SetWindowTextA(edit, "99");
  VrPostKey(VK_RETURN);
  wintest::PumpDialogUntil(window, [&] { return TextOf(edit) == "10.0"; });
  EXPECT_DOUBLE_EQ(dialog.m_slider.GetValue(), 10);

  // The check box owns bit 2 only.
  VrPostClick(GetDlgItem(window, IDC_LOOP), 3, 3);
  wintest::PumpDialogUntil(window, [&] { return dialog.m_loop.GetValue() != 0; });
  EXPECT_EQ(dialog.m_loop.GetValue(), 0x04);
  // Writes the record back: 0xF3 with bit 2 added is 0xF7, and the time that was never touched
  // keeps its 2.5 seconds.
  dialog.OnOK();
  EXPECT_EQ(settings.flags, 0xF7);
  EXPECT_DOUBLE_EQ(settings.level, 10);
  EXPECT_EQ(settings.length.GetTicks(), static_cast<int64_t>(2.5 * ClTime::kTicksPerSecond));
  dialog.DestroyWindow();
}

// Init refuses on its own, before the binder is bound to a dialog, so no window is needed here.
TEST(Binders, AStepNotAboveZeroIsRefused) {
  ClSliderBinder slider;
  EXPECT_THROW(slider.Init(0, 1, 0), ClErrProgram);
  EXPECT_THROW(slider.Init(0, 1, -0.5), ClErrProgram);
  ClTimeBinder time;
  EXPECT_THROW(time.Init(ClTime(0), ClTime(0), ClTime(100)), ClErrProgram);
}

TEST(GradientDialog, ColoursAreTheSkinLightenedAndDarkened) {
  COLORREF top, bottom;
  GradientColorsFor(RGB(250, 250, 250), &top, &bottom);
  EXPECT_EQ(top, RGB(255, 255, 255));
  EXPECT_EQ(bottom, RGB(210, 210, 210));
  // Each channel moves by 40 and is held within 0 to 255: 10 gives 50 and 0, while 100 gives 140
  // and 60.
  GradientColorsFor(RGB(10, 100, 30), &top, &bottom);
  EXPECT_EQ(top, RGB(50, 140, 70));
  EXPECT_EQ(bottom, RGB(0, 60, 0));
}

}  // namespace

namespace {

TEST(GradientDialog, BackgroundRunsFromLightToDarkSkin) {
  CGradientDialog dialog(IDD_BINDERS);
  ASSERT_TRUE(dialog.Create(IDD_BINDERS));
  HWND window = dialog.m_hWnd;
  ShowWindow(window, SW_SHOW);
  COLORREF top, bottom;
  GradientColorsFor(TUIGetColor(0, 4), &top, &bottom);
  const std::string path = wintest::TempPath("gradient.png");
  ASSERT_TRUE(VrSaveWindowPng(window, path.c_str()));
  HBITMAP shot = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  // The picture is of the client area.
  RECT client;
  GetClientRect(window, &client);
  const int left = 2, topRow = 0, bottomRow = client.bottom - 1;
  // Allows 3 levels per channel for rounding in the gradient. The channels promote to int, so a
  // negative difference is handled by abs.
  const auto near = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 3 && std::abs(GetGValue(a) - GetGValue(b)) <= 3 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 3;
  };
  EXPECT_TRUE(near(GetPixel(dc, left, topRow), top)) << std::hex << GetPixel(dc, left, topRow) << " " << top;
  EXPECT_TRUE(near(GetPixel(dc, left, bottomRow), bottom))
      << std::hex << GetPixel(dc, left, bottomRow) << " " << bottom;
  // GDI does not delete a bitmap that is still selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  dialog.DestroyWindow();
}

}  // namespace

namespace {

// A binder whose control is missing refuses to attach.
class RefusingBinder : public ClCtrlBinder {
 public:
  BOOL Attach(HWND, LPARAM) override { return FALSE; }
};

class RefusedDialog : public CBinderDialog {
 public:
  RefusedDialog() : CBinderDialog(IDD_BINDERS) { Append(&m_refusing); }
  BOOL OnInitDialog() override {
    initialised = true;
    return CBinderDialog::OnInitDialog();
  }
  RefusingBinder m_refusing;
  bool initialised = false;
};

TEST(BinderDialog, ARefusingChainSkipsTheDialogsOwnInitialisation) {
  RefusedDialog dialog;
  // The refusal does not stop the window from being made: Create succeeds and only OnInitDialog is
  // left out.
  ASSERT_TRUE(dialog.Create(IDD_BINDERS));
  EXPECT_FALSE(dialog.initialised);
  dialog.DestroyWindow();
  // Without a record, OK ends the dialog and writes nothing.
  Settings untouched{4, 0x01, ClTime(0)};
  SettingsDialog plain(&untouched);
  // Takes away the record the constructor set, so any write by OnOK would show in the values
  // checked below.
  plain.SetRecord(nullptr);
  ASSERT_TRUE(plain.Create(IDD_BINDERS));
  plain.OnOK();
  EXPECT_EQ(untouched.level, 4);
  EXPECT_EQ(untouched.flags, 0x01);
  plain.DestroyWindow();
}

}  // namespace
