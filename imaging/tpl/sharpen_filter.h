// Unsharp mask of BGRA images: pixels that differ enough from their blur are
// pushed away from it.
#pragma once

#include "imaging/tpl/separable_filter.h"

class TPLSharpenFilter : public TPLSeparableFilter {
 public:
  // Sharpens src into dst (dst may be src: the result is the same). Pixels
  // whose squared colour distance to the blur exceeds 3 × threshold² become
  // o + amount × (o − blur) per channel; alpha comes from src. 6 null, 4 src
  // not BGRA, 3 formats differ, 5 sizes differ, 2 no kernels, 7 memory.
  [[nodiscard]] virtual int Apply(TPLImage* dst, const TPLImage* src, float threshold, float amount);
  // The per-pixel decision alone, with dst holding the blurred src; returns 1
  // (6 null, 3 or 5 as Apply).
  [[nodiscard]] virtual int Combine(TPLImage* dst, const TPLImage* src, float threshold, float amount);

  explicit TPLSharpenFilter(const TPLBlurPasses& passes) : TPLSeparableFilter(passes) {}
};

extern "C" {
// A new sharpen filter without kernels, or null when memory runs out.
TPLSharpenFilter* TPLCreateSharpenFilter();
}
