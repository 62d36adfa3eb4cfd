#include "wizard/dialogs/image_editor/image_editor_layout.h"

#include <algorithm>

namespace {

RECT StandingAt(int left, int bottom, SIZE size) { return RECT{left, bottom - size.cy, left + size.cx, bottom}; }

}  // namespace

EditorGeometry LayOutEditor(SIZE client, const RECT& pageArea, const EditorButtonSizes& sizes) {
  EditorGeometry g{};
  const int bottom = client.cy;
  int tallest = std::max({sizes.rotateClockwise.cy, sizes.rotateCounterClockwise.cy, sizes.ok.cy, sizes.cancel.cy});
  int x = 0;
  for (int i = 0; i < 4; ++i) {
    g.zoom[i] = StandingAt(x, bottom, sizes.zoom[i]);
    x += sizes.zoom[i].cx;
    tallest = std::max(tallest, static_cast<int>(sizes.zoom[i].cy));
  }
  g.cancel = StandingAt(client.cx - sizes.cancel.cx, bottom, sizes.cancel);
  g.ok = StandingAt(g.cancel.left - sizes.ok.cx, bottom, sizes.ok);
  g.rotateClockwise =
      StandingAt(client.cx - sizes.rotateRightGap - sizes.rotateClockwise.cx, bottom, sizes.rotateClockwise);
  g.rotateCounterClockwise =
      StandingAt(g.rotateClockwise.left - sizes.rotateCounterClockwise.cx, bottom, sizes.rotateCounterClockwise);
  const int rowTop = std::max(0, bottom - tallest);
  g.page = RECT{pageArea.left, std::min(static_cast<int>(pageArea.top), rowTop), pageArea.right, rowTop};
  g.view = RECT{pageArea.right, 0, std::max(static_cast<int>(pageArea.right), static_cast<int>(client.cx)), rowTop};
  return g;
}

void KeepMinimumSize(RECT* rect, int edge, SIZE minimum) {
  if (rect->right - rect->left < minimum.cx) {
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
      rect->left = rect->right - minimum.cx;
    else
      rect->right = rect->left + minimum.cx;
  }
  if (rect->bottom - rect->top < minimum.cy) {
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
      rect->top = rect->bottom - minimum.cy;
    else
      rect->bottom = rect->top + minimum.cy;
  }
}
