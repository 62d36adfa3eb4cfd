// The tab dialog and its pages, driven by clicks inside its modal loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win/common_controls.h"
#include "platform/win/test_support.h"
#include "tests/data/ui/resource_ids.h"
#include "tests/ui/tui/tab_clicks.h"
#include "ui/tui/tui_entry_points.h"
#include "ui/tui/tui_tab_dialog.h"
#include "window_shot.h"

namespace {

// Indexed by page like kTitles, so a Dialog can have at most four pages. The colours differ, which
// lets one pixel tell which page is drawn.
const COLORREF kPageColors[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200), RGB(200, 160, 40)};
const UINT kTitles[] = {IDS_PAGE_FIRST, IDS_PAGE_SECOND, IDS_PAGE_THIRD, IDS_PAGE_FOURTH};

// A page of its own colour that notes the buttons it is asked about; OK and
// Apply store its record.
class ColorPage : public CTUITabPage {
 public:
  // The page owns the brush from here to its destructor, since WindowProc hands it out each time
  // the background colour is asked for.
  ColorPage(UINT templateId, UINT titleId, COLORREF color)
      : CTUITabPage(templateId, titleId, FALSE), m_brush(CreateSolidBrush(color)) {}
  ~ColorPage() override { DeleteObject(m_brush); }

  // The question is noted before a refusal, so asked also counts the buttons the page turned down,
  // while stores counts only an accepted OK or Apply.
  BOOL OnButton(UINT id, BOOL current) override {
    asked.push_back({id, current != FALSE});
    if (refuseButtons) return FALSE;
    if (id == kTabOk || id == kTabApply) ++stores;
    return TRUE;
  }
  // FALSE refuses the change of page: here the page will not be shown, in OnKillActive it will not
  // be left.
  BOOL OnSetActive() override { return !refuseShow; }
  BOOL OnKillActive() override { return !refuseLeave; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The brush returned for this message paints the dialog's background, which gives the page its
    // colour.
    if (message == WM_CTLCOLORDLG) return reinterpret_cast<LRESULT>(m_brush);
    return CTUITabPage::WindowProc(message, wParam, lParam);
  }

  // Button id, and whether this page was the current one when asked.
  std::vector<std::pair<UINT, bool>> asked;
  int stores = 0;
  bool refuseShow = false;
  bool refuseLeave = false;
  bool refuseButtons = false;

 private:
  HBRUSH m_brush;
};

// Holds the pages; a base, so that they outlive the dialog's destructor.
struct PageStore {
  // AppendPage gets raw pointers, so the pages live on the heap, where they stay put when the
  // vector grows.
  std::vector<std::unique_ptr<ColorPage>> pages;
};

struct Dialog : PageStore, CTUITabDialog {
  // The second page takes the wide template whatever pageTemplate says, so page sizes differ in
  // every dialog of two or more pages.
  Dialog(int pageCount, UINT pageTemplate) {
    for (int i = 0; i < pageCount; ++i) {
      pages.push_back(std::make_unique<ColorPage>(i == 1 ? IDD_PAGE_WIDE : pageTemplate, kTitles[i], kPageColors[i]));
      AppendPage(pages.back().get());
    }
  }
};

// In screen coordinates, which is enough to compare or subtract the positions of two controls of
// one dialog.
int LeftOf(HWND dialog, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  return r.left;
}

using tabtest::Click;
using tabtest::ClickTab;

// The pages shown, by index.
std::vector<int> ShownPages(const Dialog& dialog) {
  std::vector<int> shown;
  for (int i = 0; i < dialog.GetPageCount(); ++i)
    if (IsWindowVisible(dialog.GetPage(i)->m_hWnd)) shown.push_back(i);
  return shown;
}

