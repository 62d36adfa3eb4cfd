// Drag images over a window, seen in saved pictures of it.
#include <gtest/gtest.h>

#include "platform/win/gdi.h"
#include "platform/win/image_list.h"
#include "platform/win/test_support.h"
#include "platform/win/ui_resources.h"
#include "platform/win/win.h"
#include "win_test_util.h"

namespace {

// The window class is registered with the stock white brush, so this must stay white: the checks
// compare colours exactly.
constexpr COLORREF kBack = RGB(255, 255, 255);
constexpr COLORREF kPicture = RGB(200, 30, 90);

// The colour a saved picture of the window shows at a point.
COLORREF Seen(HWND window, int x, int y) {
  // The picture is saved anew on each call, so a check sees the window as it is at that moment of
  // the drag.
  const std::string path = wintest::TempPath("drag_image.png");
  EXPECT_TRUE(VrSaveWindowPng(window, path.c_str()));
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF color = GetPixel(dc, x, y);
  // The bitmap has to leave the device context before it is deleted, as GDI does not delete a
  // selected one.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return color;
}

// A list with one 16 by 16 picture of one colour.
HIMAGELIST SolidList() {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 16, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 16, 16};
  HBRUSH brush = CreateSolidBrush(kPicture);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The list takes a copy of the pixels, so the bitmap remains this function's to delete; the
  // caller destroys the list.
  ImageList_Add(list, bitmap, nullptr);
  DeleteObject(bitmap);
  return list;
}

}  // namespace

TEST(DragImage, FollowsThePointerAroundItsHotSpotAndGoesAway) {
  wintest::RegisterTestClass("VrDragTarget", DefWindowProcA, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HWND window =
      CreateWindowExA(0, "VrDragTarget", "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  VrPumpMessages();
  HIMAGELIST list = SolidList();
  ASSERT_TRUE(ImageList_BeginDrag(list, 0, 10, 10));
  ImageList_Destroy(list);  // the drag keeps its own copy
  EXPECT_FALSE(ImageList_BeginDrag(nullptr, 0, 0, 0));

  // With the hot spot at (10, 10), the pointer at (50, 40) puts the picture at x 40 to 55 and y 30
  // to 45, so (55, 45) is its last pixel and (57, 47) lies outside.
  ASSERT_TRUE(ImageList_DragEnter(window, 50, 40));
  // The picture's top left is the pointer less the hot spot.
  EXPECT_EQ(Seen(window, 40, 30), kPicture);
  EXPECT_EQ(Seen(window, 55, 45), kPicture);
  EXPECT_EQ(Seen(window, 57, 47), kBack);
  ImageList_DragMove(90, 40);
  // The picture now spans x 80 to 95; (45, 35) was under it before the move and must show the
  // background again.
  EXPECT_EQ(Seen(window, 45, 35), kBack);
  EXPECT_EQ(Seen(window, 85, 35), kPicture);
  POINT position{}, hotSpot{};
  EXPECT_NE(ImageList_GetDragImage(&position, &hotSpot), nullptr);
  EXPECT_EQ(position.x, 90);
  EXPECT_EQ(hotSpot.y, 10);
  // Hiding leaves the drag running, so showing it again needs no new DragEnter and brings the
  // picture back at the same place.
  ImageList_DragShowNolock(FALSE);
  EXPECT_EQ(Seen(window, 85, 35), kBack);
  ImageList_DragShowNolock(TRUE);
  EXPECT_EQ(Seen(window, 85, 35), kPicture);
  ImageList_DragLeave(window);
  ImageList_EndDrag();
  EXPECT_EQ(Seen(window, 85, 35), kBack);
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  DestroyWindow(window);
}
