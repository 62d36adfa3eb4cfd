/*
 * Works out where each storyboard cell sits, how far the view can scroll, and what a point or a
 * rubber band touches. LayOutStoryboard builds the StoryboardGeometry and the other functions only
 * read it, so it has to be built again when the cell size, the count or the client changes. Points
 * go from client to grid by adding the scroll position and taking off the content's corner and the
 * margin; rectangles go the other way.
 */
#include "wizard/storyboard/storyboard_geometry.h"

#include <algorithm>

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// Rounds up once the margin has scrolled away: with a pitch of 100, positions 0 to 10 give row 0
// and 11 gives row 1. A position of 200, as the layout sets for row 2, gives row 2 again.
int FirstVisibleItem(const StoryboardGeometry& g) {
  const StoryboardCells& c = g.cells;
  if (c.pitchX == 0 || c.pitchY == 0) return 0;
  const int first = (g.positionY + c.pitchY - (kStoryboardMargin + 1)) / c.pitchY * g.columns +
                    (g.positionX + c.pitchX - (kStoryboardMargin + 1)) / c.pitchX;
  return first >= g.count || first < 0 ? 0 : first;
}

StoryboardGeometry LayOutStoryboard(const StoryboardCells& cells, int count, const RECT& client, int scrollBarWidth,
                                    int firstVisible) {
  StoryboardGeometry g;
  g.cells = cells;
  g.count = std::max(count, 0);
  g.client = client;
  g.content = client;
  // Without a cell size the defaults of one row and one column stay, so later divisions by columns
  // still work.
  if (cells.pitchX <= 0 || cells.pitchY <= 0) return g;
  if (firstVisible < 0 || firstVisible >= g.count) firstVisible = 0;
  g.columns = std::max(1, (Width(g.content) - kStoryboardMargin) / cells.pitchX);
  g.rows = std::max(1, (Height(g.content) - kStoryboardMargin) / cells.pitchY);
  // Rows are used when more than one fits or the client is taller than wide. With 6 columns, 13
  // items then need 3 rows; otherwise there is one row with a column per item.
  if (g.rows > 1 || Width(g.content) < Height(g.content)) {
    g.rows = std::max(1, CeilDiv(g.count, g.columns));
    g.orientation = kStoryboardRows;
  } else {
    g.columns = std::max(1, CeilDiv(g.count, g.rows));
    g.orientation = kStoryboardOneRow;
  }
  g.maximumY = cells.pitchY * g.rows + kStoryboardMargin;
  g.maximumX = g.columns * cells.pitchX + kStoryboardMargin;
  if (Height(g.content) < g.maximumY) {
    g.content.right -= scrollBarWidth;
    g.verticalBar = true;
  }
  g.pageY = Height(g.content);
  g.pageX = Width(g.content);
  // The row of the first item, held to what the grid can scroll; a grid smaller than its page
  // gives 0.
  g.positionY = std::max(0, std::min(firstVisible / g.columns * cells.pitchY, g.maximumY - g.pageY));
  g.positionX = std::max(0, std::min(firstVisible % g.columns * cells.pitchX, g.maximumX - g.pageX));
  return g;
}

int StoryboardHitTest(const StoryboardGeometry& g, POINT point, int* index) {
  const StoryboardCells& c = g.cells;
  if (c.pitchX <= 0 || c.pitchY <= 0) return kStoryboardHitNothing;
  const int x = g.positionX + point.x - g.content.left - kStoryboardMargin;
  const int y = g.positionY + point.y - g.content.top - kStoryboardMargin;
  // Tested before dividing, because -5 / 100 is 0 and would count as the first cell.
  if (x < 0 || y < 0) return kStoryboardHitNothing;
  const int row = y / c.pitchY, column = x / c.pitchX;
  if (row >= g.rows || column >= g.columns) return kStoryboardHitNothing;
  const int item = row * g.columns + column;
  if (item >= g.count) return kStoryboardHitNothing;
  const int inY = y % c.pitchY, inX = x % c.pitchX;
  if (inY > c.thumbHeight) return kStoryboardHitNothing;
  if (inX < c.thumbWidth) {
    *index = item;
    return kStoryboardHitItem;
  }
  if (item == g.count - 1) return kStoryboardHitNothing;
  // The marker is a square centred on the thumbnail's height: height 80 and gap 20 put it from 30
  // to 50.
  const int markerTop = (c.thumbHeight - c.gapWidth) / 2;
  if (inY < markerTop || inY > markerTop + c.gapWidth) return kStoryboardHitNothing;
  *index = item;
  return kStoryboardHitTransition;
}