// Runs the dialog with `drive` as its modal hook.
int RunDialog(Dialog& dialog, UINT options, const std::function<void(HWND)>& drive) {
  // Messages already waiting are handled first, so drive sees a settled window. Each drive in
  // these tests finishes by clicking OK or Cancel to end the modal loop.
  VrSetModalLoopHook([&](HWND window) {
    VrPumpMessages();
    drive(window);
  });
  const int result = dialog.RunModal(options);
  // The hook refers to this call's arguments and must not outlive it.
  VrSetModalLoopHook(nullptr);
  return result;
}

class TabDialog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TUIInitControls(0)); }
  void TearDown() override { VrSetModalLoopHook(nullptr); }
};

}  // namespace

// The tabs are clicked in the order 2, 0, 1, so the first click really changes the page and page 1
// is left as the current one when OK is clicked.
TEST_F(TabDialog, TabsShowTheirPagesAndOkStoresEveryPage) {
  Dialog dialog(3, IDD_PAGE);
  dialog.AddDefaultButtons();
  dialog.SetCaption("Settings");
  const int result = RunDialog(dialog, 0, [&](HWND window) {
    // OK, Cancel, Apply, Help from the left; Apply greyed.
    EXPECT_LT(LeftOf(window, kTabOk), LeftOf(window, kTabCancel));
    EXPECT_LT(LeftOf(window, kTabCancel), LeftOf(window, kTabApply));
    EXPECT_LT(LeftOf(window, kTabApply), LeftOf(window, kTabHelp));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kTabApply)));
    char caption[32] = "";
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Settings");

    // Each tab shows its page, inside the strip's display area.
    for (int tab : {2, 0, 1}) {
      ClickTab(window, tab);
      EXPECT_EQ(dialog.GetCurrentPage(), tab);
      EXPECT_EQ(ShownPages(dialog), std::vector<int>{tab});
      shot::WindowShot picture(window, ("tab_dialog_" + std::to_string(tab)).c_str());
      HWND page = dialog.GetPage(tab)->m_hWnd;
      RECT r;
      GetClientRect(page, &r);
      EXPECT_EQ(picture.At(page, r.right - 2, r.bottom - 2), kPageColors[tab]) << tab;
      RECT display;
      GetClientRect(GetDlgItem(window, kTabStripId), &display);
      // With FALSE the message shrinks the strip's client rectangle to the area left for pages.
      // Both rectangles are then mapped to the dialog's coordinates so that they can be compared.
      SendDlgItemMessageA(window, kTabStripId, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
      MapWindowPoints(GetDlgItem(window, kTabStripId), window, reinterpret_cast<POINT*>(&display), 2);
      RECT placed;
      GetWindowRect(page, &placed);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
      EXPECT_TRUE(placed.left >= display.left && placed.top >= display.top && placed.right <= display.right &&
                  placed.bottom <= display.bottom)
          << tab;
    }
    // The wide page sized the dialog: every page fits.

    // A change enables Apply until no page is modified any more.
    dialog.pages[1]->SetModified(TRUE);
    // With two pages modified, clearing one must leave Apply enabled; only clearing the second
    // greys it. A single flag for the whole dialog would fail the middle check.
    dialog.pages[2]->SetModified(TRUE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kTabApply)));
    dialog.pages[1]->SetModified(FALSE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kTabApply)));
    dialog.pages[2]->SetModified(FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kTabApply)));

    Click(GetDlgItem(window, kTabOk));
  });
  EXPECT_EQ(result, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dialog.pages[i]->stores, 1) << i;
    // One OK asks each page exactly once, and only page 1, the last tab clicked, is told that it
    // is current.
    EXPECT_EQ(dialog.pages[i]->asked, (std::vector<std::pair<UINT, bool>>{{kTabOk, i == 1}})) << i;
  }
}

TEST_F(TabDialog, CancelStoresNothing) {
  Dialog dialog(3, IDD_PAGE);
  dialog.AddDefaultButtons();
  EXPECT_EQ(RunDialog(dialog, 0, [&](HWND window) { Click(GetDlgItem(window, kTabCancel)); }), 0);
  for (const auto& page : dialog.pages) EXPECT_EQ(page->stores, 0);
}

