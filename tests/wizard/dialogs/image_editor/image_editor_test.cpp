// The Image Editor in its modal loop: red eyes clicked away and undone,
// the reset icon on its buttons, the bottom row's margins, brightness by
// keys against the settings' own processing, quarter turns, its minimum
// size, and a picture too large to copy.
#include "wizard/dialogs/image_editor/image_editor_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/exception.h"
#include "imaging/pixel_ops.h"
#include "platform/win/win_test_util.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/enhance_settings.h"
#include "support/gui_harness.h"
#include "wizard/canvas/canvas_tool.h"
#include "wizard/support/red_eye_photo.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The margins of the editor's template around its bottom row, in dialog units.
constexpr int kSideMargin = 6, kBottomMargin = 4;

// Copies just width * 4 bytes of each row, so pictures with different padding at the row ends can
// still compare equal. It expects four bytes per pixel, and the fourth byte takes part in the
// comparison.
Bytes BytesOf(const ClBitmap& picture) {
  Bytes bytes;
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    bytes.insert(bytes.end(), row, row + picture.width * 4);
  }
  return bytes;
}

// Long enough for the short numbers beside the sliders; a longer text would be cut to 63
// characters.
std::string TextOf(HWND window) {
  char text[64] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The sum of the redness of the pixels of a pupil.
int PupilRedness(const ClBitmap& picture, int cx, int cy) {
  // Walks the square around the pupil and adds up the pixels inside the circle. There is no check
  // against the picture's edges, so the whole pupil must lie within it.
  int sum = 0;
  for (int y = cy - redeye::kPupilRadius; y <= cy + redeye::kPupilRadius; ++y)
    for (int x = cx - redeye::kPupilRadius; x <= cx + redeye::kPupilRadius; ++x)
      if (redeye::Inside(x, y, cx, cy, redeye::kPupilRadius, redeye::kPupilRadius))
        sum += Redness(picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride + x * 4);
  return sum;
}

// Each test gets a fresh photo, and the editor works on pointers to it and to the test's own
// settings. That lets a test read the settings while the dialog runs and compare the preview with
// the unchanged photo.
class ImageEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_photo = redeye::Photo();
    // Reported exceptions are counted, so a test can end by checking that there were none. The
    // lambda captures nothing and cannot reach a member of the fixture, which is why the count is
    // static.
    ClException::SetReportHandler([](HWND, const ClException&) { ++s_reports; });
    // A static count outlives the test, so it starts again from 0 here.
    s_reports = 0;
  }
  void TearDown() override {
    // A hook whose dialog never opened is still waiting at this point, as after the refused
    // picture at the end. Left in place, it would act on the next test's dialog.
    VrSetModalLoopHook(nullptr);
    ClException::SetReportHandler(nullptr);
    m_photo.Free();
  }

  // Runs the editor; `check` gets it while it shows, then `command` ends it.
  INT_PTR RunEditor(ClEnhanceSettings& settings, const std::function<void(CImageEditorDlg&, HWND)>& check,
                    WPARAM command = IDCANCEL) {
    // The editor lives on this stack frame, and so does everything the callback refers to. Both
    // stay valid because DoModal returns after the dialog has ended.
    CImageEditorDlg editor(&m_photo, &settings, nullptr);
    gui::OnNextModalThen([&](HWND window) { check(editor, window); }, command);
    return editor.DoModal();
  }
  // A wait that fails is recorded but does not stop the test, so callers check again whatever the
  // next lines depend on.
  static void Pump(HWND window, const std::function<bool()>& done) {
    EXPECT_TRUE(wintest::PumpDialogUntil(window, done));
  }
  // A click on a picture point, done once the view has let the mouse go.
  static void ClickPicture(CImageEditorDlg& editor, HWND window, int x, int y) {
    HWND view = editor.GetView().m_hWnd;
    // Worked out at the time of the click, because the place of a picture point in the view
    // changes with zoom and size.
    const POINT at = editor.GetView().ImageToWindow(x, y);
    VrPostMouse(view, VrMouse::Press, at.x, at.y, VK_LBUTTON);
    // The view captures the mouse while the button is down. Waiting for that keeps press and
    // release apart, and the wait after the release ends once the view has finished the click.
    Pump(window, [&] { return GetCapture() == view; });
    VrPostMouse(view, VrMouse::Release, at.x, at.y, VK_LBUTTON);
    Pump(window, [&] { return GetCapture() != view; });
  }
  static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

  ClBitmap m_photo;
  static int s_reports;
};

int ImageEditorTest::s_reports = 0;

