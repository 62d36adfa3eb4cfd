// Where the Effects gallery puts its tiles: square tiles in up to five rows,
// as wide as the gallery allows with a quarter tile between them, the free
// height spread evenly above, between and below the rows.
#pragma once

#include <vector>

#include "platform/win/win.h"

struct GalleryGeometry {
  int tileSize = 0;
  int rows = 0;
  int columns = 0;
  std::vector<RECT> tiles;  // one per entry, row by row
};

// The gap around a selected tile that its frame fills.
constexpr int kGallerySelectionFrame = 5;

GalleryGeometry LayOutGallery(int entryCount, SIZE client);
// The tile strictly inside which the point lies (its border lines belong to
// none); -1 when none.
int HitTestGallery(const GalleryGeometry& geometry, POINT point);
// The frame drawn around a selected tile.
RECT GallerySelectionRect(const RECT& tile);