// Pages are asked in order, so the first has already accepted and stored when the second refuses.
// A refusal ends the round but does not undo the earlier pages.
TEST_F(TabDialog, ARefusingPageStopsTheButtonAndKeepsItsTab) {
  Dialog dialog(3, IDD_PAGE);
  dialog.AddDefaultButtons();
  const int result = RunDialog(dialog, 0, [&](HWND window) {
    // The second page refuses: the third is not asked and the dialog stays.
    dialog.pages[1]->refuseButtons = true;
    Click(GetDlgItem(window, kTabOk));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(dialog.GetButtonAccepted());
    EXPECT_EQ(dialog.pages[0]->asked.size(), 1u);
    EXPECT_EQ(dialog.pages[1]->asked.size(), 1u);
    EXPECT_TRUE(dialog.pages[2]->asked.empty());
    // A page that refuses to be left keeps its tab selected.
    dialog.pages[0]->refuseLeave = true;
    ClickTab(window, 2);
    EXPECT_EQ(dialog.GetCurrentPage(), 0);
    EXPECT_EQ(ShownPages(dialog), std::vector<int>{0});
    // The strip's own selection is checked as well as the page, since the two could disagree after
    // a refused click.
    EXPECT_EQ(SendDlgItemMessageA(window, kTabStripId, TCM_GETCURSEL, 0, 0), 0);
    // Lets the second page accept buttons again before Cancel. The first page still refuses to be
    // left, and that does not hold Cancel up.
    dialog.pages[1]->refuseButtons = false;
    Click(GetDlgItem(window, kTabCancel));
  });
  EXPECT_EQ(result, 0);
}

// With three pages the valid indexes are 0 to 2: a stored 7 opens page 2, -3 opens page 0 and 1 is
// used as it is.
TEST_F(TabDialog, TheStoredStartIndexIsClampedAndTheLastPageStored) {
  const char* key = "Software\\VrTests\\TabDialog";
  struct Case {
    DWORD stored;
    int opened;
  };
  for (const Case& c : {Case{7, 2}, Case{static_cast<DWORD>(-3), 0}, Case{1, 1}}) {
    // The registry value is unsigned, so -3 is stored as 0xFFFFFFFD. It has to be read back as
    // signed to clamp to 0; taken as a large number it would open the last page.
    HKEY hkey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &hkey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(hkey, "LastPage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.stored), sizeof c.stored);
    RegCloseKey(hkey);

    Dialog dialog(3, IDD_PAGE);
    dialog.AddDefaultButtons();
    dialog.SetRegistryPlace(key, "LastPage");
    int opened = -1;
    RunDialog(dialog, 0, [&](HWND window) {
      opened = dialog.GetCurrentPage();
      EXPECT_EQ(ShownPages(dialog), std::vector<int>{opened});
      EXPECT_EQ(SendDlgItemMessageA(window, kTabStripId, TCM_GETCURSEL, 0, 0), opened);
      Click(GetDlgItem(window, kTabCancel));
    });
    EXPECT_EQ(opened, c.opened) << static_cast<int>(c.stored);

    DWORD saved = 0, size = sizeof saved;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &hkey), ERROR_SUCCESS);
    RegQueryValueExA(hkey, "LastPage", nullptr, nullptr, reinterpret_cast<BYTE*>(&saved), &size);
    RegCloseKey(hkey);
    // The dialog closes by Cancel without changing its page, so the value written back is the
    // clamped index, not the one stored before.
    EXPECT_EQ(static_cast<int>(saved), c.opened);
  }
}

