/*
 * Checks the gradient fill by reading pixels back from a memory bitmap, and the duration presets
 * by listing those that fall within a range. The presets are then followed into the popup menu,
 * where a command id has to lead back to the same duration.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "shell/framework/drawing.h"
#include "shell/framework/duration_presets.h"
#include "ui/classlib/dc.h"

namespace {

// A fill of 100 rows from 0 to 255 changes by about 2.6 per row, so a tolerance of 3 allows an
// edge row to be one step off.
void ExpectNear(COLORREF actual, int r, int g, int b, const char* where) {
  EXPECT_LE(std::abs(GetRValue(actual) - r), 3) << where;
  EXPECT_LE(std::abs(GetGValue(actual) - g), 3) << where;
  EXPECT_LE(std::abs(GetBValue(actual) - b), 3) << where;
}

TEST(GradientFillRect, RunsFromTheFirstEdgeToTheOther) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 100);
  ReleaseDC(nullptr, screen);
  CDC dc;
  dc.Attach(CreateCompatibleDC(nullptr));
  HGDIOBJ old = dc.SelectObject(bitmap);
  const RECT all{0, 0, 100, 100};
  // FALSE runs the colours from top to bottom, TRUE from left to right.
  ASSERT_TRUE(GradientFillRect(&dc, all, RGB(255, 0, 0), RGB(0, 0, 255), FALSE));
  ExpectNear(dc.GetPixel(50, 0), 255, 0, 0, "top row");
  ExpectNear(dc.GetPixel(50, 99), 0, 0, 255, "bottom row");
  EXPECT_EQ(dc.GetPixel(0, 40), dc.GetPixel(99, 40));  // one colour across a row
  ASSERT_TRUE(GradientFillRect(&dc, all, RGB(0, 255, 0), RGB(0, 0, 0), TRUE));
  ExpectNear(dc.GetPixel(0, 50), 0, 255, 0, "left column");
  ExpectNear(dc.GetPixel(99, 50), 0, 0, 0, "right column");
  EXPECT_FALSE(GradientFillRect(nullptr, all, RGB(0, 0, 0), RGB(0, 0, 0), TRUE));
  // The bitmap has to leave the device context before either is deleted.
  dc.SelectObject(old);
  DeleteDC(dc.Detach());
  DeleteObject(bitmap);
}

std::vector<std::string> TextsBetween(double minSeconds, double maxSeconds) {
  std::vector<std::string> texts;
  for (const DurationPreset& p : DurationPresetsBetween(static_cast<long long>(minSeconds * kTicksPerSecond),
                                                        static_cast<long long>(maxSeconds * kTicksPerSecond)))
    texts.push_back(p.text);
  return texts;
}

TEST(DurationPresets, OfferThoseWithinTheRange) {
  const std::vector<std::string> minute = {"1 sec", "2 sec", "5 sec", "10 sec", "15 sec", "30 sec", "1 min"};
  // Both ends of the range count: 1 second and 60 seconds are in the list.
  EXPECT_EQ(TextsBetween(1, 60), minute);
  EXPECT_EQ(TextsBetween(0, 0.4), std::vector<std::string>{"0 sec"});
  EXPECT_TRUE(TextsBetween(0.1, 0.4).empty());
  const std::vector<std::string> all = {"0 sec",  "0.5 sec", "1 sec", "2 sec", "5 sec", "10 sec",
                                        "15 sec", "30 sec",  "1 min", "2 min", "5 min", "10 min"};
  EXPECT_EQ(TextsBetween(0, 1000), all);
  // Ids follow the full list of twelve presets, so offset 1 is half a second, 13500000 of 27000000
  // ticks, and offset 12 is past the end.
  EXPECT_EQ(DurationPresetTicks(kFirstDurationPresetId + 1), 13500000);
  EXPECT_EQ(DurationPresetTicks(kFirstDurationPresetId + 12), -1);
  HMENU menu = MakeDurationMenu(static_cast<long long>(kTicksPerSecond), static_cast<long long>(60 * kTicksPerSecond));
  ASSERT_EQ(GetMenuItemCount(menu), 7);
  // The id keeps the preset's place in the full list, not in the menu: the menu leaves out "0 sec"
  // and "0.5 sec", so position 6 has offset 8.
  EXPECT_EQ(GetMenuItemID(menu, 6), kFirstDurationPresetId + 8);
  char text[16] = {};
  GetMenuStringA(menu, 6, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "1 min");
  DestroyMenu(menu);
}

}  // namespace
