// The skinned-UI library's buttons, as the program's dialogs and bars use
// them: faces over the parent's background, pictures beside the caption,
// picture buttons showing their picture alone unless their style puts it at
// one side, toggles with pictures, greyed pictures and the focus rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/image_list.h"
#include "platform/win/message_loop.h"
#include "platform/win/window.h"
#include "support/gui_harness.h"
#include "ui/tui/tui_api.h"
#include "ui/tui/tui_entry_points.h"

namespace {

constexpr int kPicture = 16;
constexpr COLORREF kTop = RGB(40, 60, 160), kBottom = RGB(200, 120, 40);

// A parent that paints its background in two colours, top and bottom half.
LRESULT CALLBACK TwoToneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(window, &r);
    const int middle = r.bottom / 2;
    HBRUSH top = CreateSolidBrush(kTop), bottom = CreateSolidBrush(kBottom);
    RECT upper{r.left, r.top, r.right, middle}, lower{r.left, middle, r.right, r.bottom};
    FillRect(reinterpret_cast<HDC>(wParam), &upper, top);
    FillRect(reinterpret_cast<HDC>(wParam), &lower, bottom);
    DeleteObject(top);
    DeleteObject(bottom);
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Pictures of one colour each, side by side in one list.
HIMAGELIST MakePictures(const std::vector<COLORREF>& colours) {
  const int count = static_cast<int>(colours.size());
  HIMAGELIST list = ImageList_Create(kPicture, kPicture, ILC_COLOR32, count, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kPicture * count;
  info.bmiHeader.biHeight = -kPicture;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < kPicture; ++y)
    for (int x = 0; x < kPicture * count; ++x) {
      const COLORREF c = colours[static_cast<size_t>(x / kPicture)];
      pixels[y * kPicture * count + x] = 0xFF000000u | GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
    }
  ImageList_Add(list, strip, nullptr);
  DeleteObject(strip);
  return list;
}

class SkinnedButton : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(TUIGetLibraryModule(), nullptr);
    ASSERT_TRUE(TUIInitControls(0));
    WNDCLASSA cls{};
    cls.lpfnWndProc = TwoToneProc;
    cls.lpszClassName = "SkinnedButtonTestParent";
    RegisterClassA(&cls);
    m_parent = CreateWindowExA(0, cls.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 80, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
  }
  void TearDown() override { DestroyWindow(m_parent); }

  HWND MakeButton(const char* caption, DWORD style, int width = 120) {
    return CreateWindowExA(0, "TUIButton", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 20, width, 30,
                           m_parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(++m_nextId)), nullptr, nullptr);
  }

  HWND m_parent = nullptr;
  int m_nextId = 100;
};

TEST_F(SkinnedButton, TheFaceLiesOverTheParentsBackground) {
  HWND button = MakeButton("Preview", BS_PUSHBUTTON);
  SetFocus(nullptr);
  gui::WindowShot shot(m_parent, "skinned_button_face");
  // Outside the rounded corners the parent shows as it is; the face covers
  // it lightly, so it follows the parent's two tones.
  EXPECT_EQ(shot.At(button, 0, 0), kTop);
  EXPECT_EQ(shot.At(button, 0, 29), kBottom);
  const COLORREF upper = shot.At(button, 60, 4), lower = shot.At(button, 60, 26);
  EXPECT_NE(upper, lower);
  EXPECT_GT(GetBValue(upper), GetBValue(lower));
  EXPECT_GT(GetRValue(upper), GetRValue(kTop));  // lighter than the bare parent
}