TEST_F(ImageEditorTest, ARedEyeClickChangesOneBoxAndUndoRestoresThePreview) {
  ClEnhanceSettings settings;
  // Without automatic levels the untouched preview equals the photo, which the first comparison
  // relies on.
  settings.SetAutoLevels(0);
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND window) {
    const Bytes plain = BytesOf(editor.GetPreview());
    ASSERT_EQ(plain, BytesOf(m_photo));
    gui::ClickControl(window, IDC_EDITOR_RED_EYE_TOOL);
    Pump(window, [&] { return editor.GetPageIndex() == CEnhancePage::kRedEye; });
    ASSERT_NE(editor.GetPage(), nullptr);
    HWND page = editor.GetPage()->m_hWnd;
    // No box exists yet, so there is nothing to undo or redo.
    EXPECT_FALSE(Enabled(page, IDC_RED_EYE_UNDO));
    EXPECT_FALSE(Enabled(page, IDC_RED_EYE_REDO));
    // The page's tool is in the view, with its own cursor.
    ASSERT_NE(editor.GetView().GetTool(), nullptr);
    EXPECT_NE(editor.GetView().GetTool()->GetCursor(), nullptr);

    ClickPicture(editor, window, redeye::kLeftEyeX, redeye::kEyeY);
    Pump(window, [&] { return settings.GetActiveBoxCount() == 1; });
    ASSERT_EQ(settings.GetActiveBoxCount(), 1);
    const ClRedEyeBox& box = settings.GetBox(0);
    // The box is kept as fractions of the picture's size. Adding 0.5 before the cast rounds to the
    // nearest pixel: 41.7 becomes 42, where the cast alone would give 41.
    const int left = static_cast<int>(box.left * redeye::kWidth + 0.5);
    const int right = static_cast<int>(box.right * redeye::kWidth + 0.5);
    const int top = static_cast<int>(box.top * redeye::kHeight + 0.5);
    const int bottom = static_cast<int>(box.bottom * redeye::kHeight + 0.5);
    // One box around the clicked pupil, well inside its eye.
    EXPECT_LE(left, redeye::kLeftEyeX - 3);
    EXPECT_GE(right, redeye::kLeftEyeX + 3);
    EXPECT_LE(top, redeye::kEyeY - 3);
    EXPECT_GE(bottom, redeye::kEyeY + 3);
    EXPECT_LT(right - left, 30);
    // Kept so that Redo can be checked to bring back this very picture.
    const Bytes fixed = BytesOf(editor.GetPreview());
    for (int y = 0; y < redeye::kHeight; ++y) {
      for (int x = 0; x < redeye::kWidth; ++x) {
        // The box's edge pixels count as inside, since rounding may have moved an edge by part of
        // a pixel.
        if (x >= left && x <= right && y >= top && y <= bottom) continue;
        // BytesOf leaves out row padding, so a row here is exactly kWidth pixels of four bytes.
        const size_t at = (static_cast<size_t>(y) * redeye::kWidth + x) * 4;
        // A fatal check, so one wrong area does not report thousands of pixels.
        ASSERT_EQ(0, std::memcmp(&fixed[at], &plain[at], 4)) << "changed outside the box at " << x << ", " << y;
      }
    }
    const int before = PupilRedness(m_photo, redeye::kLeftEyeX, redeye::kEyeY);
    const int after = PupilRedness(editor.GetPreview(), redeye::kLeftEyeX, redeye::kEyeY);
    // The correction must take away at least half of the pupil's redness.
    EXPECT_LE(after * 2, before);
    // The right eye was not clicked, so its sum must be exactly the photo's.
    EXPECT_EQ(PupilRedness(editor.GetPreview(), redeye::kRightEyeX, redeye::kEyeY),
              PupilRedness(m_photo, redeye::kRightEyeX, redeye::kEyeY));
    EXPECT_TRUE(Enabled(page, IDC_RED_EYE_UNDO));
    EXPECT_FALSE(Enabled(page, IDC_RED_EYE_REDO));

    gui::ClickControl(page, IDC_RED_EYE_UNDO);
    // Undo lowers the count of active boxes but keeps the box for Redo, so the total count differs
    // from the active one after this.
    Pump(window, [&] { return settings.GetActiveBoxCount() == 0; });
    EXPECT_EQ(BytesOf(editor.GetPreview()), plain);
    EXPECT_FALSE(Enabled(page, IDC_RED_EYE_UNDO));
    EXPECT_TRUE(Enabled(page, IDC_RED_EYE_REDO));

    // Redo, the other eye, one Undo: both can be done; Remove all: neither.
    gui::ClickControl(page, IDC_RED_EYE_REDO);
    Pump(window, [&] { return settings.GetActiveBoxCount() == 1; });
    EXPECT_EQ(BytesOf(editor.GetPreview()), fixed);
    ClickPicture(editor, window, redeye::kRightEyeX, redeye::kEyeY);
    Pump(window, [&] { return settings.GetActiveBoxCount() == 2; });
    gui::ClickControl(page, IDC_RED_EYE_UNDO);
    Pump(window, [&] { return settings.GetActiveBoxCount() == 1; });
    // One of two boxes is active now, which leaves one to undo and one to redo.
    EXPECT_TRUE(Enabled(page, IDC_RED_EYE_UNDO));
    EXPECT_TRUE(Enabled(page, IDC_RED_EYE_REDO));
    gui::ClickControl(page, IDC_RED_EYE_REMOVE_ALL);
    // Waits for the total rather than the active count, because the undone box has to go as well.
    // Otherwise Redo would stay available.
    Pump(window, [&] { return settings.GetTotalBoxCount() == 0; });
    EXPECT_FALSE(Enabled(page, IDC_RED_EYE_UNDO));
    EXPECT_FALSE(Enabled(page, IDC_RED_EYE_REDO));
    EXPECT_EQ(BytesOf(editor.GetPreview()), plain);

    // Another page takes the tool out of the view.
    gui::ClickControl(window, IDC_EDITOR_BRIGHTNESS_TOOL);
    Pump(window, [&] { return editor.GetPageIndex() == CEnhancePage::kBrightness; });
    // The red eye page owned the view's tool, so a click on the picture no longer adds a box.
    EXPECT_EQ(editor.GetView().GetTool(), nullptr);
  });
  EXPECT_EQ(s_reports, 0);
}

