// Window sizes beyond the screen: overlapped windows are cut to the largest
// tracking size, and no window keeps a backing picture larger than that.
#include <gtest/gtest.h>

#include <vector>

#include "win_test_util.h"

namespace {

// A classic dialog template of one static control, both `units` dialog units
// square, in a font of `points` points.
std::vector<WORD> HugeDialogTemplate(short units, WORD points) {
  std::vector<WORD> t;
  auto dword = [&](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
  dword(0);
  t.push_back(1);  // one item
  t.insert(t.end(), {0, 0, static_cast<WORD>(units), static_cast<WORD>(units)});
  t.insert(t.end(), {0, 0, 0});  // no menu, class or title
  t.push_back(points);
  for (const char c : std::string("DejaVu Sans")) t.push_back(static_cast<WORD>(c));
  t.push_back(0);
  if (t.size() % 2) t.push_back(0);  // items start on a 4-byte boundary
  dword(WS_CHILD | WS_VISIBLE | SS_LEFT);
  dword(0);
  t.insert(t.end(), {0, 0, static_cast<WORD>(units), static_cast<WORD>(units)});
  t.push_back(100);                        // id
  t.insert(t.end(), {0xFFFF, 0x0082, 0});  // "Static", no title
  t.push_back(0);                          // no creation data
  return t;
}

SIZE MaxTrack() { return SIZE{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)}; }

// The backing picture a window is drawn into, seen as the clip box of a DC
// over the whole window.
RECT BackingBox(HWND window) {
  HDC dc = GetWindowDC(window);
  RECT box{};
  GetClipBox(dc, &box);
  ReleaseDC(window, dc);
  return box;
}

TEST(WindowSizeLimit, OverlappedWindowsStopAtTheLargestTrackingSize) {
  wintest::RegisterTestClass("SizeLimitTest", DefWindowProcA);
  const SIZE limit = MaxTrack();
  ASSERT_GT(limit.cx, GetSystemMetrics(SM_CXSCREEN));
  HWND window = CreateWindowExA(0, "SizeLimitTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 60000, 50000, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, limit.cx);
  EXPECT_EQ(r.bottom - r.top, limit.cy);
  SetWindowPos(window, nullptr, 0, 0, 70000, 200, SWP_NOZORDER | SWP_NOMOVE);
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, limit.cx);
  EXPECT_EQ(r.bottom - r.top, 200);
  DestroyWindow(window);
}

// A template of 30000 units in a 2000-point font maps to windows hundreds of
// thousands of pixels wide; what they draw into stays within what can be shown.
TEST(WindowSizeLimit, HugeDialogTemplateKeepsBackingsWithinTheScreen) {
  const std::vector<WORD> words = HugeDialogTemplate(30000, 2000);
  HWND dialog =
      CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  HWND control = GetDlgItem(dialog, 100);
  ASSERT_NE(control, nullptr);
  const SIZE limit = MaxTrack();
  RECT r;
  GetWindowRect(control, &r);
  EXPECT_GT(r.right - r.left, limit.cx);  // a child keeps the size it was given
  for (HWND window : {dialog, control}) {
    // Neither the toolkit's widget nor the picture drawn into is larger.
    const SIZE widget = VrToolkitWidgetSize(window);
    EXPECT_GT(widget.cx, 0);
    EXPECT_LE(widget.cx, limit.cx);
    EXPECT_LE(widget.cy, limit.cy);
    const RECT box = BackingBox(window);
    EXPECT_GT(box.right - box.left, 0);
    EXPECT_LE(box.right - box.left, limit.cx);
    EXPECT_GT(box.bottom - box.top, 0);
    EXPECT_LE(box.bottom - box.top, limit.cy);
  }
  DestroyWindow(dialog);
}

// The largest units a template holds, in the largest font it can name:
// rectangles are worked out without overflow and end at the layer's bound.
TEST(WindowSizeLimit, LargestTemplateUnitsAndFontEndAtTheCoordinateBound) {
  const std::vector<WORD> words = HugeDialogTemplate(32767, 0xFFFE);
  HWND dialog =
      CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  RECT mapped{-32768, -32768, 32767, 32767};
  ASSERT_TRUE(MapDialogRect(dialog, &mapped));
  EXPECT_EQ(mapped.left, -kVrLargestDialogCoordinate);
  EXPECT_EQ(mapped.top, -kVrLargestDialogCoordinate);
  EXPECT_EQ(mapped.right, kVrLargestDialogCoordinate);
  EXPECT_EQ(mapped.bottom, kVrLargestDialogCoordinate);
  RECT r;
  GetWindowRect(GetDlgItem(dialog, 100), &r);
  EXPECT_EQ(r.right - r.left, kVrLargestDialogCoordinate);
  EXPECT_EQ(r.bottom - r.top, kVrLargestDialogCoordinate);
  GetWindowRect(dialog, &r);
  EXPECT_GT(r.right - r.left, kVrLargestDialogCoordinate);  // and its frame
  EXPECT_LE(VrToolkitWidgetSize(dialog).cx, MaxTrack().cx);
  DestroyWindow(dialog);
}

}  // namespace
