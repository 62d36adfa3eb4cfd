// Turning and mirroring pictures by a rotation code.
#include <cstring>

#include "imaging/pixel_ops.h"
#include "imaging/pixel_ops_support.h"

using namespace pixelops;

namespace {

bool RotationArguments(const TPLImage* destination, const TPLImage* source, int code) {
  if (!destination || !source || !destination->pixels || !source->pixels || code < 0 || code > 5) return false;
  if (source->width < 0 || source->height < 0) return false;
  const bool quarter = code == ROTATE_CLOCKWISE || code == ROTATE_COUNTERCLOCKWISE;
  return quarter ? destination->width == source->height && destination->height == source->width
                 : SameSize(destination, source);
}

// Reads the source row by row; the destination position starts at a corner
// and moves by one step per source pixel and another per source row.
template <typename Pixel>
void Rotate(TPLImage* destination, const TPLImage* source, int code) {
  const int w = source->width;
  const int h = source->height;
  const ptrdiff_t pixel = sizeof(Pixel);
  const ptrdiff_t stride = destination->stride;
  const ptrdiff_t dw = destination->width;
  const ptrdiff_t dh = destination->height;
  ptrdiff_t start = 0, perPixel = pixel, perRow = stride;
  switch (code) {
    case ROTATE_COPY:
      break;
    case ROTATE_CLOCKWISE:  // top row, last column; down; one column left
      start = (dw - 1) * pixel, perPixel = stride, perRow = -pixel;
      break;
    case ROTATE_HALF:  // bottom row, last column; left; one row up
      start = (dh - 1) * stride + (dw - 1) * pixel, perPixel = -pixel, perRow = -stride;
      break;
    case ROTATE_COUNTERCLOCKWISE:  // bottom row, first column; up; one column right
      start = (dh - 1) * stride, perPixel = -stride, perRow = pixel;
      break;
    case ROTATE_MIRROR_X:  // top row, last column; left; next row
      start = (dw - 1) * pixel, perPixel = -pixel, perRow = stride;
      break;
    case ROTATE_MIRROR_Y:  // bottom row, first column; right; one row up
      start = (dh - 1) * stride, perPixel = pixel, perRow = -stride;
      break;
  }
  uint8_t* rowStart = destination->pixels + start;
  for (int y = 0; y < h; ++y, rowStart += perRow) {
    const uint8_t* s = Row(source, y);
    if (perPixel == pixel) {
      memcpy(rowStart, s, static_cast<size_t>(w) * pixel);
      continue;
    }
    uint8_t* d = rowStart;
    for (int x = 0; x < w; ++x, d += perPixel) memcpy(d, s + x * pixel, pixel);
  }
}

}  // namespace

int RotateImage32(TPLImage* destination, const TPLImage* source, int code) {
  if (!RotationArguments(destination, source, code)) return 0;
  Rotate<uint32_t>(destination, source, code);
  return 1;
}

int RotateImage8(TPLImage* destination, const TPLImage* source, int code) {
  if (!RotationArguments(destination, source, code)) return 0;
  Rotate<uint8_t>(destination, source, code);
  return 1;
}

int RotateImage(TPLImage* destination, const TPLImage* source, int code) {
  if (!destination || !source || destination->format != source->format) return 0;
  if (source->format == TPL_FORMAT_BGRA) return RotateImage32(destination, source, code);
  if (source->format == TPL_FORMAT_GRAY) return RotateImage8(destination, source, code);
  return 0;
}
