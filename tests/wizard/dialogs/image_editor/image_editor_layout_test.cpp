// The Image Editor's layout for a client size, and the minimum size kept
// while a window edge is dragged.
#include "wizard/dialogs/image_editor/image_editor_layout.h"

#include <gtest/gtest.h>

namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ImageEditorLayout, ButtonsStandOnTheBottomAndTheViewFillsTheRest) {
  EditorButtonSizes sizes{};
  for (SIZE& s : sizes.zoom) s = SIZE{40, 38};
  sizes.rotateClockwise = sizes.rotateCounterClockwise = SIZE{40, 40};
  sizes.ok = sizes.cancel = SIZE{68, 23};
  sizes.rotateRightGap = 150;
  const RECT pageArea{0, 70, 190, 400};
  const EditorGeometry g = LayOutEditor(SIZE{900, 600}, pageArea, sizes);
  EXPECT_TRUE(Same(g.zoom[0], RECT{0, 562, 40, 600}));
  EXPECT_TRUE(Same(g.zoom[3], RECT{120, 562, 160, 600}));
  EXPECT_TRUE(Same(g.cancel, RECT{832, 577, 900, 600}));
  EXPECT_TRUE(Same(g.ok, RECT{764, 577, 832, 600}));
  EXPECT_TRUE(Same(g.rotateClockwise, RECT{710, 560, 750, 600}));
  EXPECT_TRUE(Same(g.rotateCounterClockwise, RECT{670, 560, 710, 600}));
  // The row is as tall as its tallest button.
  EXPECT_TRUE(Same(g.page, RECT{0, 70, 190, 560}));
  EXPECT_TRUE(Same(g.view, RECT{190, 0, 900, 560}));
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
