/*
 * Converts a row pair in plain integer arithmetic, two columns a step; the vector kernel leaves
 * its remaining right-hand columns to it.
 */
#include "platform/yuv_rows.h"

namespace vryuv {
namespace {

inline uint8_t Luma(const uint8_t* p) {
  // The weights add up to 28142, so white gives (28142 * 255 + 540672) >> 15 = 235 and black 16:
  // the cast cuts nothing off.
  return static_cast<uint8_t>((kLumaBlue * p[0] + kLumaGreen * p[1] + kLumaRed * p[2] + kLumaOffset) >> kLumaShift);
}

}  // namespace

void ConvertRowPairPlain(const RowPair& rows, int first, int width, int bytesPerPixel) {
  for (int x = first; x < width; x += 2) {
    const int left = x * bytesPerPixel, next = left + bytesPerPixel;
    rows.topLuma[x] = Luma(rows.top + left);
    rows.topLuma[x + 1] = Luma(rows.top + next);
    rows.bottomLuma[x] = Luma(rows.bottom + left);
    rows.bottomLuma[x + 1] = Luma(rows.bottom + next);
    int sum[3];
    for (int c = 0; c < 3; ++c)
      sum[c] = rows.above[left + c] + rows.above[next + c] + rows.below[left + c] + rows.below[next + c] +
               kNearWeight * (rows.top[left + c] + rows.top[next + c] + rows.bottom[left + c] + rows.bottom[next + c]);
    // Each chroma row of weights adds up to 0, so greys give exactly 128; the extremes are 16 and
    // 240.
    rows.blue[x / 2] = static_cast<uint8_t>(
        (kChromaHalf * sum[0] + kBlueGreen * sum[1] + kBlueRed * sum[2] + kChromaOffset) >> kChromaShift);
    rows.red[x / 2] = static_cast<uint8_t>(
        (kRedBlue * sum[0] + kRedGreen * sum[1] + kChromaHalf * sum[2] + kChromaOffset) >> kChromaShift);
  }
}

}  // namespace vryuv