TEST_F(ImageEditorTest, ResetAndRemoveAllShowTheResetIconAlone) {
  // The largest width in pixels the picture on the button may take; a caption beside it would make
  // the inked area wider.
  constexpr int kIcon = 16;
  const struct {
    int tool;
    int page;
    int button;
  } cases[] = {{IDC_EDITOR_BRIGHTNESS_TOOL, CEnhancePage::kBrightness, IDC_ENHANCE_RESET},
               {IDC_EDITOR_COLOR_TOOL, CEnhancePage::kColorBalance, IDC_BALANCE_RESET},
               {IDC_EDITOR_RED_EYE_TOOL, CEnhancePage::kRedEye, IDC_RED_EYE_REMOVE_ALL}};
  ClEnhanceSettings settings;
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND window) {
    for (const auto& c : cases) {
      gui::ClickControl(window, c.tool);
      // Both conditions are needed: the index says which page is chosen, and the page itself must
      // exist before its buttons can be looked up.
      Pump(window, [&] { return editor.GetPageIndex() == c.page && editor.GetPage(); });
      ASSERT_NE(editor.GetPage(), nullptr);
      HWND button = GetDlgItem(editor.GetPage()->m_hWnd, c.button);
      // Takes the keyboard focus away, so no focus rectangle is drawn that could count as dark
      // pixels.
      SetFocus(nullptr);
      const std::string name = "image_editor_reset_icon_" + std::to_string(c.button);
      gui::WindowShot shot(window, name.c_str());
      // The circling arrow, blue, in the middle of the face; no caption.
      RECT client{};
      GetClientRect(button, &client);
      const RECT ink = gui::DarkPixelBox(shot, button);
      // Stops here if nothing was drawn, as an empty box would make the size and centre checks
      // meaningless.
      ASSERT_GT(ink.right, ink.left) << c.button << " shows nothing";
      EXPECT_LE(ink.right - ink.left, kIcon) << c.button;
      // The sum of two edges is twice their centre, so a tolerance of 2 allows one pixel. An icon
      // from 7 to 23 on a button 30 wide gives 30 against 30.
      EXPECT_NEAR(ink.left + ink.right, client.right, 2) << c.button;
      EXPECT_NEAR(ink.top + ink.bottom, client.bottom, 2) << c.button;
      int blue = 0;
      for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x) {
          const COLORREF p = shot.At(button, x, y);
          // A pixel counts as blue when its blue is more than 60 above its red, which leaves out
          // the greys of a button's face and border.
          blue += GetBValue(p) > GetRValue(p) + 60;
        }
      EXPECT_GT(blue, 20) << c.button;
    }
  });
}

