// Red-eye reduction: find the reddest point near a click, grow the red
// region around it, reduce the red inside a rectangle.
#include <algorithm>

#include "imaging/pixel_ops.h"
#include "imaging/pixel_ops_support.h"

using namespace pixelops;

namespace {

// Redness a region must reach around its seed to be an eye.
constexpr int kEyeRedness = 64;
// The region stops growing at this width or height.
constexpr int kLargestRegion = 100;

// Four bytes a pixel, so the callers accept BGRA pictures only; the coordinates are not checked
// here.
int RednessAt(const TPLImage* picture, int x, int y) { return Redness(Row(picture, y) + 4 * x); }

// Pixels of a column (rows top..bottom) or a row (columns left..right) red
// enough, against the count of pixels.
bool MostlyRed(const TPLImage* picture, int fixed, int from, int to, bool column, int threshold) {
  int red = 0;
  for (int i = from; i <= to; ++i) {
    const int r = column ? RednessAt(picture, fixed, i) : RednessAt(picture, i, fixed);
    if (r != 0 && r >= threshold) ++red;
  }
  // More than half is needed: 2 of 3 pixels, 3 of 4.
  return red >= (to - from + 1) / 2 + 1;
}

}  // namespace

// The point is both input and output. It can move to the reddest pixel found even when the result
// is 0, so a caller must test the result before using it.
int FindRedEyeSeed(const TPLImage* picture, int* x, int* y) {
  if (!IsPicture(picture, TPL_FORMAT_BGRA) || !x || !y) return 0;
  const int w = picture->width;
  const int h = picture->height;
  const int px = *x;
  const int py = *y;
  if (px <= 0 || px >= w || py <= 0 || py >= h) return 0;
  const int larger = h < w ? w : h;
  // The search reaches 1% of the larger side, at least 2 pixels: 10 for a side of 1000, 2 for 150.
  // Near an edge it shrinks on both axes alike, so the window stays a square centred on the click,
  // down to the single pixel.
  int r = larger >= 200 ? larger / 100 : 2;
  if (px + r >= w) r = w - px - 1;
  if (py + r >= h) r = h - py - 1;
  if (px - r < 0) r = px;
  if (py - r < 0) r = py;
  int best = -1;
  for (int cx = px - r; cx <= px + r; ++cx) {
    for (int cy = py - r; cy <= py + r; ++cy) {
      const int redness = RednessAt(picture, cx, cy);
      // On a tie the first pixel scanned stays: the leftmost column, then the topmost row.
      if (redness > best) {
        best = redness;
        *x = cx;
        *y = cy;
      }
    }
  }
  return best >= kEyeRedness ? 1 : 0;
}

int GrowRedEyeRegion(const TPLImage* picture, int x, int y, ClPixelRect* rectangle, int* factor) {
  if (!IsPicture(picture, TPL_FORMAT_BGRA) || !rectangle || !factor) return 0;
  const int w = picture->width;
  const int h = picture->height;
  // The seed needs a neighbour on every side, as the region starts as the 3 x 3 square around it.
  if (x <= 0 || x >= w - 1 || y <= 0 || y >= h - 1) return 0;
  // The floor of 64 keeps the divisor above zero and the factor at most 4: 255 / 64 + 0.5 is 4.48,
  // cut to 4. A redness of 100 gives 3.
  const int f = std::max(RednessAt(picture, x, y), kEyeRedness);
  *factor = static_cast<int>(255.0 / f + 0.5);
  const int threshold = f / 2;
  ClPixelRect r = {x - 1, y - 1, x + 1, y + 1};
  // The spans are tested once a pass and a pass can add a pixel on both sides, so a span of 99 can
  // still end at 101.
  while (r.right - r.left < kLargestRegion && r.bottom - r.top < kLargestRegion) {
    bool grew = false;
    // Growth stops one pixel short of the picture's edge. Each side moved here lengthens the lines
    // tested for the sides after it in the same pass.
    if (r.left >= 2 && MostlyRed(picture, r.left - 1, r.top, r.bottom, true, threshold)) {
      --r.left;
      grew = true;
    }
    if (r.right < w - 2 && MostlyRed(picture, r.right + 1, r.top, r.bottom, true, threshold)) {
      ++r.right;
      grew = true;
    }
    if (r.top > 1 && MostlyRed(picture, r.top - 1, r.left, r.right, false, threshold)) {
      --r.top;
      grew = true;
    }
    if (r.bottom < h - 2 && MostlyRed(picture, r.bottom + 1, r.left, r.right, false, threshold)) {
      ++r.bottom;
      grew = true;
    }
    if (!grew) break;
  }
  *rectangle = r;
  return 1;
}

// The rectangle includes its right and bottom lines and must lie off the picture's border.
// Destination pixels outside it are not written.
int ReduceRedEye(TPLImage* destination, const TPLImage* source, const ClPixelRect& rectangle, int factor) {
  if (!IsPair(destination, source, TPL_FORMAT_BGRA) || factor < 0) return 0;
  const ClPixelRect& r = rectangle;
  if (!(0 < r.left && r.left < r.right && r.right < source->width && 0 < r.top && r.top < r.bottom &&
        r.bottom < source->height)) {
    return 0;
  }
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint8_t* s = Row(source, y);
    uint8_t* d = Row(destination, y);
    for (int x = r.left; x <= r.right; ++x) {
      const uint8_t* sp = s + 4 * x;
      uint8_t* dp = d + 4 * x;
      // Capping the factor keeps the product small and changes no result, since a redness of 1
      // times 256 already gives full weight.
      const int weighted = std::min(factor, 256) * Redness(sp);
      const int l = weighted >= 256 ? 255 : weighted;
      // Blends red towards the smaller of blue and green by l / 255. With red 200, that smaller
      // value 40 and l 200: (55 * 200 + 40 * 200) / 255 = 74. At l 255 red becomes the smaller
      // value itself.
      const int red = ((255 - l) * sp[2] + std::min(sp[0], sp[1]) * l) / 255;
      dp[0] = sp[0];
      dp[1] = sp[1];
      dp[2] = static_cast<uint8_t>(red);
      dp[3] = sp[3];
    }
  }
  return 1;
}