namespace {

// StepMarks and the text row count look for this exact colour, so it must differ from the
// background.
constexpr COLORREF kStepText = RGB(180, 0, 0);
constexpr COLORREF kStepBack = RGB(255, 255, 255);
constexpr UINT kWizardOptions = kTabWizard | kTabProgress | kTabStepList | kTabHeader | kTabSeparator;

// The marks of the step list, top to bottom: 'v' a check, '>' the triangle.
// A mark is the cleared bits of its cell in the check-mark bitmap, painted
// in the text colour at x = 4.
std::string StepMarks(const shot::WindowShot& picture, HWND stepList) {
  // Sixteen rows of four bytes, with the leftmost pixel in the top bit. Two cells of 16 by 16 lie
  // side by side, starting at columns 0 and 16.
  static const unsigned char kBits[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfb, 0xff, 0xff, 0xf9, 0xf9, 0xff, 0xff,
                                        0xe3, 0xf8, 0xff, 0xff, 0xc7, 0xf8, 0x7f, 0xff, 0x8f, 0xf8, 0x3f, 0xff, 0x1f,
                                        0xf8, 0x1f, 0xfe, 0x3f, 0xf8, 0x0f, 0xc4, 0x7f, 0xf8, 0x07, 0x84, 0x7f, 0xf8,
                                        0x0f, 0xc0, 0xff, 0xf8, 0x1f, 0xe1, 0xff, 0xf8, 0x3f, 0xe1, 0xff, 0xf8, 0x7f,
                                        0xf3, 0xff, 0xf8, 0xff, 0xff, 0xff, 0xf9, 0xff, 0xff, 0xff, 0xfb, 0xff};
  // For cell 16, x = 3, y = 2 this reads byte 2 * 4 + 19 / 8 = 10 and shifts it right by 7 - 3 =
  // 4.
  auto markBit = [](int cell, int x, int y) { return !((kBits[y * 4 + (cell + x) / 8] >> (7 - (cell + x) % 8)) & 1); };
  auto painted = [&](int x, int y) { return picture.At(stepList, 4 + x, y) == kStepText; };
  RECT r;
  GetClientRect(stepList, &r);
  std::string marks;
  // Tries every height instead of assuming a row spacing. A mark counts only if all 256 pixels
  // agree, the unpainted ones included, and the bound keeps the cell inside the list.
  for (int top = 0; top + 16 <= r.bottom; ++top) {
    for (int cell : {0, 16}) {
      bool same = true;
      for (int y = 0; y < 16 && same; ++y)
        for (int x = 0; x < 16 && same; ++x) same = painted(x, top + y) == markBit(cell, x, y);
      if (same) {
        marks += cell == 0 ? 'v' : '>';
        // Together with the loop's own increment this moves on 16 rows, past the mark just found.
        top += 15;
        break;
      }
    }
  }
  return marks;
}

int Progress(HWND window) { return static_cast<int>(SendDlgItemMessageA(window, kTabProgressId, PBM_GETPOS, 0, 0)); }

}  // namespace

TEST_F(TabDialog, WizardStepsThroughItsPagesWithProgressAndStepList) {
  Dialog dialog(4, IDD_PAGE);
  dialog.AddWizardButtons(TRUE);
  dialog.SetStepListColors(kStepText, kStepBack);
  std::vector<int> progress;
  std::vector<std::string> marks;
  const int result = RunDialog(dialog, kWizardOptions, [&](HWND window) {
    // Previous, Next, a gap, Cancel from the left.
    EXPECT_LT(LeftOf(window, kTabPrevious), LeftOf(window, kTabNext));
    // Cancel stands further from Next than Next does from Previous, which is how the gap shows.
    EXPECT_GT(LeftOf(window, kTabCancel) - LeftOf(window, kTabNext),
              LeftOf(window, kTabNext) - LeftOf(window, kTabPrevious));
    EXPECT_EQ(GetDlgItem(window, kTabStripId), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kTabPrevious)));
    HWND stepList = GetDlgItem(window, kTabStepListId);
    for (int step = 0; step < 4; ++step) {
      EXPECT_EQ(ShownPages(dialog), std::vector<int>{step});
      // Position and marks are taken before Next is clicked, so entry n belongs to page n. The
      // fourth click happens on the last page and changes nothing.
      progress.push_back(Progress(window));
      shot::WindowShot picture(window, ("wizard_" + std::to_string(step)).c_str());
      marks.push_back(StepMarks(picture, stepList));
      // With default links Next stays enabled on the last page.
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, kTabNext)));
      Click(GetDlgItem(window, kTabNext));
    }
    EXPECT_EQ(dialog.GetCurrentPage(), 3);  // Next on the last page does nothing
    // Previous goes back where Next came from, even against a default link.
    dialog.pages[2]->SetNextPage(3, kLinkAbsolute);
    Click(GetDlgItem(window, kTabPrevious));
    EXPECT_EQ(dialog.GetCurrentPage(), 2);
    Click(GetDlgItem(window, kTabCancel));
  });
  EXPECT_EQ(result, 0);
  // The bar covers the three moves between four pages, rounded down: step 2 gives 2 * 100 / 3 =
  // 66, and the last page gives 100.
  EXPECT_EQ(progress, (std::vector<int>{0, 33, 66, 100}));
  // Each page already passed has a check and the current one the triangle. Pages still to come
  // have no mark, so the first picture holds a single one.
  EXPECT_EQ(marks, (std::vector<std::string>{">", "v>", "vv>", "vvv>"}));
}

