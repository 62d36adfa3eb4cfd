// The storyboard's grid, as numbers: where each cell lies for a client size,
// an item count and the scroll positions, and which item or transition
// marker a point falls on. Pure functions, shared by painting, hit testing
// and scrolling.
#pragma once

#include "platform/win/win_types.h"

// The grid starts this far in from the content's left and top edges.
constexpr int kStoryboardMargin = 10;

// What the item drawing makes of a cell.
struct StoryboardCells {
  int thumbWidth = 0, thumbHeight = 0;
  int pitchX = 0, pitchY = 0;  // from one cell to the next
  int gapWidth = 0;            // the transition-marker column after each thumbnail
};

enum StoryboardOrientation {
  kStoryboardOneRow = 0,  // one row growing to the right, scrolled sideways
  kStoryboardRows = 1,    // rows growing downwards, scrolled vertically
};

struct StoryboardGeometry {
  StoryboardCells cells;
  int count = 0;
  RECT client{};
  RECT content{};  // the client less the vertical scroll bar when it shows
  int rows = 1, columns = 1;
  int orientation = kStoryboardRows;
  bool verticalBar = false;
  // Scroll state along each axis: position, page (the content's extent) and
  // maximum (the grid's extent).
  int positionX = 0, positionY = 0;
  int pageX = 0, pageY = 0;
  int maximumX = 0, maximumY = 0;
};

// The first item at least partly in view.
int FirstVisibleItem(const StoryboardGeometry& g);

// Lays the grid out for a client rectangle, keeping `firstVisible` (an item
// index; beyond the count: the first) at the top-left of the view.
StoryboardGeometry LayOutStoryboard(const StoryboardCells& cells, int count, const RECT& client, int scrollBarWidth,
                                    int firstVisible);

enum StoryboardHit { kStoryboardHitNothing = 0, kStoryboardHitItem = 1, kStoryboardHitTransition = 2 };

// What lies under a client point: an item's thumbnail, the transition
// marker after it (never after the last item), or nothing; *index is set
// for an item or a marker.
int StoryboardHitTest(const StoryboardGeometry& g, POINT point, int* index);

// Where dropped items would go: after the returned item (-1: before the
// first; -2: the point is outside the content).
int StoryboardInsertionIndex(const StoryboardGeometry& g, POINT point);

// Item i's rectangle in client coordinates (one pitch wide and high);
// whether it meets the content rectangle.
bool StoryboardItemRect(const StoryboardGeometry& g, int index, RECT* rect);
// The rectangle of the transition marker after item i, in client coordinates.
RECT StoryboardMarkerRect(const StoryboardGeometry& g, int index);

// The scroll position along the grid's axis that brings item i into view:
// unchanged when it is in view; a view that moves turns a page.
int StoryboardVisiblePosition(const StoryboardGeometry& g, int index);

// The block of cells a rubber band in content coordinates takes: a band
// that starts in the gap after a cell starts with the next cell. False
// when it takes none.
struct StoryboardBlock {
  int firstRow, lastRow, firstColumn, lastColumn;
};
bool StoryboardBandBlock(const StoryboardGeometry& g, const RECT& band, StoryboardBlock* block);
