#include "wizard/storyboard/storyboard_geometry.h"

#include <gtest/gtest.h>

#include "wizard/storyboard/storyboard_selection.h"

namespace {

// The shipped frame pictures make thumbnails of 82 x 72 with a 22-pixel
// marker column: pitches of 104 and 82.
constexpr StoryboardCells kCells{82, 72, 104, 82, 22};
constexpr int kBar = 16;

StoryboardGeometry Grid(int width, int height, int count, int first = 0) {
  return LayOutStoryboard(kCells, count, RECT{0, 0, width, height}, kBar, first);
}

TEST(StoryboardGeometry, RowsGrowDownwardsAndAFlatClientMakesOneRowScrollingSideways) {
  const StoryboardGeometry g = Grid(540, 300, 20);
  EXPECT_EQ(g.columns, 5);
  EXPECT_EQ(g.rows, 4);
  EXPECT_EQ(g.orientation, kStoryboardRows);
  EXPECT_TRUE(g.verticalBar);
  EXPECT_EQ(g.content.right, 540 - kBar);
  EXPECT_EQ(g.maximumY, 4 * 82 + 10);
  for (int i : {0, 4, 5, 19}) {
    RECT r{};
    StoryboardItemRect(g, i, &r);
    EXPECT_EQ(r.left, 10 + 104 * (i % 5)) << i;
    EXPECT_EQ(r.top, 10 + 82 * (i / 5)) << i;
  }
  const StoryboardGeometry flat = Grid(1000, 90, 20);
  EXPECT_EQ(flat.orientation, kStoryboardOneRow);
  EXPECT_EQ(flat.rows, 1);
  EXPECT_EQ(flat.columns, 20);
  EXPECT_EQ(flat.maximumX, 20 * 104 + 10);
  // Laid out again, the first visible item stays first, as far as the
  // grid's end allows (338 - 300).
  StoryboardGeometry scrolled = Grid(540, 600, 80);
  scrolled.positionY = 82;
  EXPECT_EQ(FirstVisibleItem(scrolled), 5);
  EXPECT_EQ(Grid(540, 600, 80, FirstVisibleItem(scrolled)).positionY, 82);
  EXPECT_EQ(Grid(540, 300, 20, 5).positionY, 38);
}

TEST(StoryboardGeometry, HitTestsFindThumbnailsMarkersAndNothingElse) {
  const StoryboardGeometry g = Grid(540, 300, 7);
  struct Case {
    POINT at;
    int hit, index;
  };
  const Case cases[] = {
      {{15, 15}, kStoryboardHitItem, 0},
      {{10 + 104 + 81, 10 + 71}, kStoryboardHitItem, 1},
      {{10 + 104 + 90, 10 + 25}, kStoryboardHitTransition, 1},  // marker rows 25..47 of the cell
      {{10 + 104 + 90, 10 + 47}, kStoryboardHitTransition, 1},
      {{10 + 104 + 90, 10 + 24}, kStoryboardHitNothing, -1},  // above the marker
      {{10 + 104 + 90, 10 + 48}, kStoryboardHitNothing, -1},
      {{15, 10 + 75}, kStoryboardHitNothing, -1},                    // the spacing below a row
      {{10 + 104 + 90, 10 + 82 + 30}, kStoryboardHitNothing, -1},    // the last item (6) has no marker
      {{10 + 2 * 104 + 5, 10 + 82 + 5}, kStoryboardHitNothing, -1},  // beyond the count
      {{5, 5}, kStoryboardHitNothing, -1},                           // the margin
  };
  for (const Case& c : cases) {
    int index = -1;
    EXPECT_EQ(StoryboardHitTest(g, c.at, &index), c.hit) << c.at.x << "," << c.at.y;
    EXPECT_EQ(index, c.index) << c.at.x << "," << c.at.y;
  }
}

TEST(StoryboardGeometry, InsertionFollowsTheThumbnailsMiddlesAndBandsSkipTheGapTheyStartIn) {
  const StoryboardGeometry g = Grid(540, 300, 10);
  EXPECT_EQ(StoryboardInsertionIndex(g, POINT{10 + 2 * 104 + 40, 20}), 1);  // before item 2's middle
  EXPECT_EQ(StoryboardInsertionIndex(g, POINT{10 + 2 * 104 + 42, 20}), 2);  // past it
  EXPECT_EQ(StoryboardInsertionIndex(g, POINT{12, 20}), -1);
  EXPECT_EQ(StoryboardInsertionIndex(g, POINT{300, 5}), -1);
  EXPECT_EQ(StoryboardInsertionIndex(g, POINT{530, 20}), 4);
  EXPECT_EQ(StoryboardInsertionIndex(g, POINT{300, 299}), 9);
  EXPECT_EQ(StoryboardInsertionIndex(g, POINT{600, 20}), -2);

  StoryboardBlock block{};
  // From the gap after cell 0 to inside cell 2 of the second row.
  ASSERT_TRUE(StoryboardBandBlock(g, RECT{10 + 90, 20, 10 + 2 * 104 + 10, 10 + 82 + 20}, &block));
  EXPECT_EQ(block.firstColumn, 1);
  EXPECT_EQ(block.lastColumn, 2);
  EXPECT_EQ(block.firstRow, 0);
  EXPECT_EQ(block.lastRow, 1);
  EXPECT_FALSE(StoryboardBandBlock(g, RECT{0, 0, 9, 50}, &block));
  EXPECT_FALSE(StoryboardBandBlock(g, RECT{600, 10, 900, 50}, &block));
}

TEST(StoryboardGeometry, BringingAnItemIntoViewTurnsAPage) {
  StoryboardGeometry g = Grid(540, 300, 40);  // 8 rows, page 300
  EXPECT_EQ(StoryboardVisiblePosition(g, 3), 0);
  EXPECT_EQ(StoryboardVisiblePosition(g, 15), 10 + 3 * 82);  // below: starts at the top
  g.positionY = 400;
  EXPECT_EQ(StoryboardVisiblePosition(g, 0), 10 + 82 - 300);  // above: ends at the bottom
  EXPECT_EQ(StoryboardVisiblePosition(g, 99), 400);
}

TEST(StoryboardSelection, BitsExistOnlyBelowTheCount) {
  StoryboardSelection s;
  s.Resize(10);
  s.Invert();  // none selected: all are
  EXPECT_EQ(s.GetSelectedCount(), 10);
  s.Resize(11);  // a scene inserted afterwards starts unselected
  EXPECT_FALSE(s.IsSelected(10));
  EXPECT_EQ(s.GetSelectedCount(), 10);
  s.SelectAll(false);
  EXPECT_FALSE(s.SetSelected(-1, true));
  EXPECT_FALSE(s.SetSelected(11, true));
  EXPECT_FALSE(s.IsSelected(-1));
  s.SelectRange(7, 3, true);
  EXPECT_EQ(s.GetSelectedCount(), 5);
  EXPECT_EQ(s.FirstSelected(), 3);
  s.SelectAll(true);
  s.Resize(16);
  EXPECT_EQ(s.GetSelectedCount(), 11);
  s.Resize(4);
  EXPECT_EQ(s.GetSelectedCount(), 4);
}

}  // namespace