// The tool, zoom, undo and redo buttons show their pictures alone, as their
// template's style says, whether or not their words would fit.
TEST_F(ImageEditorTest, PictureButtonsShowNoWords) {
  ClEnhanceSettings settings;
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND window) {
    gui::ClickControl(window, IDC_EDITOR_RED_EYE_TOOL);
    Pump(window, [&] { return editor.GetPageIndex() == CEnhancePage::kRedEye && editor.GetPage(); });
    ASSERT_NE(editor.GetPage(), nullptr);
    // As above, a focus rectangle must not be taken for part of a button's drawing.
    SetFocus(nullptr);
    for (int id : {IDC_EDITOR_BRIGHTNESS_TOOL, IDC_EDITOR_COLOR_TOOL, IDC_EDITOR_RED_EYE_TOOL, IDC_EDITOR_ZOOM_IN,
                   IDC_EDITOR_ZOOM_OUT, IDC_EDITOR_FIT, IDC_EDITOR_FULL_SIZE, IDC_RED_EYE_UNDO, IDC_RED_EYE_REDO}) {
      // GetDlgItem searches direct children alone. The undo and redo buttons belong to the page's
      // window, so they are looked up there when the dialog does not have them.
      HWND button = GetDlgItem(window, id);
      if (!button) button = GetDlgItem(editor.GetPage()->m_hWnd, id);
      ASSERT_NE(button, nullptr) << id;
      EXPECT_FALSE(gui::DrawsItsCaption(button, "image_editor_button_" + std::to_string(id))) << id;
    }
  });
}

TEST_F(ImageEditorTest, BrightnessByKeysMatchesTheSettingsOwnProcessing) {
  ClEnhanceSettings settings;  // automatic levels on, as a new picture has them
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND window) {
    ASSERT_EQ(editor.GetPageIndex(), CEnhancePage::kBrightness);
    HWND page = editor.GetPage()->m_hWnd;
    HWND slider = GetDlgItem(page, IDC_ENHANCE_BRIGHTNESS);
    // One tick each: brightness and contrast at 0, gamma at 1.0.
    for (int id : {IDC_ENHANCE_BRIGHTNESS, IDC_ENHANCE_CONTRAST, IDC_ENHANCE_GAMMA}) {
      // Position 100 is the neutral middle of each slider. Asking for a second tick gives -1,
      // which shows there is just one.
      EXPECT_EQ(SendDlgItemMessageA(page, id, TBM_GETTIC, 0, 0), 100) << id;
      EXPECT_EQ(SendDlgItemMessageA(page, id, TBM_GETTIC, 1, 0), -1) << id;
    }
    EXPECT_EQ(TextOf(GetDlgItem(page, IDC_ENHANCE_GAMMA_VALUE)), "1.00");
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_ENHANCE_AUTO, BM_GETCHECK, 0, 0), BST_CHECKED);

    // Posted keys need a target, so the dialog is made active and the slider focused before the
    // first one.
    SetActiveWindow(window);
    SetFocus(slider);
    // Each key moves the slider by one position, worth 0.01, so 50 of them lead from 0 to 0.50.
    for (int i = 0; i < 50; ++i) VrPostKey(VK_RIGHT);
    // The limit lies between 0.49 and 0.50, so the wait ends after the last key without comparing
    // doubles for equality.
    Pump(window, [&] { return settings.GetBrightness() > 0.495; });
    // Lets the messages still under way finish, so the label and the preview belong to the last
    // key.
    wintest::Settle(window);
    EXPECT_DOUBLE_EQ(settings.GetBrightness(), 0.5);
    EXPECT_EQ(TextOf(GetDlgItem(page, IDC_ENHANCE_BRIGHTNESS_VALUE)), "0.50");

    // The expected picture is made without the dialog: a copy of the photo processed by separate
    // settings. The reference keeps its automatic levels on, as the edited settings do.
    ClBitmap expected(m_photo.width, m_photo.height, TPL_FORMAT_BGRA);
    ASSERT_EQ(TPLConvertImage(&expected, &m_photo), TPL_OK);
    ClEnhanceSettings reference;
    reference.SetBrightness(0.5);
    reference.Apply(&expected);
    EXPECT_EQ(BytesOf(editor.GetPreview()), BytesOf(expected));
    expected.Free();

    // Reset: the neutral values and automatic levels again.
    SendDlgItemMessageA(page, IDC_ENHANCE_AUTO, BM_CLICK, 0, 0);
    // BM_CLICK is sent, not posted, so the change is already made here. With automatic levels off
    // beforehand, the 1 after Reset is really Reset's doing.
    EXPECT_EQ(settings.GetAutoLevels(), 0);
    gui::ClickControl(page, IDC_ENHANCE_RESET);
    Pump(window, [&] { return settings.GetBrightness() == 0; });
    EXPECT_EQ(settings.GetAutoLevels(), 1);
    EXPECT_EQ(TextOf(GetDlgItem(page, IDC_ENHANCE_BRIGHTNESS_VALUE)), "0.00");
    // Back at the neutral position, 100, which stands for a brightness of 0.
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 100);
  });
  EXPECT_EQ(s_reports, 0);
}

// The colour balance written out from its formulas: the three whole
// amounts decorrelated, each made a two-piece curve through (128, 128 + d/2)
// with d twice the amount, blue on byte 0, green on 1, red on 2.
struct BalanceModel {
  // One lookup table per colour byte, in the order the bytes have in a pixel.
  uint8_t table[3][256];

