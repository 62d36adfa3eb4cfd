/*
 * Works out rectangles for the Image Editor without touching a window. The placement shifts or
 * stretches the template's rectangles by the change in client size, so the result depends only on
 * the template and the present size, not on earlier layouts. The size check alters the caller's
 * rectangle in place, width and height separately.
 */
#include "wizard/dialogs/image_editor/image_editor_layout.h"

#include <algorithm>

namespace {

RECT Moved(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

EditorGeometry LayOutEditor(SIZE client, const EditorPlaces& places) {
  const EditorGeometry& at = places.controls;
  const int dx = client.cx - places.client.cx, dy = client.cy - places.client.cy;
  EditorGeometry g{};
  // From a template client of 600 by 400 to one of 700 by 450, dx is 100 and dy is 50, so these
  // buttons only move down by 50.
  for (int i = 0; i < 4; ++i) g.zoom[i] = Moved(at.zoom[i], 0, dy);
  g.rotateClockwise = Moved(at.rotateClockwise, dx, dy);
  g.rotateCounterClockwise = Moved(at.rotateCounterClockwise, dx, dy);
  g.ok = Moved(at.ok, dx, dy);
  g.cancel = Moved(at.cancel, dx, dy);
  // Smaller than the template (never below the editor's minimum size) the
  // page and the view shrink to nothing rather than turn inside out.
  g.page = RECT{at.page.left, at.page.top, at.page.right, std::max(at.page.top, at.page.bottom + dy)};
  g.view = RECT{at.view.left, at.view.top, std::max(at.view.left, at.view.right + dx),
                std::max(at.view.top, at.view.bottom + dy)};
  return g;
}

void KeepMinimumSize(RECT* rect, int edge, SIZE minimum) {
  if (rect->right - rect->left < minimum.cx) {
    // With a minimum of 200, a span of 100..250 becomes 50..250 when a left edge is dragged,
    // otherwise 100..300.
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
