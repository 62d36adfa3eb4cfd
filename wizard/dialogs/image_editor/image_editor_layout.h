// Where the Image Editor's controls go for a client size: the zoom buttons
// from the left edge and Cancel, OK and the rotate buttons from the right,
// all standing on the bottom edge; the tool page above the row in the
// page area's column; the view filling the rest.
#pragma once

#include "platform/win/win.h"

struct EditorButtonSizes {
  SIZE zoom[4];  // "+", "-", "Fit", "1:1"
  SIZE rotateClockwise;
  SIZE rotateCounterClockwise;
  SIZE ok;
  SIZE cancel;
  // Kept free between the clockwise button and the right edge.
  int rotateRightGap;
};

struct EditorGeometry {
  RECT zoom[4];
  RECT rotateClockwise;
  RECT rotateCounterClockwise;
  RECT ok;
  RECT cancel;
  RECT page;
  RECT view;
};

// `pageArea` is the page column as the template placed it; its bottom
// becomes the top of the button row.
EditorGeometry LayOutEditor(SIZE client, const RECT& pageArea, const EditorButtonSizes& sizes);

// A window rectangle being dragged by `edge` (WMSZ_LEFT ... WMSZ_BOTTOMRIGHT)
// grown back to the minimum size: the dragged edge gives way, the opposite
// one stays.
void KeepMinimumSize(RECT* rect, int edge, SIZE minimum);
