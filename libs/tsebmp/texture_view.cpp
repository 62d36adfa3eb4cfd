/*
 * Turns a bitmap record into the row geometry the samplers step through, treating a field as a
 * picture of its own.
 */
#include "libs/tsebmp/texture_view.h"

#include <algorithm>

#include "libs/tsebmp/picture_rows.h"

namespace tsebmp {

bool MakeTextureView(const ClCompositorBitmapRecord& texture, TextureView* view) {
  if (!IsUsableRecord(&texture)) return false;
  const int32_t firstRow = FirstRowOfField(texture.fieldMode);
  const int32_t step = RowStepOfField(texture.fieldMode);
  // Rounds up: height 5, step 2 gives 3 rows from row 0, 2 from row 1.
  const int32_t rows = (texture.height - firstRow + step - 1) / step;
  if (rows <= 0) return false;
  view->firstRow = FrameRow(&texture, firstRow);
  view->rowStep = intptr_t{texture.stride} * step;
  // With 0, a block's bottom row is its top row again, so nothing past a single row is read.
  view->nextRowStep = rows > 1 ? view->rowStep : 0;
  view->bytesPerPixel = BytesPerPixelOfKind(texture.kind);
  view->width = texture.width;
  view->rows = rows;
  view->lastLeftColumn = std::max(texture.width - 2, 0);
  view->lastTopRow = std::max(rows - 2, 0);
  view->vOrigin = 0.5f + float(firstRow);
  view->vScale = 1.0f / float(step);
  return true;
}

}  // namespace tsebmp
