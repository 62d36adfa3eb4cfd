/*
 * Tests image arguments for null, shape and agreement, reporting the first problem found as an
 * error code.
 */
#include "imaging/tpl/filter_image_checks.h"

#include "imaging/tpl/image_checks.h"

bool TPLHasPixels(const TPLImage* image) { return image && image->pixels; }

int TPLCheckImageShape(const TPLImage& image) {
  if (image.width <= 0 || image.height <= 0) return TPL_ERR_SIZE;
  return tpl::CheckImage(&image);
}

int TPLCheckImagePair(const TPLImage& dst, const TPLImage& src) {
  if (dst.format != src.format) return TPL_ERR_PARAM;
  if (dst.width != src.width || dst.height != src.height) return TPL_ERR_SIZE;
  int result = TPLCheckImageShape(src);
  // Equal sizes do not imply equal strides, so the destination gets its own check.
  return result != TPL_OK ? result : TPLCheckImageShape(dst);
}
