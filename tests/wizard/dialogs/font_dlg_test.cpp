// The title's Font dialog driven through its modal loop: the face list of
// the tests' font configuration, previews as the text engine draws them,
// a face only installed in bold, and a chosen font drawing a title.
#include "wizard/dialogs/font_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "core/store/xml_store.h"
#include "platform/win/win_test_util.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "show/project.h"
#include "show/scene.h"
#include "show/support/show_fixture.h"
#include "show/title_font.h"
#include "support/child_process.h"
#include "support/gui_harness.h"
#include "titles/register_titles.h"
#include "ui/tui/tui_entry_points.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Control ids of the chooser's three colour fields. The test below types "0", "0" and "255" into
// them, and the dialog then hands back blue.
constexpr int kChooserRed = 130, kChooserGreen = 131, kChooserBlue = 132;
// The parent run sets this variable for its child process. Whether it is present decides which
// half of the bold-only test runs.
constexpr const char kOnlyBoldVariable[] = "VR_TEST_ONLY_BOLD_FACE";

// The colour goes in as a COLORREF, so red sits in the lowest byte: RGB(0, 0, 255) is stored as
// 0x00FF0000. The style is a set of bits, 0 for a plain font.
ClTitleFont MakeFont(const char* face, COLORREF color, int style) {
  ClTitleFont font;
  font.SetFace(face);
  font.SetColor(static_cast<int32_t>(color));
  font.SetStyle(style);
  return font;
}

// Reads the items through the combo box's own messages, in the order the box keeps them, so a
// caller can check the sorting as well as the names.
std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // CB_GETLBTEXT is given no buffer size, so the buffer has to suit the items: LF_FACESIZE holds
    // a face name together with its terminating null.
    char text[LF_FACESIZE] = {};
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

bool Checked(HWND dialog, int id) { return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// The preview as DrawTextA draws it on a memory DC: the font the preview
// makes, white text on black.
std::vector<COLORREF> ExpectedPreview(SIZE size, const char* face, const char* text) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A new memory DC holds a one by one monochrome bitmap. The 32-bit bitmap of the preview's size
  // has to be selected before drawing, or the text and its colours would be lost.
  HBITMAP bitmap = CreateBitmap(size.cx, size.cy, 1, 32, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, size.cx, size.cy};
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &all, black);
  DeleteObject(black);
  // The cell height is half the preview's height, rounded down, so a preview 61 pixels high gets a
  // font of 30. The comparison is exact to the pixel, so these arguments must stay equal to the
  // ones the preview uses.
  HFONT font = CreateFontA(size.cy / 2, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH, face);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // The text is white and the ground black whatever the dialog shows, so this picture fits a
  // dialog opened with a white font.
  SetTextColor(dc, kWhite);
  // DT_VCENTER works together with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand in a title as
  // itself rather than as an underline.
  DrawTextA(dc, text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The pixels are stored row by row, so the caller finds (x, y) at y * size.cx + x.
  std::vector<COLORREF> pixels;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) pixels.push_back(GetPixel(dc, x, y));
  // The old objects go back into the DC first, because a font or bitmap should not be deleted
  // while it is selected.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