  // Every amount acts on all three channels. With 0, 0 and 45, blue gets about 24.27 while green
  // and red each get about -10.37, so raising blue also lowers the other two.
  BalanceModel(int red, int green, int blue) {
    const double b = 0.539291217257319 * blue - 0.36971608832807573 * green - 0.10242587601078167 * red;
    const double g = 0.2605678233438486 * green - 0.23035439137134056 * blue - 0.10242587601078167 * red;
    const double r = 0.7951482479784365 * red - 0.23035439137134056 * blue - 0.36971608832807573 * green;
    const double amounts[3] = {b, g, r};
    for (int k = 0; k < 3; ++k) {
      const double d = 2 * amounts[k];
      for (int i = 0; i < 256; ++i) {
        // Both pieces give 128 + d / 2 at 128, so the curve has no jump. For a blue amount of 45,
        // d is about 48.54 and entry 128 becomes 152.27, rounded up to 153.
        const double v = i < 128 ? i * (1 + d / 256) : i * (1 - d / 256) + d;
        // Clamping comes after rounding up and before the cast. Entry 255 works out at 255 + d /
        // 256, which a positive d would round up to 256 and the cast would turn into 0.
        table[k][i] = static_cast<uint8_t>(std::clamp(std::ceil(v), 0.0, 255.0));
      }
    }
  }

  // The largest difference of any colour byte from the model's picture.
  int WorstError(const ClBitmap& source, const ClBitmap& shown) const {
    // Both pictures must have the same size, as the loops follow the source's. The fourth byte of
    // each pixel is left out.
    int worst = 0;
    for (int y = 0; y < source.height; ++y) {
      const uint8_t* in = source.pixels + static_cast<ptrdiff_t>(y) * source.stride;
      const uint8_t* out = shown.pixels + static_cast<ptrdiff_t>(y) * shown.stride;
      // x counts bytes, not pixels, so x + k is the k-th colour byte of a pixel.
      for (int x = 0; x < source.width * 4; x += 4)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(table[k][in[x + k]] - out[x + k]));
    }
    return worst;
  }
};

TEST_F(ImageEditorTest, ColorBalanceSlidersStandForAHundredthOfTheAmountsTheyApply) {
  ClEnhanceSettings settings;
  settings.SetAutoLevels(0);
  // Set before the editor opens, to check that the page takes its slider positions from the
  // settings and not just the other way round.
  settings.SetColorBalance(0, 0, 45);
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND window) {
    gui::ClickControl(window, IDC_EDITOR_COLOR_TOOL);
    Pump(window, [&] { return editor.GetPageIndex() == CEnhancePage::kColorBalance; });
    ASSERT_NE(editor.GetPage(), nullptr);
    HWND page = editor.GetPage()->m_hWnd;
    // The settings' 45 shows as 0.45: position 145 of 0..200, one tick at 0.
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_BALANCE_BLUE, TBM_GETPOS, 0, 0), 145);
    EXPECT_EQ(TextOf(GetDlgItem(page, IDC_BALANCE_BLUE_VALUE)), "0.45");
    for (int id : {IDC_BALANCE_RED, IDC_BALANCE_GREEN, IDC_BALANCE_BLUE}) {
      EXPECT_EQ(SendDlgItemMessageA(page, id, TBM_GETRANGEMAX, 0, 0), 200) << id;
      EXPECT_EQ(SendDlgItemMessageA(page, id, TBM_GETTIC, 0, 0), 100) << id;
    }
    // No tolerance: every colour byte has to be what the model gives.
    EXPECT_EQ(BalanceModel(0, 0, 45).WorstError(m_photo, editor.GetPreview()), 0);

    // Keys move a slider a hundredth at a time; every slider's amount is a
    // whole number, the untouched blue one too.
    struct Move {
      // One row per slider to move: its control, the label showing its value, the key to press,
      // how often, and the label's text at the end.
      int slider, valueText, key, presses;
      const char* shown;
    } moves[] = {{IDC_BALANCE_RED, IDC_BALANCE_RED_VALUE, VK_RIGHT, 20, "0.20"},
                 {IDC_BALANCE_GREEN, IDC_BALANCE_GREEN_VALUE, VK_LEFT, 31, "-0.31"}};
    SetActiveWindow(window);
    for (const Move& m : moves) {
      SetFocus(GetDlgItem(page, m.slider));
      for (int i = 0; i < m.presses; ++i) VrPostKey(m.key);
      Pump(window, [&] { return TextOf(GetDlgItem(page, m.valueText)) == m.shown; });
      wintest::Settle(window);
      // Checked again after settling, as a slider that went on past its value would have satisfied
      // the wait on its way.
      EXPECT_EQ(TextOf(GetDlgItem(page, m.valueText)), m.shown);
    }
    // Compared exactly on purpose: a slider's hundredths multiplied back without rounding can miss
    // a whole number, as 0.29 * 100 does in a double.
    EXPECT_EQ(settings.GetRed(), 20.0);
    EXPECT_EQ(settings.GetGreen(), -31.0);
    EXPECT_EQ(settings.GetBlue(), 45.0);
    // All three amounts are in play at once, so this also covers how they mix.
    EXPECT_EQ(BalanceModel(20, -31, 45).WorstError(m_photo, editor.GetPreview()), 0);

    // Reset: the three sliders at 0 and the picture as it came.
    gui::ClickControl(page, IDC_BALANCE_RESET);
    // Waits for all three amounts, since the checks below look at each slider and at the whole
    // picture.
    Pump(window, [&] { return settings.GetRed() == 0 && settings.GetGreen() == 0 && settings.GetBlue() == 0; });
    for (int id : {IDC_BALANCE_RED, IDC_BALANCE_GREEN, IDC_BALANCE_BLUE})
      EXPECT_EQ(SendDlgItemMessageA(page, id, TBM_GETPOS, 0, 0), 100) << id;
    EXPECT_EQ(TextOf(GetDlgItem(page, IDC_BALANCE_GREEN_VALUE)), "0.00");
    // With amounts of 0 and automatic levels off, the processing must leave the photo's bytes as
    // they are.
    EXPECT_EQ(BytesOf(editor.GetPreview()), BytesOf(m_photo));
  });
  EXPECT_EQ(s_reports, 0);
}

