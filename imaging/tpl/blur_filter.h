// Separable blur of BGRA and GRAY images with byte kernels summing to 256.
#pragma once

#include <cstdint>

#include "imaging/tpl/separable_filter.h"

class TPLBlurFilter : public TPLSeparableFilter {
 public:
  // Tent kernels for both axes; codes as SetGaussian.
  [[nodiscard]] virtual int SetTent(float radiusX, float radiusY);
  // Normalises the caller's half-kernel (centre first) to the total 256 and
  // uses it for both axes (SetKernel) or one (SetKernelX, SetKernelY):
  // 3 when it cannot be normalised, 7 when out of memory.
  [[nodiscard]] virtual int SetKernel(int count, const uint8_t* taps);
  [[nodiscard]] virtual int SetKernelX(int count, const uint8_t* taps);
  [[nodiscard]] virtual int SetKernelY(int count, const uint8_t* taps);
  // Blurs the colour channels of src into dst, alpha copied from src (Apply),
  // or all four bytes (ApplyAll). BGRA or GRAY; dst may be src. 6 null, 2 no
  // kernels, 3 formats differ, 4 other formats, 5 sizes differ, 7 memory.
  [[nodiscard]] virtual int Apply(TPLImage* dst, const TPLImage* src);
  [[nodiscard]] virtual int ApplyAll(TPLImage* dst, const TPLImage* src);
  // Scales `count` taps to the total 256 into `out`; 3 when they sum to 0.
  [[nodiscard]] virtual int Normalize(int count, const uint8_t* in, uint8_t* out);

  explicit TPLBlurFilter(const TPLBlurPasses& passes) : TPLSeparableFilter(passes) {}

 private:
  [[nodiscard]] int Run(TPLImage* dst, const TPLImage* src, bool keepAlpha);
  [[nodiscard]] int NormalizedKernel(int count, const uint8_t* taps, uint8_t* out);
};

extern "C" {
// A new blur filter without kernels (SSE2 passes when the processor level
// allows), or null when memory runs out.
TPLBlurFilter* TPLCreateBlurFilter();
}
