// Where the Image Editor's controls go for a client size: every control
// keeps the place its template gives it relative to the edges it follows.
// The zoom buttons follow the left and bottom edges; the rotate buttons, OK
// and Cancel the right and bottom edges; the tool page keeps its column and
// follows the bottom; the view follows all four edges. So the template's
// margins stay at any size.
#pragma once

#include "platform/win/win.h"

struct EditorGeometry {
  RECT zoom[4];  // "+", "-", "Fit", "1:1"
  RECT rotateClockwise;
  RECT rotateCounterClockwise;
  RECT ok;
  RECT cancel;
  RECT page;
  RECT view;
};

// The template's places (client pixels of the dialog as made from its
// template) and the client size they were made for.
struct EditorPlaces {
  SIZE client;
  EditorGeometry controls;
};

EditorGeometry LayOutEditor(SIZE client, const EditorPlaces& places);

// A window rectangle being dragged by `edge` (WMSZ_LEFT ... WMSZ_BOTTOMRIGHT)
// grown back to the minimum size: the dragged edge gives way, the opposite
// one stays.
void KeepMinimumSize(RECT* rect, int edge, SIZE minimum);
