/*
 * Computes the gallery's layout by arithmetic alone, without touching a window. LayOutGallery
 * takes the row count from RowCount, derives columns and tile size from it, and then places the
 * entries row by row. The resulting rectangles serve both hit testing and the selection frame.
 */
#include "wizard/dialogs/effect_gallery_geometry.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kMaxRows = 5;
// Four entries need 4 * 250 + 50 = 1050 pixels of width to go into one row unconditionally.
constexpr int64_t kOneRowTileWidth = 250;  // a single row when every entry has this much room
constexpr int64_t kOneRowMargin = 50;
constexpr double kGapShare = 0.25;  // a gap is a quarter of a tile
constexpr double kMarginShare = 0.5;

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The tile size that fills the width with `columns` tiles, their gaps and
// two margins.
int TileSize(int width, int columns) {
  // For width 800 and 4 columns the divisor is 4 + 0.75 + 0.5 = 5.25, giving 152; with gaps of 38
  // the tiles and margins take 798 pixels.
  return static_cast<int>(width / (columns + (columns - 1) * kGapShare + kMarginShare));
}

bool RowsFit(int count, SIZE client, int rows) {
  const int tile = TileSize(client.cx, CeilDiv(count, rows));
  const int gap = static_cast<int>(tile * kGapShare);
  return static_cast<int64_t>(rows) * tile + static_cast<int64_t>(rows + 1) * gap <= client.cy;
}

int RowCount(int count, SIZE client) {
  if (count * kOneRowTileWidth + kOneRowMargin <= client.cx) return 1;
  int rows = 1;
  // More rows mean fewer columns and so larger tiles; the search stops at the first count too tall
  // for the client, and one row is the answer even when that does not fit.
  for (int r = 1; r <= kMaxRows; ++r) {
    if (!RowsFit(count, client, r)) break;
    rows = r;
  }
  return rows;
}

}  // namespace

GalleryGeometry LayOutGallery(int entryCount, SIZE client) {
  GalleryGeometry g;
  if (entryCount <= 0) return g;
  g.rows = RowCount(entryCount, client);
  g.columns = CeilDiv(entryCount, g.rows);
  g.tileSize = std::max(TileSize(client.cx, g.columns), 1);
  const int gapX = static_cast<int>(g.tileSize * kGapShare);
  // This equals the free height divided by rows + 1: two rows of 152 in a height of 500 leave 196,
  // so each gap is 65.
  const int gapY = static_cast<int>((client.cy - static_cast<double>(g.rows) * g.tileSize) * kGapShare /
                                    ((g.rows - 1) * kGapShare + kMarginShare));
  g.tiles.reserve(static_cast<size_t>(entryCount));
  for (int k = 0; k < entryCount; ++k) {
    // With 4 columns, entry 5 lands in row 1, column 1, both counted from 0.
    const int row = k / g.columns;
    const int column = k % g.columns;
    const int left = column * (g.tileSize + gapX) + gapX;
    const int top = row * (g.tileSize + gapY) + gapY;
    g.tiles.push_back(RECT{left, top, left + g.tileSize, top + g.tileSize});
  }
  return g;
}

int HitTestGallery(const GalleryGeometry& geometry, POINT point) {
  for (size_t i = 0; i < geometry.tiles.size(); ++i) {
    const RECT& r = geometry.tiles[i];
    if (point.x > r.left && point.x < r.right && point.y > r.top && point.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

RECT GallerySelectionRect(const RECT& tile) {
  return RECT{tile.left - kGallerySelectionFrame, tile.top - kGallerySelectionFrame,
              tile.right + kGallerySelectionFrame, tile.bottom + kGallerySelectionFrame};
}