TEST_F(SkinnedButton, PicturesSitBesideTheCaptionOnTheSideTheStyleNames) {
  const COLORREF red = RGB(255, 0, 0);
  HIMAGELIST list = MakePictures({red});
  // A picture button's style names the picture's side; a plain button's
  // picture goes on the left.
  struct {
    DWORD align;
    bool pictureRight;
  } const cases[] = {{BS_BITMAP | BS_LEFT, false}, {BS_BITMAP | BS_RIGHT, true}, {0, false}};
  for (const auto& c : cases) {
    HWND button = MakeButton("Next", BS_PUSHBUTTON | c.align);
    SendMessageA(button, TUI_BM_PREPAREIMAGES, 1, 0);
    SendMessageA(button, TUI_BM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    SetFocus(nullptr);
    gui::WindowShot shot(m_parent, "skinned_button_picture_side");
    int pictureLeft = 1000, pictureRight = -1, textLeft = 1000, textRight = -1;
    for (int x = 4; x < 116; ++x)
      for (int y = 6; y < 24; ++y) {
        const COLORREF p = shot.At(button, x, y);
        if (p == red) {
          pictureLeft = std::min(pictureLeft, x);
          pictureRight = std::max(pictureRight, x);
        } else if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 250) {
          textLeft = std::min(textLeft, x);
          textRight = std::max(textRight, x);
        }
      }
    ASSERT_EQ(pictureRight - pictureLeft + 1, kPicture) << c.align;
    ASSERT_LT(textLeft, textRight) << c.align;
    if (c.pictureRight)
      EXPECT_GE(pictureLeft - textRight - 1, 3) << "the gap to the caption";
    else
      EXPECT_GE(textLeft - pictureRight - 1, 3) << "the gap to the caption";
    // Picture and caption together sit in the middle of the face.
    const int left = std::min(pictureLeft, textLeft), right = std::max(pictureRight, textRight);
    EXPECT_NEAR(left + right, 120, 8) << c.align;
    DestroyWindow(button);
  }
  // A caption longer than the face keeps the picture at its side and is cut
  // short beside it, inside the face.
  HWND button = MakeButton("Start a new project from these pictures", BS_PUSHBUTTON | BS_BITMAP | BS_LEFT);
  SendMessageA(button, TUI_BM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
  SetFocus(nullptr);
  gui::WindowShot shot(m_parent, "skinned_button_caption_cut");
  int pictureLeft = 1000, pictureRight = -1, textLeft = 1000, textRight = -1;
  for (int x = 0; x < 120; ++x)
    for (int y = 6; y < 24; ++y) {
      const COLORREF p = shot.At(button, x, y);
      if (p == red) {
        pictureLeft = std::min(pictureLeft, x);
        pictureRight = std::max(pictureRight, x);
      } else if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 250) {
        textLeft = std::min(textLeft, x);
        textRight = std::max(textRight, x);
      }
    }
  EXPECT_LE(pictureLeft, 4) << "the picture keeps its side";
  EXPECT_GT(textLeft, pictureRight);
  EXPECT_LT(textRight, 118) << "the caption stays inside the face";
  DestroyWindow(button);
  ImageList_Destroy(list);
}

// An icon of one colour, as BM_SETIMAGE takes it.
HICON MakeIcon(COLORREF colour) {
  HIMAGELIST list = MakePictures({colour});
  HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
  ImageList_Destroy(list);
  return icon;
}

