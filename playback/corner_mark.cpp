/*
 * Mixes the mark through a sub-image of the frame, which serves as both source and target.
 */
#include "playback/corner_mark.h"

void MixCornerMark(const ClBitmap& frame, const TPLImage* mark) {
  if (!mark || !mark->pixels || mark->format != frame.format || !frame.HasPixels()) return;
  // Only the left and top insets count: a mark 50 wide needs 60 columns.
  if (frame.width < kCornerMarkInset + mark->width || frame.height < kCornerMarkInset + mark->height) return;
  ClBitmap region;
  frame.SubImage(&region, ClBitmapRect{kCornerMarkInset, kCornerMarkInset, mark->width, mark->height});
  (void)TPLMixImages(&region, mark, &region, kCornerMarkWeight, 0);
}
