/*
 * Turns caller-supplied or radius-based taps into stored half-kernels, one per axis, and blurs an
 * image with them in two passes. The setters normalise taps before storing them; both apply calls
 * go through one routine that checks its inputs, filters rows into a scratch buffer, then filters
 * that buffer's columns into the destination. Kernels must therefore be set before an image is
 * blurred.
 */
#include "imaging/tpl/blur_filter.h"

#include <new>

#include "imaging/tpl/blur_kernel.h"
#include "imaging/tpl/cpu_detect.h"
#include "imaging/tpl/filter_image_checks.h"
#include "imaging/tpl/image.h"

int TPLBlurFilter::SetTent(float radiusX, float radiusY) { return BuildKernels(TPLBuildTentKernel, radiusX, radiusY); }

int TPLBlurFilter::Normalize(int count, const uint8_t* in, uint8_t* out) { return TPLNormalizeKernel(count, in, out); }

// Checks the count before the overridable normaliser sees the setters' fixed-size arrays. Taps {1,
// 1} scale to {85, 85}, and the centre takes the missing unit: {86, 85}, since 86 + 2 × 85 = 256.
int TPLBlurFilter::NormalizedKernel(int count, const uint8_t* taps, uint8_t* out) {
  if (count < 1 || count > kMaxBlurKernelTaps || !taps) return TPL_ERR_PARAM;
  return Normalize(count, taps, out);
}

int TPLBlurFilter::SetKernel(int count, const uint8_t* taps) {
  uint8_t normalized[kMaxBlurKernelTaps];
  int result = NormalizedKernel(count, taps, normalized);
  // The first failure skips the later steps, so a rejected kernel leaves both axes alone.
  if (result == TPL_OK) result = StoreKernelX(count, normalized);
  if (result == TPL_OK) result = StoreKernelY(count, normalized);
  return result;
}

int TPLBlurFilter::SetKernelX(int count, const uint8_t* taps) {
  uint8_t normalized[kMaxBlurKernelTaps];
  int result = NormalizedKernel(count, taps, normalized);
  return result == TPL_OK ? StoreKernelX(count, normalized) : result;
}

int TPLBlurFilter::SetKernelY(int count, const uint8_t* taps) {
  uint8_t normalized[kMaxBlurKernelTaps];
  int result = NormalizedKernel(count, taps, normalized);
  return result == TPL_OK ? StoreKernelY(count, normalized) : result;
}

int TPLBlurFilter::Apply(TPLImage* dst, const TPLImage* src) { return Run(dst, src, true); }

int TPLBlurFilter::ApplyAll(TPLImage* dst, const TPLImage* src) { return Run(dst, src, false); }

int TPLBlurFilter::Run(TPLImage* dst, const TPLImage* src, bool keepAlpha) {
  if (!TPLHasPixels(dst) || !TPLHasPixels(src)) return TPL_ERR_NULL;
  if (int result = CheckKernels(); result != TPL_OK) return result;
  if (dst->format != src->format) return TPL_ERR_PARAM;
  int bytesPerPixel;
  if (src->format == TPL_FORMAT_BGRA)
    bytesPerPixel = 4;
  else if (src->format == TPL_FORMAT_GRAY)
    bytesPerPixel = 1;
  else
    return TPL_ERR_FORMAT;
  if (int result = TPLCheckImagePair(*dst, *src); result != TPL_OK) return result;

  uint8_t* scratch;
  if (int result = ReserveScratch(*src, bytesPerPixel, 0, &scratch); result != TPL_OK) return result;
  // GRAY pixels have no alpha byte, so both apply calls filter them alike.
  keepAlpha = keepAlpha && bytesPerPixel == 4;
  const ptrdiff_t scratchStride = ptrdiff_t(src->width) * bytesPerPixel;
  // Source rows are all read before the first destination byte is written, which is what lets dst
  // be src.
  GetPasses().rows(ArgsX(*src, bytesPerPixel, keepAlpha), scratch, scratchStride, src->pixels, src->stride);
  GetPasses().columns(ArgsY(*src, bytesPerPixel, keepAlpha), dst->pixels, dst->stride, scratch, scratchStride, 0,
                      src->height);
  return TPL_OK;
}

extern "C" TPLBlurFilter* TPLCreateBlurFilter() { return new (std::nothrow) TPLBlurFilter(TPLChooseBlurPasses()); }