TEST_F(TabDialog, AnOpenEndGreysNextAndARefusedPageLeavesThePreviousOne) {
  Dialog dialog(4, IDD_PAGE);
  dialog.AddWizardButtons(TRUE);
  dialog.SetStepListColors(kStepText, kStepBack);
  dialog.pages[2]->refuseShow = true;
  RunDialog(dialog, kWizardOptions, [&](HWND window) {
    Click(GetDlgItem(window, kTabNext));
    ASSERT_EQ(dialog.GetCurrentPage(), 1);
    // The third page refuses to be shown: the second stays.
    Click(GetDlgItem(window, kTabNext));
    EXPECT_EQ(dialog.GetCurrentPage(), 1);
    EXPECT_EQ(ShownPages(dialog), std::vector<int>{1});

    // An open end after the second page: Next greys, the step list ends
    // with "..." in place of the pages after it.
    HWND stepList = GetDlgItem(window, kTabStepListId);
    // Counts lines of text in a fresh picture: each unbroken run of pixel rows containing the text
    // colour is one line. Columns start at 24, clear of the marks, which fill 4 to 19.
    auto textRows = [&] {
      shot::WindowShot picture(window, "wizard_open_end");
      RECT r;
      GetClientRect(stepList, &r);
      int lines = 0;
      bool inLine = false;
      for (int y = 0; y < r.bottom; ++y) {
        bool any = false;
        for (int x = 24; x < r.right - 2 && !any; ++x) any = picture.At(stepList, x, y) == kStepText;
        // Adds one only on the first row of a run.
        lines += any && !inLine;
        inLine = any;
      }
      return lines;
    };
    // All four titles are listed, including that of the page which refuses to be shown.
    EXPECT_EQ(textRows(), 4);
    // The link is changed while its page is current, and the button and the list must follow at
    // once, without a page change.
    dialog.pages[1]->SetNextPage(kOpenEndStep, kLinkRelative);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kTabNext)));
    EXPECT_EQ(textRows(), 3);  // two titles and "..."
    Click(GetDlgItem(window, kTabCancel));
  });
}

