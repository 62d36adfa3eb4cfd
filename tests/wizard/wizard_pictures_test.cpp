// The wizard's pictures as the pages and the bar cut them: strips of icons
// and button cells on the transparent magenta, and corner pictures with
// premultiplied alpha that fade out towards the page.
#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"

namespace {

constexpr COLORREF kMask = 0xFF00FF;
constexpr int kCornerSide = 160;

TEST(WizardPictures, StripsHoldTheirCells) {
  const struct {
    int id;
    int cell;
    int count;
  } strips[] = {
      {IDB_PLAYBACK_BAR, 16, 27},    // 5 buttons x 3 + 2 toggles x 6
      {IDB_WELCOME_BUTTONS, 64, 6},  // New, Open
      {IDB_IMPORT_BUTTONS, 64, 9},   // Files, Card, Delete
  };
  for (const auto& strip : strips) {
    SCOPED_TRACE(strip.id);
    HIMAGELIST list = ImageList_LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(strip.id), strip.cell, 0, kMask,
                                           IMAGE_BITMAP, LR_CREATEDIBSECTION);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), strip.count);
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    EXPECT_EQ(width, strip.cell);
    EXPECT_EQ(height, strip.cell);
    ImageList_Destroy(list);
  }
}

TEST(WizardPictures, CornerPicturesFadeOutTowardsThePage) {
  for (int id : {IDB_WELCOME_CORNER, IDB_SOUND_CORNER, IDB_OUTPUT_CORNER}) {
    SCOPED_TRACE(id);
    auto* bitmap = static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    ASSERT_EQ(section.dsBm.bmWidth, kCornerSide);
    ASSERT_EQ(abs(section.dsBm.bmHeight), kCornerSide);
    ASSERT_EQ(section.dsBm.bmBitsPixel, 32);
    const auto* bytes = static_cast<const BYTE*>(section.dsBm.bmBits);
    int opaque = 0, clear = 0, unpremultiplied = 0;
    for (int i = 0; i < kCornerSide * kCornerSide; ++i) {
      const BYTE* pixel = bytes + 4 * i;
      opaque += pixel[3] > 200;
      clear += pixel[3] == 0;
      unpremultiplied += pixel[0] > pixel[3] || pixel[1] > pixel[3] || pixel[2] > pixel[3];
    }
    EXPECT_GT(opaque, 300);
    EXPECT_GT(clear, 1000);
    EXPECT_EQ(unpremultiplied, 0);
    DeleteObject(bitmap);
  }
}

}  // namespace
