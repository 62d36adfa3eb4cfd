// What the main window's button strip shows: faces over the strip's
// gradient, in one style, and the focus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/path_aliases.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "support/gui_harness.h"
#include "wizard/main_wizard_dlg.h"
#include "wizard/pages/page_slots.h"
#include "wizard/support/private_hives.h"

namespace fs = std::filesystem;

namespace {

class MainWizardLook : public PrivateHivesTest {
 protected:
  MainWizardLook() : PrivateHivesTest("wizard-look") {}

  void RunMain(const std::function<void(HWND)>& check) {
    gui::OnNextModalThen(check, IDCANCEL);
    CMainWizardDlg dialog;
    dialog.Run("");
  }

  CSlideshowApp m_app;
};

// Pixels of a button's row `y` (in its client area) in a saved picture.
std::vector<COLORREF> Row(const gui::WindowShot& shot, HWND button, int y) {
  RECT r;
  GetClientRect(button, &r);
  std::vector<COLORREF> row;
  for (int x = 0; x < r.right; ++x) row.push_back(shot.At(button, x, y));
  return row;
}

TEST_F(MainWizardLook, StripButtonsShowTheGradientPicturesAndFocus) {
  RunMain([](HWND dialog) {
    const int strip[] = {static_cast<int>(CMainWizardDlg::kAdvanced), static_cast<int>(CMainWizardDlg::kPreview),
                         static_cast<int>(kTabPrevious), static_cast<int>(kTabNext), IDCANCEL};
    HWND next = GetDlgItem(dialog, kTabNext), previous = GetDlgItem(dialog, kTabPrevious);
    SetFocus(next);
    VrPumpMessages();
    gui::WindowShot focused(dialog, "main_wizard_strip_focus");
    const std::vector<COLORREF> withFocus = Row(focused, next, 3);
    // Every face follows the strip's gradient: its top row darker than its
    // bottom one, as the strip is; all in one style.
    for (int id : strip) {
      HWND button = GetDlgItem(dialog, id);
      RECT r;
      GetClientRect(button, &r);
      const COLORREF top = focused.At(button, r.right / 2, 2), bottom = focused.At(button, r.right / 2, r.bottom - 3);
      EXPECT_LT(GetGValue(top), GetGValue(bottom)) << id;
    }
    // Without the focus, Next's face has no dotted rectangle.
    SetFocus(previous);
    gui::WindowShot unfocused(dialog, "main_wizard_strip_no_focus");
    const std::vector<COLORREF> withoutFocus = Row(unfocused, next, 3);
    int changed = 0;
    for (size_t x = 3; x + 3 < withFocus.size(); ++x) changed += withFocus[x] != withoutFocus[x];
    EXPECT_GT(changed, static_cast<int>(withFocus.size()) / 4) << "a dotted rectangle inside the face";
  });
}

// The colour most pixels of a row of a child have: its background.
COLORREF RowBackground(const gui::WindowShot& shot, HWND child, int y) {
  RECT r;
  GetClientRect(child, &r);
  std::map<COLORREF, int> counts;
  for (int x = 0; x < r.right; ++x) ++counts[shot.At(child, x, y)];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The sum of a colour's three parts.
int Brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

// A caption as the control's font draws it, black on white: the points of
// its dark core, from the text's top left corner.
std::vector<POINT> CaptionCore(HWND control) {
  constexpr int kCoreBelow = 200;  // brightness of a core pixel
  const gui::CaptionDC caption(control);
  HDC dc = caption.Dc();
  RECT size = caption.Size();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.right;
  info.bmiHeader.biHeight = -size.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldCanvas = SelectObject(dc, canvas);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &size, white);
  DeleteObject(white);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextA(dc, caption.Text(), -1, &size, DT_SINGLELINE);
  std::vector<POINT> core;
  for (int y = 0; y < size.bottom; ++y)
    for (int x = 0; x < size.right; ++x)
      if (Brightness(GetPixel(dc, x, y)) < kCoreBelow) core.push_back(POINT{x, y});
  SelectObject(dc, oldCanvas);
  DeleteObject(canvas);
  return core;
}

// The pixels of a control that stand out from their row's background (text,
// a picture's lines), by [y][x] of its client area.
using InkMap = std::vector<std::vector<bool>>;
InkMap Ink(const gui::WindowShot& shot, HWND control) {
  constexpr int kInkDistance = 90;  // summed over the three parts
  RECT r;
  GetClientRect(control, &r);
  InkMap ink(static_cast<size_t>(r.bottom), std::vector<bool>(static_cast<size_t>(r.right)));
  for (int y = 0; y < r.bottom; ++y) {
    const COLORREF background = RowBackground(shot, control, y);
    for (int x = 0; x < r.right; ++x) {
      const COLORREF p = shot.At(control, x, y);
      const int distance = std::abs(GetRValue(p) - GetRValue(background)) +
                           std::abs(GetGValue(p) - GetGValue(background)) +
                           std::abs(GetBValue(p) - GetBValue(background));
      ink[static_cast<size_t>(y)][static_cast<size_t>(x)] = distance >= kInkDistance;
    }
  }
  return ink;
}

// Where a control shows its caption: the place where the most of the
// caption's core lies on ink, the share of the core found there and the
// columns it spans.
struct FoundCaption {
  int left = -1, right = -1;
  double share = 0;
};
FoundCaption FindCaption(const InkMap& ink, const std::vector<POINT>& core) {
  FoundCaption best;
  if (core.empty() || ink.empty()) return best;
  const int height = static_cast<int>(ink.size()), width = static_cast<int>(ink[0].size());
  int coreWidth = 0;
  for (POINT p : core) coreWidth = std::max(coreWidth, static_cast<int>(p.x) + 1);
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      int on = 0;
      for (POINT p : core) {
        const int x = p.x + dx, y = p.y + dy;
        on += x < width && y < height && ink[static_cast<size_t>(y)][static_cast<size_t>(x)];
      }
      const double share = static_cast<double>(on) / static_cast<double>(core.size());
      if (share > best.share) best = FoundCaption{dx, dx + coreWidth, share};
    }
  return best;
}

