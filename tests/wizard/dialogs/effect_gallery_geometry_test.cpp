#include "wizard/dialogs/effect_gallery_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr SIZE kGallery{800, 400};

TEST(GalleryGeometry, TilesRowsAndMarginsFollowTheEntryCount) {
  struct Case {
    int count;
    int tile;
    int rows;
    std::vector<int> lefts;  // of the first row
    int top;
  };
  const Case cases[] = {
      // 3 x 250 + 50 fits the width: one row, margins of a quarter tile across, the rest down.
      {3, 200, 1, {50, 300, 550}, 100},
      // One row fits (152 + 2 x 38 <= 400), two do not (2 x 290 + 3 x 72 > 400).
      {4, 152, 1, {38, 228, 418, 608}, 124},
  };
  for (const Case& c : cases) {
    const GalleryGeometry g = LayOutGallery(c.count, kGallery);
    EXPECT_EQ(g.tileSize, c.tile) << c.count;
    EXPECT_EQ(g.rows, c.rows) << c.count;
    ASSERT_EQ(g.tiles.size(), static_cast<size_t>(c.count));
    for (size_t i = 0; i < c.lefts.size(); ++i) {
      EXPECT_EQ(g.tiles[i].left, c.lefts[i]) << c.count << " " << i;
      EXPECT_EQ(g.tiles[i].top, c.top) << c.count << " " << i;
      EXPECT_EQ(g.tiles[i].right - g.tiles[i].left, c.tile);
      EXPECT_EQ(g.tiles[i].bottom - g.tiles[i].top, c.tile);
    }
  }
}

TEST(GalleryGeometry, ManyEntriesTakeUpToFiveRowsAndEveryOneATile) {
  // The shipped list's 13 entries, and more than the hundred places a fixed
  // table would hold.
  const struct {
    int count;
    int rows;
  } cases[] = {{13, 2}, {120, 5}, {400, 5}};
  for (const auto& [count, rows] : cases) {
    const GalleryGeometry g = LayOutGallery(count, kGallery);
    ASSERT_EQ(g.tiles.size(), static_cast<size_t>(count));
    EXPECT_EQ(g.rows, rows) << count;
    EXPECT_GE(g.tileSize, 1);
    for (int k = 0; k < count; ++k) {
      const RECT& r = g.tiles[static_cast<size_t>(k)];
      EXPECT_GE(r.left, 0);
      EXPECT_LE(r.right, kGallery.cx) << count << " " << k;
      EXPECT_LE(r.bottom, kGallery.cy) << count << " " << k;
      if (k % g.columns) {
        EXPECT_GT(r.left, g.tiles[static_cast<size_t>(k - 1)].left);
      }
    }
  }
  // A gallery too small for any tile still gives each entry one pixel.
  const GalleryGeometry tiny = LayOutGallery(50, SIZE{10, 10});
  ASSERT_EQ(tiny.tiles.size(), 50u);
  EXPECT_EQ(tiny.tileSize, 1);
  EXPECT_TRUE(LayOutGallery(0, kGallery).tiles.empty());
}

TEST(GalleryGeometry, OnlyPointsStrictlyInsideATileHitIt) {
  const GalleryGeometry g = LayOutGallery(4, kGallery);  // tiles 38..190, 228..380, ... at 124..276
  struct Case {
    POINT point;
    int hit;
  };
  const Case cases[] = {{{39, 125}, 0},   {{100, 200}, 0},  {{38, 200}, -1}, {{190, 200}, -1}, {{100, 124}, -1},
                        {{100, 276}, -1}, {{200, 200}, -1}, {{229, 275}, 1}, {{700, 200}, 3},  {{700, 300}, -1}};
  for (const Case& c : cases) EXPECT_EQ(HitTestGallery(g, c.point), c.hit) << c.point.x << "," << c.point.y;
  const RECT frame = GallerySelectionRect(g.tiles[0]);
  EXPECT_EQ(frame.left, 33);
  EXPECT_EQ(frame.top, 119);
  EXPECT_EQ(frame.right, 195);
  EXPECT_EQ(frame.bottom, 281);
}

}  // namespace
