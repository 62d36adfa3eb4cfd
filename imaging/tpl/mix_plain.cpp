// Byte mix, alpha-weighted mix and alpha-weighted blend (slots 31 to 33).
// Weights are in 1/4096 units: 0 is all of the first input, 4096 all of the second.
#include "imaging/tpl/color_math.h"
#include "imaging/tpl/kernels_plain.h"

namespace tpl {

void ByteMixRow(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int weight) {
  const int wa = 4096 - weight;
  for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((a[i] * wa + b[i] * weight) >> 12);
}

int ByteMixPlain(int bytesPerRow, int rows, uint8_t* out, int outStride, const uint8_t* a, int aStride,
                 const uint8_t* b, int bStride, int weight) {
  if (bytesPerRow <= 0 || rows <= 0) return 0;
  for (int y = 0; y < rows; ++y)
    ByteMixRow(RowAt(out, outStride, y), RowAt(a, aStride, y), RowAt(b, bStride, y), bytesPerRow, weight);
  return 0;
}

// Colours are weighted by their alphas; when the mixed alpha rounds to 0 the
// pixel is the plain byte mix. A weight k above 4096 (from the truncated
// alpha) saturates instead of wrapping.
int AlphaMixPlain(int width, int height, uint8_t* out, int outStride, const uint8_t* a, int aStride, const uint8_t* b,
                  int bStride, int weight) {
  if (width <= 0 || height <= 0) return 0;
  const int wa = 4096 - weight;
  for (int y = 0; y < height; ++y) {
    uint8_t* o = RowAt(out, outStride, y);
    const uint8_t* pa = RowAt(a, aStride, y);
    const uint8_t* pb = RowAt(b, bStride, y);
    for (int x = 0; x < width * 4; x += 4) {
      const int d = pa[x + 3] * wa + pb[x + 3] * weight;
      if (d < 4096) {
        for (int c = 0; c < 4; ++c) o[x + c] = static_cast<uint8_t>((pa[x + c] * wa + pb[x + c] * weight) >> 12);
        continue;
      }
      const int k = pa[x + 3] * wa / (d >> 12);
      for (int c = 0; c < 3; ++c) o[x + c] = ClampByte((pa[x + c] * k + pb[x + c] * (4096 - k)) >> 12);
      o[x + 3] = static_cast<uint8_t>(d >> 12);
    }
  }
  return 0;
}

// Lays src over dst in place. An opaque source at full weight replaces the
// destination; over a fully transparent destination reached by no source
// alpha, the source's colour is copied and the alpha stays 0.
void BlendRow(uint8_t* t, const uint8_t* s, int count, int weight) {
  for (int x = 0; x < count * 4; x += 4) {
    const int g = s[x + 3] * weight;
    int h = t[x + 3] + (g >> 12);
    int k = 4096;
    if (h != 0) {
      if (h > 255) h = 255;
      k = g / h;
    }
    for (int c = 0; c < 3; ++c) t[x + c] = ClampByte((t[x + c] * (4096 - k) + s[x + c] * k) >> 12);
    t[x + 3] = static_cast<uint8_t>(h);
  }
}

int BlendPlain(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int weight) {
  if (width <= 0 || height <= 0 || weight == 0) return 0;
  for (int y = 0; y < height; ++y) BlendRow(RowAt(dst, dstStride, y), RowAt(src, srcStride, y), width, weight);
  return 0;
}

}  // namespace tpl