// Ink pixels in the columns [left, right) of a control, `edge` pixels
// inside its top and bottom (the face's border and corners stay out).
int InkBetween(const InkMap& ink, int left, int right, int edge) {
  int count = 0;
  for (size_t y = static_cast<size_t>(edge); y + static_cast<size_t>(edge) < ink.size(); ++y)
    for (int x = std::max(left, edge); x < std::min(right, static_cast<int>(ink[y].size()) - edge); ++x)
      count += ink[y][static_cast<size_t>(x)];
  return count;
}

// Advanced, Previous, Next and Close carry an icon and show their captions
// beside it, whole: on the right of the icon for the first two, on its left
// for the others.
TEST_F(MainWizardLook, StripButtonsShowTheirCaptionsBesideTheirIcons) {
  RunMain([](HWND dialog) {
    constexpr double kWhole = 0.9;  // of the caption's core found in place
    constexpr int kIconInk = 12;    // pixels of an icon beside the caption
    constexpr int kEdge = 3;        // the face's border and corners
    const struct {
      int id;
      bool iconLeft;
    } buttons[] = {{static_cast<int>(CMainWizardDlg::kAdvanced), true},
                   {static_cast<int>(kTabPrevious), true},
                   {static_cast<int>(kTabNext), false},
                   {IDCANCEL, false}};
    SetFocus(nullptr);
    VrPumpMessages();
    gui::WindowShot shot(dialog, "main_wizard_strip_captions");
    for (const auto& b : buttons) {
      HWND button = GetDlgItem(dialog, b.id);
      char caption[64] = "";
      GetWindowTextA(button, caption, sizeof caption);
      SCOPED_TRACE(caption);
      ASSERT_GT(std::string(caption).size(), 1u);
      const InkMap ink = Ink(shot, button);
      const FoundCaption found = FindCaption(ink, CaptionCore(button));
      EXPECT_GE(found.share, kWhole) << "the caption is not drawn whole";
      if (b.iconLeft)
        EXPECT_GE(InkBetween(ink, 0, found.left - 1, kEdge), kIconInk) << "no icon left of the caption";
      else
        EXPECT_GE(InkBetween(ink, found.right + 1, std::numeric_limits<int>::max(), kEdge), kIconInk)
            << "no icon right of the caption";
    }
  });
}

