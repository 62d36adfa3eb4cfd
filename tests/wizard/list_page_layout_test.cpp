/*
 * Checks where a list page's buttons and captions land for a given client size, and how scroll
 * codes move the page, without a window. LayOutListPage either spreads the spare room or sets up a
 * scroll range and holds the position within it. ScrollListPage works on the range and page size
 * from that layout.
 */
#include "wizard/pages/list_page_layout.h"

#include <gtest/gtest.h>

namespace {

constexpr int kBar = 22;

TEST(ListPageLayout, SpreadsItemsOutWhenTheyFit) {
  const ListPageMetrics metrics{3, 80, 100};
  const ListPageLayout layout = LayOutListPage(metrics, SIZE{600, 500}, 50, kBar);
  EXPECT_FALSE(layout.scrolls);
  EXPECT_EQ(layout.scrollPosition, 0);  // no scrolling with room to spare
  ASSERT_EQ(layout.buttons.size(), 3u);
  // The items need 3 * 90 + 40 = 310 of 500. The spare 190 widens each gap from 10 to 48 and the
  // top margin from 20 to 39.
  const int tops[] = {39, 167, 295};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layout.buttons[static_cast<size_t>(i)].top, tops[i]) << i;
  // Spare width: (600 - (100 + 80 + 58)) / 9 = 40.
  EXPECT_EQ(layout.buttonX, 2 * 40 + 20);
  EXPECT_EQ(layout.captions[0].left, layout.buttonX + 40 + 18 + 80);
  EXPECT_EQ(layout.captionWidth, 600 - 80 - 5 * 40 - 58);
  EXPECT_EQ(layout.captions[1].bottom - layout.captions[1].top, 80);
}

TEST(ListPageLayout, ScrollsPixelByPixelWhenItemsDoNotFit) {
  const ListPageMetrics metrics{10, 80, 100};
  const ListPageLayout layout = LayOutListPage(metrics, SIZE{400, 300}, 5000, kBar);
  ASSERT_TRUE(layout.scrolls);
  EXPECT_EQ(layout.scrollMax, 10 * 90 + 40 - 1);
  EXPECT_EQ(layout.scrollPage, 300);
  EXPECT_EQ(layout.scrollPosition, 940 - 300);  // held to the last page
  EXPECT_EQ(layout.scrollBar.left, 400 - kBar);
  EXPECT_EQ(layout.scrollBar.right, 400);
  // No spare room: the margins are the least ones, moved by the position.
  EXPECT_EQ(layout.buttons[0].top, 20 - 640);
  EXPECT_EQ(layout.buttons[1].top - layout.buttons[0].top, 90);

  // The last position is 939 - 300 + 1 = 640. A page code moves by half a page: 100 + 150 = 250,
  // while 600 + 150 is held to 640 and 100 - 150 to 0.
  struct Case {
    int position, code, thumb, expected;
  } const cases[] = {
      {0, SB_LINEUP, 0, 0},       {5, SB_LINEUP, 0, 4},        {5, SB_LINEDOWN, 0, 6},
      {640, SB_LINEDOWN, 0, 640}, {100, SB_PAGEDOWN, 0, 250},  {100, SB_PAGEUP, 0, 0},
      {600, SB_PAGEDOWN, 0, 640}, {10, SB_THUMBTRACK, 77, 77}, {10, SB_THUMBPOSITION, 999, 640},
      {10, SB_TOP, 0, 10},        {10, SB_ENDSCROLL, 0, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrollListPage(c.position, c.code, c.thumb, layout.scrollMax, layout.scrollPage), c.expected)
        << c.position << " " << c.code;
  // A page of 3 pixels or less moves by 1.
  EXPECT_EQ(ScrollListPage(10, SB_PAGEDOWN, 0, 100, 3), 11);
}

TEST(ListPageLayout, NegativeSizesAreNone) {
  // The button and fixed gaps alone overrun the width, 100 - 80 - 58 = -38, so the caption gets 0
  // and its rectangle must not turn inside out.
  const ListPageLayout layout = LayOutListPage(ListPageMetrics{2, 80, 400}, SIZE{100, 50}, 0, kBar);
  EXPECT_EQ(layout.captionWidth, 0);
  EXPECT_GE(layout.captions[0].right, layout.captions[0].left);
}

}  // namespace
