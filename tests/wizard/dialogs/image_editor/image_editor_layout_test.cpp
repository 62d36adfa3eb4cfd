// The Image Editor's layout for a client size (the template's places kept
// from the edges each control follows), and the minimum size kept while a
// window edge is dragged.
#include "wizard/dialogs/image_editor/image_editor_layout.h"

#include <gtest/gtest.h>

namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Moved(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

TEST(ImageEditorLayout, EveryControlKeepsItsTemplateDistanceToTheEdgesItFollows) {
  // A template's places with margins of 10 at the left, right and bottom.
  EditorPlaces places{};
  places.client = SIZE{660, 440};
  EditorGeometry& at = places.controls;
  for (int i = 0; i < 4; ++i) at.zoom[i] = RECT{10 + 33 * i, 391, 43 + 33 * i, 430};
  at.rotateCounterClockwise = RECT{411, 391, 444, 430};
  at.rotateClockwise = RECT{444, 391, 477, 430};
  at.ok = RECT{495, 407, 570, 430};
  at.cancel = RECT{576, 407, 650, 430};
  at.page = RECT{0, 72, 189, 383};
  at.view = RECT{189, 0, 660, 383};
  const struct {
    SIZE client;
    int dx, dy;
  } cases[] = {{{660, 440}, 0, 0}, {{900, 600}, 240, 160}, {{661, 1000}, 1, 560}};
  for (const auto& c : cases) {
    const EditorGeometry g = LayOutEditor(c.client, places);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(g.zoom[i], Moved(at.zoom[i], 0, c.dy))) << i << " " << c.dx;
    EXPECT_TRUE(Same(g.rotateCounterClockwise, Moved(at.rotateCounterClockwise, c.dx, c.dy))) << c.dx;
    EXPECT_TRUE(Same(g.rotateClockwise, Moved(at.rotateClockwise, c.dx, c.dy))) << c.dx;
    EXPECT_TRUE(Same(g.ok, Moved(at.ok, c.dx, c.dy))) << c.dx;
    // Cancel: 10 from the right and the bottom at any size.
    EXPECT_TRUE(Same(g.cancel, RECT{c.client.cx - 84, c.client.cy - 33, c.client.cx - 10, c.client.cy - 10})) << c.dx;
    EXPECT_TRUE(Same(g.page, RECT{0, 72, 189, 383 + c.dy})) << c.dx;
    EXPECT_TRUE(Same(g.view, RECT{189, 0, 660 + c.dx, 383 + c.dy})) << c.dx;
  }
  // Below the template's size the page and the view close, never turn over.
  const EditorGeometry small = LayOutEditor(SIZE{100, 50}, places);
  EXPECT_EQ(small.page.bottom, small.page.top);
  EXPECT_EQ(small.view.right, small.view.left);
  EXPECT_EQ(small.view.bottom, small.view.top);
}

TEST(ImageEditorLayout, TheDraggedEdgeGivesWayToTheMinimumSize) {
  const SIZE minimum{600, 400};
  struct Case {
    int edge;
    RECT dragged;
    RECT kept;
  };
  const Case cases[] = {
      {WMSZ_LEFT, {150, 0, 700, 500}, {100, 0, 700, 500}},             // left: the right edge stays
      {WMSZ_RIGHT, {100, 0, 650, 500}, {100, 0, 700, 500}},            // right
      {WMSZ_TOP, {0, 150, 700, 500}, {0, 100, 700, 500}},              // top: the bottom stays
      {WMSZ_BOTTOM, {0, 100, 700, 450}, {0, 100, 700, 500}},           // bottom
      {WMSZ_TOPLEFT, {150, 150, 700, 500}, {100, 100, 700, 500}},      // top left
      {WMSZ_BOTTOMRIGHT, {100, 100, 650, 450}, {100, 100, 700, 500}},  // bottom right
      {WMSZ_BOTTOMLEFT, {150, 0, 700, 350}, {100, 0, 700, 400}},       // bottom left
      {WMSZ_LEFT, {0, 0, 800, 500}, {0, 0, 800, 500}},                 // large enough: as it is
  };
  for (const Case& c : cases) {
    RECT r = c.dragged;
    KeepMinimumSize(&r, c.edge, minimum);
    EXPECT_TRUE(Same(r, c.kept)) << "edge " << c.edge << ": " << r.left << "," << r.top << "," << r.right << ","
                                 << r.bottom;
  }
}

}  // namespace