// The Welcome and Import Images pages' buttons show their pictures alone,
// at their own size and widened so that their words would fit beside the
// pictures; the strip's Advanced, Previous, Next and Close show their words.
TEST_F(MainWizardLook, PagePictureButtonsShowNoWordsWhereTheStripsShowTheirs) {
  constexpr int kPagePicture = 64;
  CMainWizardDlg wizard;
  gui::OnNextModalThen(
      [&](HWND dialog) {
        SetFocus(nullptr);
        const struct {
          int step;
          int id;
        } pageButtons[] = {{kWelcomeStep, ID_FILE_NEW},
                           {kWelcomeStep, ID_FILE_OPEN},
                           {kImportStep, ID_INSERT_SCENES},
                           {kImportStep, IDC_IMPORT_CARD},
                           {kImportStep, ID_DELETE_SCENES}};
        for (const auto& b : pageButtons) {
          ASSERT_TRUE(wizard.SetActivePage(b.step, kLinkAbsolute));
          VrPumpMessages();
          HWND button = GetDlgItem(gui::PageWith(dialog, b.id), b.id);
          ASSERT_NE(button, nullptr) << b.id;
          const std::string name = "page_button_" + std::to_string(b.id);
          EXPECT_FALSE(gui::DrawsItsCaption(button, name)) << b.id;
          gui::WidenForCaption(button, kPagePicture);
          EXPECT_FALSE(gui::DrawsItsCaption(button, name + "_wide")) << b.id;
        }
        for (int id : {static_cast<int>(CMainWizardDlg::kAdvanced), static_cast<int>(kTabPrevious),
                       static_cast<int>(kTabNext), IDCANCEL})
          EXPECT_TRUE(gui::DrawsItsCaption(GetDlgItem(dialog, id), "strip_button_" + std::to_string(id))) << id;
      },
      IDCANCEL);
  wizard.Run("");
}

// The Welcome page's texts stand on the page's gradient: in each row the
// background of a text is the page's own colour just left of it.
TEST_F(MainWizardLook, WelcomeTextsShowThePagesGradient) {
  RunMain([](HWND dialog) {
    HWND page = gui::PageWith(dialog, IDC_WELCOME_TEXT);
    ASSERT_NE(page, nullptr);
    std::vector<HWND> texts;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[32] = "";
      GetClassNameA(child, name, sizeof name);
      if (std::string(name) == "TUIStatic") texts.push_back(child);
    }
    ASSERT_EQ(texts.size(), 3u) << "the greeting, \"Start a new project\" and \"Open existing Project\"";
    gui::WindowShot shot(dialog, "welcome_texts");
    for (HWND text : texts) {
      char caption[64] = "";
      GetWindowTextA(text, caption, sizeof caption);
      SCOPED_TRACE(caption);
      RECT r;
      GetClientRect(text, &r);
      const COLORREF top = RowBackground(shot, text, 1), bottom = RowBackground(shot, text, r.bottom - 2);
      EXPECT_EQ(top, shot.At(text, -2, 1));
      EXPECT_EQ(bottom, shot.At(text, -2, r.bottom - 2));
      EXPECT_NE(top, bottom) << "the gradient runs down the text";
    }
  });
}

}  // namespace