// A picture button shows its picture alone, in the middle, whatever its
// caption and however wide it is; only a style that puts the picture at one
// side brings the caption beside it, as on a plain button.
TEST_F(SkinnedButton, APictureButtonShowsItsPictureAloneUnlessItsStylePutsItAtOneSide) {
  const COLORREF red = RGB(255, 0, 0);
  HIMAGELIST list = MakePictures({red});
  HICON icon = MakeIcon(red);
  enum Source { kList, kIcon, kNone };
  struct {
    const char* caption;
    DWORD style;
    Source source;
    int width;
    bool captionShown;
  } const cases[] = {
      {"|<", BS_PUSHBUTTON | BS_BITMAP, kList, 60, false},
      {">>", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP, kList, 60, false},
      {"R", BS_PUSHBUTTON | BS_ICON, kList, 60, false},
      {"R", BS_PUSHBUTTON | BS_ICON, kIcon, 60, false},
      // Words that would fit beside the picture are left out just the same.
      {"Next", BS_PUSHBUTTON | BS_BITMAP, kList, 200, false},
      {"Previous", BS_PUSHBUTTON | BS_BITMAP, kList, 200, false},
      {"Hotspot", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP | BS_TOP, kList, 200, false},
      {"Next", BS_PUSHBUTTON | BS_ICON, kIcon, 200, false},
      {"Loop", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP, kList, 30, false},
      // At one side the caption stands beside the picture, however short.
      {"Close", BS_PUSHBUTTON | BS_BITMAP | BS_RIGHT, kList, 100, true},
      {"Next", BS_PUSHBUTTON | BS_ICON | BS_LEFT, kIcon, 100, true},
      {"Go", BS_PUSHBUTTON | BS_BITMAP | BS_LEFT, kList, 60, true},
      // A plain button shows its caption beside its picture.
      {"Loop", BS_AUTOCHECKBOX | BS_PUSHLIKE, kList, 100, true},
      // Without its picture the caption says what the button does.
      {"Files", BS_PUSHBUTTON | BS_BITMAP, kNone, 60, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " from " + std::to_string(c.source));
    HWND button = MakeButton(c.caption, c.style, c.width);
    if (c.source == kList) SendMessageA(button, TUI_BM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    if (c.source == kIcon) SendMessageA(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    SetFocus(nullptr);
    gui::WindowShot shot(m_parent, "skinned_button_picture_alone");
    int dark = 0, pictureLeft = 1000, pictureRight = -1, pictureTop = 1000, pictureBottom = -1;
    for (int x = 4; x < c.width - 4; ++x)
      for (int y = 4; y < 26; ++y) {
        const COLORREF p = shot.At(button, x, y);
        if (p == red) {
          pictureLeft = std::min(pictureLeft, x);
          pictureRight = std::max(pictureRight, x);
          pictureTop = std::min(pictureTop, y);
          pictureBottom = std::max(pictureBottom, y);
        }
        dark += p != red && GetRValue(p) + GetGValue(p) + GetBValue(p) < 250;
      }
    if (c.source == kNone) {
      EXPECT_EQ(pictureRight, -1);
    } else {
      EXPECT_EQ(pictureRight - pictureLeft + 1, kPicture);
      EXPECT_EQ(pictureBottom - pictureTop + 1, kPicture);
      if (!c.captionShown) {
        EXPECT_NEAR(pictureLeft + pictureRight, c.width, 2);
      }
    }
    if (c.captionShown)
      EXPECT_GT(dark, 10);
    else
      EXPECT_EQ(dark, 0);
    DestroyWindow(button);
  }
  DestroyIcon(icon);
  ImageList_Destroy(list);
}

TEST_F(SkinnedButton, PushLikeTogglesShowThreePicturesUncheckedAndThreeChecked) {
  // Normal, pressed and disabled unchecked, then the same checked.
  const std::vector<COLORREF> colours = {RGB(200, 0, 0),   RGB(0, 200, 0),   RGB(0, 0, 200),
                                         RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)};
  HIMAGELIST list = MakePictures(colours);
  for (DWORD type : {BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON}) {
    HWND button = MakeButton("", type | BS_PUSHLIKE, 40);
    SendMessageA(button, TUI_BM_SETIMAGELIST, MAKEWPARAM(0, 3), reinterpret_cast<LPARAM>(list));
    SetFocus(nullptr);
    auto shown = [&] {
      gui::WindowShot shot(m_parent, "skinned_button_toggle");
      const COLORREF centre = shot.At(button, 20, 15);
      for (size_t i = 0; i < colours.size(); ++i)
        if (centre == colours[i]) return static_cast<int>(i);
      return -1;
    };
    EXPECT_EQ(shown(), 0) << type;
    SendMessageA(button, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(shown(), 1) << type;
    SendMessageA(button, BM_SETSTATE, FALSE, 0);
    SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(shown(), 3) << type;
    SendMessageA(button, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(shown(), 4) << type;
    SendMessageA(button, BM_SETSTATE, FALSE, 0);
    EnableWindow(button, FALSE);
    EXPECT_EQ(shown(), 5) << type;
    SendMessageA(button, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(shown(), 2) << type;
    // A click toggles it as a check box would be toggled.
    EnableWindow(button, TRUE);
    gui::ClickControl(m_parent, GetDlgCtrlID(button));
    VrPumpMessages();
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_CHECKED) << type;
    EXPECT_EQ(shown(), 3) << type;
    DestroyWindow(button);
  }
  ImageList_Destroy(list);
}

TEST_F(SkinnedButton, AOnePictureButtonGreysItsPictureWhenDisabled) {
  const COLORREF red = RGB(220, 30, 30);
  HIMAGELIST list = MakePictures({red});
  HWND button = MakeButton("", BS_PUSHBUTTON, 40);
  SendMessageA(button, TUI_BM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
  ImageList_Destroy(list);
  SetFocus(nullptr);
  {
    gui::WindowShot shot(m_parent, "skinned_button_enabled_picture");
    EXPECT_EQ(shot.At(button, 20, 15), red);
  }
  EnableWindow(button, FALSE);
  gui::WindowShot shot(m_parent, "skinned_button_greyed_picture");
  const COLORREF greyed = shot.At(button, 20, 15);
  // Its red is gone: red and green alike, and light.
  EXPECT_LT(std::abs(GetRValue(greyed) - GetGValue(greyed)), 16) << std::hex << greyed;
  EXPECT_GT(GetGValue(greyed), 100) << std::hex << greyed;
}

TEST_F(SkinnedButton, AFocusedButtonShowsADottedRectangleInsideItsFace) {
  for (DWORD type : {BS_PUSHBUTTON, BS_AUTOCHECKBOX | BS_PUSHLIKE}) {
    HWND button = MakeButton("Advanced", type);
    SetFocus(nullptr);
    std::vector<COLORREF> plain;
    {
      gui::WindowShot shot(m_parent, "skinned_button_unfocused");
      for (int x = 3; x < 117; ++x) plain.push_back(shot.At(button, x, 3));
    }
    SetFocus(button);
    gui::WindowShot shot(m_parent, "skinned_button_focused");
    // Every other pixel of the rectangle's top edge, three pixels inside.
    int changed = 0;
    for (int x = 3; x < 117; ++x) changed += shot.At(button, x, 3) != plain[static_cast<size_t>(x - 3)];
    EXPECT_GT(changed, 40) << type;
    EXPECT_LT(changed, 80) << type;
    DestroyWindow(button);
  }
}

}  // namespace
