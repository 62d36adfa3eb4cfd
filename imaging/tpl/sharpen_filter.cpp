#include "imaging/tpl/sharpen_filter.h"

#include <new>

#include "imaging/tpl/cpu_detect.h"
#include "imaging/tpl/filter_image_checks.h"
#include "imaging/tpl/image.h"

namespace {

uint8_t PushAway(int original, int blurred, float amount) {
  float v = static_cast<float>(original) + amount * static_cast<float>(original - blurred);
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);  // truncated toward zero
}

// out = unsharp mask of the original row against its blurred row; out may
// be either input.
void CombineRow(uint8_t* out, const uint8_t* original, const uint8_t* blurred, int width, float limit, float amount) {
  for (int x = 0; x < width; ++x, out += 4, original += 4, blurred += 4) {
    int dB = blurred[0] - original[0];
    int dG = blurred[1] - original[1];
    int dR = blurred[2] - original[2];
    uint8_t b = original[0], g = original[1], r = original[2], a = original[3];
    if (static_cast<float>(dB * dB + dG * dG + dR * dR) > limit) {
      b = PushAway(original[0], blurred[0], amount);
      g = PushAway(original[1], blurred[1], amount);
      r = PushAway(original[2], blurred[2], amount);
    }
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = a;
  }
}

float DistanceLimit(float threshold) { return 3.0f * threshold * threshold; }

}  // namespace

int TPLSharpenFilter::Apply(TPLImage* dst, const TPLImage* src, float threshold, float amount) {
  if (!TPLHasPixels(dst) || !TPLHasPixels(src)) return TPL_ERR_NULL;
  if (src->format != TPL_FORMAT_BGRA) return TPL_ERR_FORMAT;
  if (int result = TPLCheckImagePair(*dst, *src); result != TPL_OK) return result;
  if (int result = CheckKernels(); result != TPL_OK) return result;

  // The horizontal pass goes into the scratch image; each row of the
  // vertical pass into a row buffer behind it, combined with its source row
  // into dst. Only the scratch is read after a dst row is written, so dst
  // may be src.
  const size_t rowBytes = size_t(src->width) * 4;
  uint8_t* scratch;
  if (int result = ReserveScratch(*src, 4, rowBytes, &scratch); result != TPL_OK) return result;
  uint8_t* blurredRow = scratch + rowBytes * size_t(src->height);
  const ptrdiff_t scratchStride = ptrdiff_t(rowBytes);
  GetPasses().rows(ArgsX(*src, 4, true), scratch, scratchStride, src->pixels, src->stride);
  const TPLBlurPassArgs columns = ArgsY(*src, 4, true);
  const float limit = DistanceLimit(threshold);
  for (int y = 0; y < src->height; ++y) {
    GetPasses().columns(columns, blurredRow, scratchStride, scratch, scratchStride, y, 1);
    CombineRow(dst->pixels + ptrdiff_t(y) * dst->stride, src->pixels + ptrdiff_t(y) * src->stride, blurredRow,
               src->width, limit, amount);
  }
  return TPL_OK;
}

int TPLSharpenFilter::Combine(TPLImage* dst, const TPLImage* src, float threshold, float amount) {
  if (!TPLHasPixels(dst) || !TPLHasPixels(src)) return TPL_ERR_NULL;
  if (src->format != TPL_FORMAT_BGRA) return TPL_ERR_FORMAT;
  if (int result = TPLCheckImagePair(*dst, *src); result != TPL_OK) return result;
  const float limit = DistanceLimit(threshold);
  for (int y = 0; y < src->height; ++y) {
    uint8_t* row = dst->pixels + ptrdiff_t(y) * dst->stride;
    CombineRow(row, src->pixels + ptrdiff_t(y) * src->stride, row, src->width, limit, amount);
  }
  return 1;
}

extern "C" TPLSharpenFilter* TPLCreateSharpenFilter() {
  return new (std::nothrow) TPLSharpenFilter(TPLChooseBlurPasses());
}