TEST(FontDialog, ListsEachOutlineFamilyAndPreviewsTheTitleAsTheEngineDrawsIt) {
  // The expected previews show the cutting rule: the first 18 characters of the third title are
  // "Summer holidays at", which goes back to the last whole word, "Summer holidays". The last
  // title stops at its line break.
  const struct {
    const char* title;
    const char* preview;
  } cases[] = {{"", "aA bB cC xX yY zZ"},
               {"Summer holidays at the sea", "Summer holidays"},
               {"Hello world", "Hello world"},
               {"Line one\nLine two", "Line one"}};
  for (const auto& c : cases) {
    // "DejaVu" only begins some faces' names: nothing is selected and the
    // face stays.
    const ClTitleFont initial = MakeFont("DejaVu", kWhite, 0);
    CFontDlg dialog(nullptr, initial, c.title);
    // The preview text is ready after construction, before the dialog has a window.
    EXPECT_EQ(dialog.GetPreviewText(), c.preview);
    std::vector<std::string> items;
    LRESULT selected = 0;
    // differing starts at -1 so that a callback that never ran fails the check for 0. lit counts
    // the pixels that are not black, so two empty pictures cannot pass as equal.
    int differing = -1, lit = 0;
    // The callback is registered before DoModal, which does not return until the dialog has ended.
    // It copies what it sees into the locals above for the checks that follow.
    gui::OnNextModalThen(
        [&](HWND window) {
          HWND list = GetDlgItem(window, IDC_FONT_FACE);
          items = ListItems(list);
          selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
          HWND preview = GetDlgItem(window, IDC_FONT_PREVIEW);
          RECT r{};
          GetClientRect(preview, &r);
          gui::WindowShot shot(window, "font_preview");
          // The expected picture takes the preview's real client size, as both the font height and
          // the centring depend on it.
          const std::vector<COLORREF> expected = ExpectedPreview(SIZE{r.right, r.bottom}, "DejaVu", c.preview);
          differing = 0;
          for (int y = 0; y < r.bottom; ++y) {
            for (int x = 0; x < r.right; ++x) {
              const COLORREF seen = shot.At(preview, x, y);
              differing += seen != expected[static_cast<size_t>(y * r.right + x)];
              lit += seen != RGB(0, 0, 0);
            }
          }
        },
        IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(differing, 0) << c.title;
    EXPECT_GT(lit, 0) << c.title;
    EXPECT_EQ(selected, CB_ERR);
    // Face, colour and style all start out different from what the dialog holds, so the matches
    // below show that GetFont writes each of them.
    ClTitleFont result = MakeFont("Other", 0, ClTitleFont::kBold);
    dialog.GetFont(result);
    EXPECT_STREQ(result.GetFace().GetText(), "DejaVu");
    EXPECT_EQ(result.GetColor(), static_cast<int32_t>(kWhite));
    EXPECT_EQ(result.GetStyle(), 0);
    // Every outline family once by its own name, sorted, with the vertical
    // variant of the CJK family.
    const std::vector<std::string> expected = {"@Droid Sans Fallback",  "DejaVu Math TeX Gyre",   "DejaVu Sans",
                                               "DejaVu Sans Condensed", "DejaVu Sans Light",      "DejaVu Sans Mono",
                                               "DejaVu Serif",          "DejaVu Serif Condensed", "Droid Sans Fallback",
                                               "Liberation Mono",       "Liberation Sans",        "Liberation Serif"};
    // The comparison covers order and number too. A family added to the tests' font configuration
    // must be added above at its sorted place.
    EXPECT_EQ(items, expected);
  }
}

// The face list shows one scroll bar, its own: the combo box around it has
// none, so the list reaches the box's right edge and left of the list's bar
// the rows show the list's background.
TEST(FontDialog, TheFaceListHasOneScrollBar) {
  CFontDlg dialog(nullptr, MakeFont("DejaVu Sans", kWhite, 0), "Hello");
  gui::OnNextModalThen(
      [&](HWND window) {
        HWND combo = GetDlgItem(window, IDC_FONT_FACE);
        // The list is a child window of the combo box, so its scroll bar style is separate from
        // the combo box's own.
        HWND list = gui::ChildOfClass(combo, "ListBox");
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL);
        EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
        const RECT box = gui::ChildRect(combo);
        RECT listRect{};
        GetWindowRect(list, &listRect);
        // A RECT is two points, hence the 2. This turns screen coordinates into the dialog's
        // client coordinates, to be compared with the combo box's rectangle.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&listRect), 2);
        EXPECT_EQ(listRect.right, box.right);
        gui::WindowShot shot(window, "font_dialog");
        // Where a second bar would stand, left of the list's own: the list's
        // background, as further left in the same row.
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        // A row close to the bottom of the list, away from the text of the first items.
        const int y = listRect.bottom - 4;
        const COLORREF background = shot.At(box.right - bar - 40, y);
        // With a right edge of 200 and a bar 17 wide, the loop checks columns 164 to 180 against
        // the colour at column 143.
        for (int x = box.right - 2 * bar - 2; x < box.right - bar - 2; ++x)
          EXPECT_EQ(shot.At(x, y), background) << "column " << x;
      },
      IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Title frames of one scene: a picture, the shipped title preset, "Hello".
class TitleFrames : public testshow::ShowTest {
 protected:
  void SetUp() override {
    testshow::ShowTest::SetUp();
    ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
    RegisterTitleClasses();
  }
  // Each call builds a new project, so two results differ by the font alone.
  std::vector<uint8_t> FrameWith(const ClTitleFont& font) {
    ClProject project;
    AddSolid(project, testshow::Seconds(5), 40, 90, 160);
    ClScene* scene = Scene(project, 0);
    CTAFXmlStore* preset = new CTAFXmlStore(1);
    EXPECT_TRUE(preset->Open((std::string(VR_BIN_DIR) + "/Presets/Titles/GlowBlock.xml").c_str(), 0, nullptr));
    scene->SetTitle(preset);
    // Gives up the reference this function holds. The pointer is not used again after this line.
    preset->Release();
    scene->SetTitleFont(font);
    scene->SetTitleText("Hello");
    // The time lies in the middle of the five-second picture.
    testshow::OwnedFrame frame(640, 480, testshow::Seconds(2.5));
    ClSceneRenderRequest request;
    request.frame = &frame.Frame();
    project.RenderFrame(&request);
    const ClBitmap& picture = frame.Picture();
    // The bytes are copied out because the frame that owns them ends with this function.
    return std::vector<uint8_t>(picture.pixels, picture.pixels + picture.stride * picture.height);
  }
};

TEST_F(TitleFrames, AFaceStyleAndColourChosenInTheDialogDrawTheTitle) {
  // Without that library the colour button has no chooser to open, and the wait for it below could
  // not succeed.
  if (TUIGetVersion() == 0) GTEST_SKIP() << "the colour chooser of the skinned-UI library is not bound";
  const ClTitleFont initial = MakeFont("DejaVu Sans", kWhite, 0);
  CFontDlg dialog(nullptr, initial, "Hello");
  bool chooserOpened = false;
  gui::OnNextModalThen(
      [&](HWND window) {
        // The face is selected in the list (whole names: "DejaVu Sans Mono" begins with it).
        HWND combo = GetDlgItem(window, IDC_FONT_FACE);
        char selected[LF_FACESIZE] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageA(combo, CB_GETCURSEL, 0, 0)),
                     reinterpret_cast<LPARAM>(selected));
        EXPECT_STREQ(selected, "DejaVu Sans");
        // A click on "Liberation Serif" in the list under the field.
        HWND list = gui::ChildOfClass(combo, "ListBox");
        ASSERT_NE(list, nullptr);
        // Starting at -1 searches the list from its first item, and the exact search does not stop
        // at a longer name that merely begins the same.
        const LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>("Liberation Serif"));
        ASSERT_NE(index, CB_ERR);
        // The row has to be visible to be clicked. Near the end of the list it may not reach the
        // top, so its place is worked out from the real top index: index 11 with top index 4 and
        // rows 16 high is clicked at 7 * 16 + 8 = 120.
        SendMessageA(combo, CB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        const int row = static_cast<int>(index - SendMessageA(list, LB_GETTOPINDEX, 0, 0));
        const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        VrPostClick(list, 5, row * height + height / 2);
        // The click is only posted, so messages have to be pumped until the dialog has taken up
        // the new face.
        EXPECT_TRUE(wintest::PumpDialogUntil(window, [&] { return dialog.GetFaceName() == "Liberation Serif"; }));
        gui::ClickControl(window, IDC_FONT_ITALIC);
        EXPECT_TRUE(wintest::PumpDialogUntil(window, [&] { return Checked(window, IDC_FONT_ITALIC); }));
        // Every style of the face is installed: every button stays free.
        for (int id : {IDC_FONT_BOLD, IDC_FONT_ITALIC, IDC_FONT_UNDERLINE}) EXPECT_TRUE(Enabled(window, id)) << id;
        // Registered before the click on the colour button, since the chooser runs a modal loop of
        // its own inside the font dialog's loop.
        gui::OnNextModal([&](HWND chooser) {
          chooserOpened = true;
          SetDlgItemTextA(chooser, kChooserRed, "0");
          SetDlgItemTextA(chooser, kChooserGreen, "0");
          SetDlgItemTextA(chooser, kChooserBlue, "255");
          // Posted rather than sent, so the chooser closes after this callback has returned.
          PostMessageA(chooser, WM_COMMAND, IDOK, 0);
        });
        gui::ClickControl(window, IDC_FONT_COLOR);
        EXPECT_TRUE(wintest::PumpDialogUntil(window, [&] { return chooserOpened; }));
      },
      IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(chooserOpened);
  ClTitleFont chosen;
  dialog.GetFont(chosen);
  EXPECT_STREQ(chosen.GetFace().GetText(), "Liberation Serif");
  EXPECT_EQ(chosen.GetStyle(), ClTitleFont::kItalic);
  // The blue typed into the chooser, in COLORREF order with blue in the third byte.
  EXPECT_EQ(chosen.GetColor(), 0x00FF0000);
  const std::vector<uint8_t> drawn = FrameWith(chosen);
  // The dialog's font and one built by hand must give the same frame, byte for byte. The other
  // face in the next check must not, which shows that the frame does depend on the face.
  EXPECT_EQ(drawn, FrameWith(MakeFont("Liberation Serif", RGB(0, 0, 255), ClTitleFont::kItalic)));
  EXPECT_NE(drawn, FrameWith(MakeFont("DejaVu Sans", RGB(0, 0, 255), ClTitleFont::kItalic)));
}

// Run in a child process whose font configuration holds one face file.
TEST(FontDialog, AFaceOnlyInstalledInBoldHoldsTheBoldButton) {
  // The same test runs twice. Without the variable it prepares the fonts, starts itself again and
  // returns; the child has the variable and goes on to the dialog.
  if (!std::getenv(kOnlyBoldVariable)) {
    const std::filesystem::path folder = std::filesystem::path(VR_BIN_DIR) / ".." / "test-tmp" / "only_bold_fonts";
    std::filesystem::create_directories(folder / "faces");
    // Overwriting lets the test run again in the same folder. The copy throws if the system has no
    // such font file.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                               folder / "faces" / "DejaVuSans-Bold.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path config = folder / "fonts.conf";
    // The stream is a temporary, closed and written out at the end of this statement, so the child
    // finds the complete file. Font folder and cache both lie inside the test's own folder.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (folder / "faces").string()
                          << "</dir>\n  <cachedir>" << (folder / "cache").string() << "</cachedir>\n</fontconfig>\n";
    // FONTCONFIG_FILE has to be in the environment before a process loads its fonts, hence a new
    // process. The checks below count through its exit code.
    EXPECT_EQ(vrtest::RunSelf("FontDialog.AFaceOnlyInstalledInBoldHoldsTheBoldButton",
                              {std::string(kOnlyBoldVariable) + "=1", "FONTCONFIG_FILE=" + config.string()}),
              0);
    return;
  }
  const ClTitleFont initial = MakeFont("DejaVu Sans", RGB(0, 0, 128), 0x10);
  CFontDlg dialog(nullptr, initial, "Bold only");
  std::vector<std::string> items;
  gui::OnNextModalThen(
      [&](HWND window) {
        items = ListItems(GetDlgItem(window, IDC_FONT_FACE));
        // The preview is drawn: the probe has set the buttons.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // The font came without the bold bit, yet the button is down and cannot be released, as
        // the face has no regular weight here.
        EXPECT_TRUE(Checked(window, IDC_FONT_BOLD));
        EXPECT_FALSE(Enabled(window, IDC_FONT_BOLD));
        EXPECT_FALSE(Checked(window, IDC_FONT_ITALIC));
        EXPECT_TRUE(Enabled(window, IDC_FONT_ITALIC));
        EXPECT_TRUE(Enabled(window, IDC_FONT_UNDERLINE));
        // Dark blue shows on white.
        HWND preview = GetDlgItem(window, IDC_FONT_PREVIEW);
        gui::WindowShot shot(window, "font_preview_bold_only");
        // A pixel near the corner lies outside the centred text, so it shows the background.
        EXPECT_EQ(shot.At(preview, 1, 1), kWhite);
      },
      IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(items, (std::vector<std::string>{"DejaVu Sans"}));
  ClTitleFont result = initial;
  dialog.GetFont(result);
  // The 0x10 the font came with is still there, and the held bold button has added 0x02.
  EXPECT_EQ(result.GetStyle(), 0x12);
}

}  // namespace