TEST_F(ImageEditorTest, FourQuarterTurnsRestoreThePreview) {
  ClEnhanceSettings settings;
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND window) {
    const Bytes start = BytesOf(editor.GetPreview());
    for (int turn = 1; turn <= 4; ++turn) {
      gui::ClickControl(window, IDC_EDITOR_ROTATE_CLOCKWISE);
      // The rotation is kept as 0 to 3 quarter turns, so the fourth turn is expected as 4 & 3 = 0.
      Pump(window, [&] { return settings.GetRotation() == (turn & 3); });
      // After an odd number of quarter turns, width and height have changed places.
      const bool sideways = turn % 2 == 1;
      EXPECT_EQ(editor.GetPreview().width, sideways ? redeye::kHeight : redeye::kWidth) << turn;
      EXPECT_EQ(editor.GetPreview().height, sideways ? redeye::kWidth : redeye::kHeight) << turn;
      // The turn reaches the source the previews are made from, not just the preview shown.
      EXPECT_EQ(editor.GetSource().width, editor.GetPreview().width);
    }
    EXPECT_EQ(BytesOf(editor.GetPreview()), start);
    // Counter-clockwise from 0 is three quarter turns.
    gui::ClickControl(window, IDC_EDITOR_ROTATE_COUNTERCLOCKWISE);
    // One step back from 0 wraps round to 3.
    Pump(window, [&] { return settings.GetRotation() == 3; });
    EXPECT_EQ(editor.GetPreview().width, redeye::kHeight);
  });
  EXPECT_EQ(s_reports, 0);
}

TEST_F(ImageEditorTest, ZoomButtonsStepAboutTheViewsCentre) {
  ClEnhanceSettings settings;
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND window) {
    CImageEditView& view = editor.GetView();
    // The zoom the view chose for itself on opening, kept to check the Fit button at the end.
    const double fitted = view.GetZoom();
    // Clicks a zoom button and waits for the expected zoom. The check after the wait adds the
    // button's id to a failure, and the small tolerance allows for computed steps.
    auto press = [&](int id, double zoom) {
      gui::ClickControl(window, id);
      Pump(window, [&] { return std::abs(view.GetZoom() - zoom) < 1e-9; });
      EXPECT_NEAR(view.GetZoom(), zoom, 1e-9) << id;
    };
    press(IDC_EDITOR_FULL_SIZE, 1.0);
    // The picture point under the view's centre stays there.
    RECT client{};
    GetClientRect(view.m_hWnd, &client);
    const POINT centre{client.right / 2, client.bottom / 2};
    const POINT point = view.WindowToImage(centre.x, centre.y);
    // The whole picture point under the centre was noted before this step, so the zoom must grow
    // about it.
    press(IDC_EDITOR_ZOOM_IN, 2.0);
    const POINT shown = view.ImageToWindow(point.x, point.y);
    // One pixel of play, because the noted point is a whole picture pixel and covers two screen
    // pixels at a zoom of 2.
    EXPECT_LE(std::abs(shown.x - centre.x), 1);
    EXPECT_LE(std::abs(shown.y - centre.y), 1);
    press(IDC_EDITOR_ZOOM_OUT, 1.0);
    // The steps are not equal in size: up from 1.0 leads to 2.0, down from it to 0.9.
    press(IDC_EDITOR_ZOOM_OUT, 0.9);
    press(IDC_EDITOR_FIT, fitted);
  });
  EXPECT_EQ(s_reports, 0);
}

