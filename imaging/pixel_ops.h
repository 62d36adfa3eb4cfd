// Pixel operations beyond the processing library's kernels: 8-bit masks
// (subtract, tint, composite, sub-pixel shift), blends driven by an 8-bit
// map, alpha compositing, blending toward a colour, linear combination,
// rotation and mirroring, an additive tiled texture, and red-eye reduction.
//
// Each function checks its arguments and returns 0 without touching anything
// when a picture is missing (null record or pixels), sizes do not agree or a
// format is not the one required; otherwise it does its work and returns 1.
// Pictures of format 1 are B,G,R,A; masks and maps are format 4. The 32-bit
// blends work on all four bytes, alpha included, unless said otherwise. A
// weight w' is the byte w widened to 0..256: w + (w >> 7).
#pragma once

#include <cstdint>

#include "imaging/rgb.h"
#include "imaging/tpl/image.h"

// Rotation codes.
enum {
  ROTATE_COPY = 0,
  ROTATE_CLOCKWISE = 1,         // quarter turn clockwise
  ROTATE_HALF = 2,              // half turn
  ROTATE_COUNTERCLOCKWISE = 3,  // quarter turn counter-clockwise
  ROTATE_MIRROR_X = 4,          // mirror left-right
  ROTATE_MIRROR_Y = 5           // mirror top-bottom
};

// Inclusive pixel coordinates.
struct ClPixelRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// destination = max(destination - source, 0) per byte; masks of one size.
[[nodiscard]] int MaskSubtract(TPLImage* destination, const TPLImage* source);
// Tints the picture toward the colour where the mask is set, scaled by the
// opacity: 0 changes nothing, 255 is TintThroughMaskOpaque.
[[nodiscard]] int TintThroughMask(TPLImage* picture, const TPLImage* mask, ClRgb color, int opacity);
// pixel = (pixel x (256 - mask') + colour x mask') >> 8.
[[nodiscard]] int TintThroughMaskOpaque(TPLImage* picture, const TPLImage* mask, ClRgb color);
// TintThroughMaskOpaque of the source written to the output (one pass instead
// of a copy and a tint); the output may be the source. All three one size.
[[nodiscard]] int TintThroughMaskOpaqueFrom(TPLImage* output, const TPLImage* source, const TPLImage* mask,
                                            ClRgb color);
// Lays the source over the destination where the mask and the source's
// alpha allow: l = (alpha x mask + 255) >> 8, output = (source x l' +
// destination x (256 - l')) >> 8; output null: into the destination. The
// destination, mask and source are at least the output's size.
[[nodiscard]] int CompositeThroughMask(TPLImage* destination, const TPLImage* mask, const TPLImage* source,
                                       TPLImage* output);
// Writes the source mask shifted right by dx/256 and down by dy/256 pixel
// (bilinear, 0 <= dx, dy <= 255) into the top-left (width + 1) x
// (height + 1) pixels of the destination, which is wider and higher.
[[nodiscard]] int ShiftMask(TPLImage* destination, const TPLImage* source, int dx, int dy);
// output = (A x (256 - w) + B x w) >> 8 with w = clamp(offset + ((gain AND
// 0xFFFF) x map) >> 8, 0, 256): the map sweeps from A (weight 0) to B.
// B, A and the map are at least the output's size.
[[nodiscard]] int RampBlend(TPLImage* output, const TPLImage* b, const TPLImage* a, const TPLImage* map, int offset,
                            int gain);
// The same sweep passing through a colour (packed R,G,B,A, first byte
// lowest) half way; alpha takes no colour part.
[[nodiscard]] int RampBlendThroughColor(TPLImage* output, const TPLImage* b, const TPLImage* a, const TPLImage* map,
                                        int offset, int gain, uint32_t color);
// The source turned or mirrored by a rotation code into the destination
// (width and height exchanged for quarter turns); formats 1 and 4.
[[nodiscard]] int RotateImage(TPLImage* destination, const TPLImage* source, int code);
[[nodiscard]] int RotateImage32(TPLImage* destination, const TPLImage* source, int code);
[[nodiscard]] int RotateImage8(TPLImage* destination, const TPLImage* source, int code);
// destination = source + (texture - 128) per colour byte (scaled by the mask
// when given: ((texture - 128) x mask) >> 8), clamped; the texture is tiled
// from the offsets; alpha is copied from the source.
[[nodiscard]] int AddTiledTexture(TPLImage* destination, const TPLImage* source, const TPLImage* texture, int xOffset,
                                  int yOffset, const TPLImage* mask);
// destination = (source x a' + destination x (256 - a')) >> 8, a the source's alpha.
[[nodiscard]] int AlphaOver(TPLImage* destination, const TPLImage* source);
// pixel = (pixel x (256 - d) + colour x d) >> 8 with d = trunc(weight x 256 + 0.5), weight 0..1.
[[nodiscard]] int BlendColor(TPLImage* picture, ClRgb color, double weight);
// destination = clamp((trunc(a x 256 + 0.5) x destination + trunc(b x 256 + 0.5) x source) >> 8).
[[nodiscard]] int LinearCombine(TPLImage* destination, const TPLImage* source, double a, double b);

// Redness of a B,G,R pixel: R - max(G, B) when red dominates, else 0.
inline int Redness(const uint8_t* bgr) {
  const int maxGB = bgr[1] > bgr[0] ? bgr[1] : bgr[0];
  return bgr[2] > maxGB ? bgr[2] - maxGB : 0;
}
// Moves (x, y), strictly inside the picture, to the reddest pixel near it;
// 1 when that pixel is red enough to be an eye.
[[nodiscard]] int FindRedEyeSeed(const TPLImage* picture, int* x, int* y);
// Grows a rectangle of red pixels around the seed (0 < x < width - 1,
// 0 < y < height - 1) and gives the reduction factor for it.
[[nodiscard]] int GrowRedEyeRegion(const TPLImage* picture, int x, int y, ClPixelRect* rectangle, int* factor);
// Takes the red out of the rectangle (0 < left < right < width, 0 < top <
// bottom < height): R moves toward min(G, B) by the pixel's redness x factor.
[[nodiscard]] int ReduceRedEye(TPLImage* destination, const TPLImage* source, const ClPixelRect& rectangle, int factor);