int StoryboardInsertionIndex(const StoryboardGeometry& g, POINT point) {
  const StoryboardCells& c = g.cells;
  if (point.x < g.content.left || point.x >= g.content.right || point.y < g.content.top ||
      point.y >= g.content.bottom || c.pitchX <= 0 || c.pitchY <= 0) {
    return -2;
  }
  const int y = g.positionY + point.y - g.content.top - kStoryboardMargin;
  if (y < 0) return -1;
  const int row = y / c.pitchY;
  if (row >= g.rows) return g.count - 1;
  // Half a thumbnail is taken off so that the target changes at a thumbnail's middle. Left of the
  // first middle the column is -1: in row 2 of 6 columns that gives 11, the end of the row above.
  const int x = g.positionX + point.x - c.thumbWidth / 2 - g.content.left - kStoryboardMargin;
  const int column = x > 0 ? x / c.pitchX : -1;
  return std::min(std::min(column, g.columns - 1) + row * g.columns, g.count - 1);
}

// The rectangle is filled in even when the result is false, and StoryboardMarkerRect relies on
// that. Index -1 lies one pitch left of the first cell.
bool StoryboardItemRect(const StoryboardGeometry& g, int index, RECT* rect) {
  const int column = index >= 0 ? index % g.columns : index;
  const int row = index >= 0 ? index / g.columns : 0;
  const int left = g.content.left + kStoryboardMargin + column * g.cells.pitchX - g.positionX;
  const int top = g.content.top + kStoryboardMargin + row * g.cells.pitchY - g.positionY;
  *rect = RECT{left, top, left + g.cells.pitchX, top + g.cells.pitchY};
  return rect->left < g.content.right && rect->right > g.content.left && rect->top < g.content.bottom &&
         rect->bottom > g.content.top;
}

RECT StoryboardMarkerRect(const StoryboardGeometry& g, int index) {
  RECT item{};
  StoryboardItemRect(g, index, &item);
  const int left = item.left + g.cells.thumbWidth;
  const int top = item.top + (g.cells.thumbHeight - g.cells.gapWidth) / 2;
  return RECT{left, top, left + g.cells.gapWidth, top + g.cells.gapWidth};
}

int StoryboardVisiblePosition(const StoryboardGeometry& g, int index) {
  const bool rows = g.orientation == kStoryboardRows;
  const int position = rows ? g.positionY : g.positionX;
  if (index < 0 || index >= g.count) return position;
  const int pitch = rows ? g.cells.pitchY : g.cells.pitchX;
  const int page = rows ? g.pageY : g.pageX;
  const int p = kStoryboardMargin + (rows ? index / g.columns : index % g.columns) * pitch;
  // A cell above the view lands at the page's end, one below it at the page's start. With pitch
  // 100, page 300 and position 500, row 2 gives 10 and row 9 gives 910; row 0 gives -190, which
  // the caller must clamp.
  if (p >= position && p + pitch < position + page) return position;
  return p < position ? p + pitch - page : p;
}

bool StoryboardBandBlock(const StoryboardGeometry& g, const RECT& band, StoryboardBlock* block) {
  const StoryboardCells& c = g.cells;
  if (band.right < kStoryboardMargin || band.bottom < kStoryboardMargin || c.pitchX <= 0 || c.pitchY <= 0) return false;
  int firstRow = band.top / c.pitchY;
  int lastRow = (band.bottom - kStoryboardMargin) / c.pitchY;
  // Adding the gap moves a start in the gap to the next column: with pitch 100 and gap 20, left 85
  // gives column 0 and 95 gives 1. A band from 92 to 98 has first column 1 and last 0, which a
  // loop over the block passes over.
  int firstColumn = (c.gapWidth + band.left - kStoryboardMargin) / c.pitchX;
  int lastColumn = (band.right - kStoryboardMargin) / c.pitchX;
  auto outside = [](int a, int b, int limit) { return (a < 0 && b < 0) || (a >= limit && b >= limit); };
  if (outside(firstColumn, lastColumn, g.columns) || outside(firstRow, lastRow, g.rows)) return false;
  block->firstRow = std::clamp(firstRow, 0, g.rows - 1);
  block->lastRow = std::clamp(lastRow, 0, g.rows - 1);
  block->firstColumn = std::clamp(firstColumn, 0, g.columns - 1);
  block->lastColumn = std::clamp(lastColumn, 0, g.columns - 1);
  return true;
}