TEST_F(ImageEditorTest, TheSettingsRotationTurnsTheSourceAtTheStart) {
  ClEnhanceSettings settings;
  // One clockwise quarter turn, present in the settings before the editor is made.
  settings.SetRotation(1);
  // The colours must stay as they are for a pixel of the preview to equal one of the photo.
  settings.SetAutoLevels(0);
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND) {
    ASSERT_EQ(editor.GetSource().width, redeye::kHeight);
    // The top-left pixel of the turned picture is the bottom-left one of the photo.
    const uint8_t* expected = m_photo.pixels + static_cast<ptrdiff_t>(redeye::kHeight - 1) * m_photo.stride;
    EXPECT_EQ(0, std::memcmp(editor.GetPreview().pixels, expected, 4));
  });
}

TEST_F(ImageEditorTest, DraggingTheLeftEdgeBelowTheFirstWidthKeepsTheRightEdge) {
  ClEnhanceSettings settings;
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND window) {
    // The size the dialog opens with is also the smallest it may be dragged to.
    const SIZE first = editor.GetInitialSize();
    RECT start{};
    GetWindowRect(window, &start);
    ASSERT_EQ(start.right - start.left, first.cx);
    // Wider by the left edge, then past the first width the other way.
    VrDragWindowEdge(window, WMSZ_LEFT, -100);
    RECT r{};
    // The left edge went 100 pixels outwards, so the width has grown by that much while the right
    // edge stayed.
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right, start.right);
    EXPECT_EQ(r.right - r.left, first.cx + 100);
    // This alone would leave the window 150 pixels narrower than at first. It stops at the first
    // width instead, which puts the left edge back where it started.
    VrDragWindowEdge(window, WMSZ_LEFT, 250);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right, start.right);
    EXPECT_EQ(r.left, start.left);
    EXPECT_EQ(r.bottom - r.top, first.cy);
    // The controls follow the size: Cancel keeps its margin to the right
    // edge (within the rounding of dialog units).
    RECT client{}, margin{0, 0, kSideMargin, 0};
    GetClientRect(window, &client);
    // Turns dialog units into pixels for this dialog's font, so the margin can be compared with
    // client coordinates.
    MapDialogRect(window, &margin);
    EXPECT_NEAR(gui::ChildRect(GetDlgItem(window, IDCANCEL)).right, client.right - margin.right, 1);
  });
}

TEST_F(ImageEditorTest, TheBottomRowKeepsTheTemplatesMarginsAtAnySize) {
  const int row[] = {IDC_EDITOR_ZOOM_IN,
                     IDC_EDITOR_ZOOM_OUT,
                     IDC_EDITOR_FIT,
                     IDC_EDITOR_FULL_SIZE,
                     IDC_EDITOR_ROTATE_COUNTERCLOCKWISE,
                     IDC_EDITOR_ROTATE_CLOCKWISE,
                     IDOK,
                     IDCANCEL};
  ClEnhanceSettings settings;
  RunEditor(settings, [&](CImageEditorDlg&, HWND window) {
    // Not a rectangle on the screen but three margins in the fields of one: left, right and
    // bottom. MapDialogRect scales the first two by the horizontal unit and the last by the
    // vertical one.
    RECT expected{kSideMargin, 0, kSideMargin, kBottomMargin};
    MapDialogRect(window, &expected);
    RECT first{};
    // The first pass measures the dialog as it opens, the second after growing it by 160 pixels
    // each way.
    for (int grow : {0, 160}) {
      if (grow) {
        VrDragWindowEdge(window, WMSZ_RIGHT, grow);
        VrDragWindowEdge(window, WMSZ_BOTTOM, grow);
      }
      RECT client{};
      GetClientRect(window, &client);
      const RECT plus = gui::ChildRect(GetDlgItem(window, IDC_EDITOR_ZOOM_IN));
      const RECT cancel = gui::ChildRect(GetDlgItem(window, IDCANCEL));
      // The margins, as the template's dialog units give them in pixels
      // (each place and size rounded apart), and the same at any size.
      const RECT margin{plus.left, 0, client.right - cancel.right, client.bottom - cancel.bottom};
      // The margins of the first pass become the measure for the second, where no rounding is
      // allowed for left and right.
      if (!grow) first = margin;
      EXPECT_NEAR(margin.left, expected.left, 1);
      EXPECT_NEAR(margin.right, expected.right, 1);
      EXPECT_NEAR(margin.bottom, expected.bottom, 1);
      EXPECT_EQ(margin.left, first.left) << grow;
      EXPECT_EQ(margin.right, first.right) << grow;
      // The buttons differ in height, so it is their bottom edges that have to line up.
      for (int id : row) EXPECT_EQ(gui::ChildRect(GetDlgItem(window, id)).bottom, cancel.bottom) << id;
      // The pixels: from each edge the dialog's own background up to the
      // margin, then the button's border.
      const std::string name = "image_editor_bottom_row_" + std::to_string(grow);
      gui::WindowShot shot(window, name.c_str());
      // Each scan starts on the outermost client pixel, level with the middle of the nearest
      // button, and steps inwards.
      const struct {
        const char* edge;
        POINT from;
        POINT step;
        LONG margin;
      } scans[] = {{"left", {0, (plus.top + plus.bottom) / 2}, {1, 0}, margin.left},
                   {"right", {client.right - 1, (cancel.top + cancel.bottom) / 2}, {-1, 0}, margin.right},
                   {"bottom", {(cancel.left + cancel.right) / 2, client.bottom - 1}, {0, -1}, margin.bottom}};
      for (const auto& scan : scans) {
        const COLORREF background = shot.At(scan.from.x, scan.from.y);
        int bare = 0;
        // Counts background pixels up to the first that differs. With a margin of 10, pixels 0 to
        // 9 match and the count is 10. The limit of 40 ends the scan if no border turns up.
        while (bare < 40 && shot.At(scan.from.x + scan.step.x * bare, scan.from.y + scan.step.y * bare) == background)
          ++bare;
        EXPECT_EQ(bare, scan.margin) << scan.edge << " after growing by " << grow;
      }
    }
  });
}