// Links resolve from the page list alone, so the dialog is never run. With three pages, one
// forward from page 1 is 2, and -1 from the end is 3 - 1 = 2. Results outside 0 to 2, the unknown
// kind 7 and the open end all give -1.
TEST(TabDialogLinks, LinksResolveByKindAndStayInsideThePages) {
  Dialog dialog(3, IDD_PAGE);
  struct Case {
    int step, kind, base, expected;
  };
  const Case cases[] = {{2, kLinkAbsolute, -1, 2},
                        {3, kLinkAbsolute, -1, -1},
                        {1, kLinkRelative, 1, 2},
                        {-1, kLinkRelative, 0, -1},
                        {-1, kLinkFromEnd, -1, 2},
                        {-4, kLinkFromEnd, -1, -1},
                        {1, 7, 0, -1},
                        {kOpenEndStep, kLinkAbsolute, -1, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(dialog.ResolveLink(c.step, c.kind, c.base), c.expected) << c.step << " " << c.kind << " " << c.base;
  // Calls that must report failure: a button with id 0, a null page, and wizard buttons asked for
  // with FALSE.
  EXPECT_FALSE(dialog.AddButton(0, 0, 0));
  EXPECT_FALSE(dialog.AppendPage(nullptr));
  EXPECT_FALSE(dialog.AddWizardButtons(FALSE));
}

TEST_F(TabDialog, TheSidePictureStandsOnTheFirstPageAndTheStepListOnTheOthers) {
  constexpr COLORREF kSide = RGB(20, 160, 90);
  BITMAPINFO info{};
  // The negative height makes the rows run from the top down. At 32 bits a pixel they need no
  // padding, so the pixels can be filled as one array of 40 * 60.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(picture, nullptr);
  // A DIB pixel has red in the high byte and blue in the low, the reverse of a COLORREF, so kSide
  // itself cannot be stored here.
  for (int i = 0; i < 40 * 60; ++i) static_cast<uint32_t*>(bits)[i] = 0x14A05A;  // kSide, as 0xRRGGBB

  Dialog dialog(2, IDD_PAGE);
  dialog.AddWizardButtons(TRUE);
  dialog.SetSidePicture(picture);
  dialog.SetStepListColors(kStepText, kStepBack);
  RunDialog(dialog, kTabWizard | kTabStepList, [&](HWND window) {
    // The option was not passed to RunDialog; setting a picture turns it on.
    EXPECT_TRUE(dialog.GetOptions() & kTabSidePicture);
    HWND side = GetDlgItem(window, kTabSidePictureId), steps = GetDlgItem(window, kTabStepListId);
    RECT r;
    GetClientRect(side, &r);
    EXPECT_TRUE(IsWindowVisible(side));
    EXPECT_FALSE(IsWindowVisible(steps));
    // Stretched to the side's height, the picture keeps its proportions.
    RECT placed;
    GetWindowRect(side, &placed);
    const int width = placed.right - placed.left, height = placed.bottom - placed.top;
    EXPECT_GT(height, 60);
    // Scales the width back to the original height of 60: a side 120 high should be about 80 wide,
    // and 80 * 60 / 120 = 40. The tolerance of 3 leaves room for rounding.
    EXPECT_NEAR(width * 60.0 / height, 40.0, 3.0);
    {
      shot::WindowShot first(window, "side_picture");
      EXPECT_EQ(first.At(side, r.right / 2, r.bottom / 2), kSide);
    }
    Click(GetDlgItem(window, kTabNext));
    EXPECT_FALSE(IsWindowVisible(side));
    EXPECT_TRUE(IsWindowVisible(steps));
    shot::WindowShot second(window, "side_steps");
    // r still holds the side picture's client size, so the step list must show its background near
    // the far corner of that same area.
    EXPECT_EQ(second.At(steps, r.right - 3, r.bottom - 3), kStepBack);
    Click(GetDlgItem(window, kTabCancel));
  });
  // The test made the bitmap and deletes it itself, after the dialog has closed.
  DeleteObject(picture);
}

// With no current page, OK ends the dialog with 1 and asks none of the pages, whereas with a page
// shown every page is asked first.
TEST_F(TabDialog, WithNoPageShownButtonsGoStraightToTheDialog) {
  Dialog dialog(2, IDD_PAGE);
  dialog.AddDefaultButtons();
  dialog.pages[0]->refuseShow = true;  // refuses the first activation
  const int result = RunDialog(dialog, 0, [&](HWND window) {
    EXPECT_EQ(dialog.GetCurrentPage(), -1);
    EXPECT_TRUE(ShownPages(dialog).empty());
    Click(GetDlgItem(window, kTabOk));
  });
  EXPECT_EQ(result, 1);
  for (const auto& page : dialog.pages) EXPECT_TRUE(page->asked.empty());
}