// Settings whose first processing sees two more slider changes arrive, as
// a change delivered while the preview is being made would.
class ChangingSettings : public ClEnhanceSettings {
 public:
  // Called by the editor while it makes a preview. On the first counted call it goes back into the
  // editor twice, so those requests arrive before the outer one is done. The count is raised
  // first, so later calls do not do this again.
  int Apply(ClBitmap* bitmap) override {
    ++applied;
    if (editor && applied == 1) {
      for (double value : {0.2, 0.3}) {
        SetBrightness(value);
        editor->Apply();
      }
    }
    return ClEnhanceSettings::Apply(bitmap);
  }
  // Null until the test sets it, so the preview made on opening runs undisturbed.
  CImageEditorDlg* editor = nullptr;
  int applied = 0;
};

TEST_F(ImageEditorTest, ChangesDuringAPreviewAreTakenUpOnceItIsDone) {
  ChangingSettings settings;
  settings.SetAutoLevels(0);
  RunEditor(settings, [&](CImageEditorDlg& editor, HWND) {
    // Opening the editor has already processed a preview, so counting starts afresh here.
    settings.applied = 0;
    settings.editor = &editor;
    settings.SetBrightness(0.1);
    // Three requests follow from this call, the outer one and the two made inside it, but they
    // must lead to just two rounds of processing.
    editor.Apply();
    settings.editor = nullptr;
    // The first preview, then one more for both changes: the last value.
    EXPECT_EQ(settings.applied, 2);
    ClBitmap expected(m_photo.width, m_photo.height, TPL_FORMAT_BGRA);
    ASSERT_EQ(TPLConvertImage(&expected, &m_photo), TPL_OK);
    // The reference has 0.3, the last value set. A preview left at 0.1 or 0.2 would differ from
    // it.
    ClEnhanceSettings reference;
    reference.SetAutoLevels(0);
    reference.SetBrightness(0.3);
    reference.Apply(&expected);
    EXPECT_EQ(BytesOf(editor.GetPreview()), BytesOf(expected));
    expected.Free();
  });
}

TEST_F(ImageEditorTest, APictureThatCannotBeCopiedIsRefusedBeforeShowing) {
  uint8_t pixel[4] = {};
  ClBitmap huge;
  // At four bytes a pixel one row needs 2,400,000,000 bytes, more than a signed 32-bit number
  // holds. There is memory behind the first pixel alone, so the refusal has to come before any
  // pixels are copied.
  huge.width = 600000000;
  huge.height = 1;
  huge.stride = 4;
  huge.pixels = pixel;
  ClEnhanceSettings settings;
  bool shown = false;
  // Runs only if a dialog opens after all. It then notes the fact and cancels, so the test fails
  // rather than waiting for a user.
  gui::OnNextModal([&](HWND window) {
    shown = true;
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  });
  // The constructor itself throws, so DoModal is never reached.
  EXPECT_THROW(CImageEditorDlg(&huge, &settings, nullptr), ClErrOutOfMemory);
  EXPECT_FALSE(shown);
}

}  // namespace
