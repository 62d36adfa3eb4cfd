// What the blur and the sharpen filters share: a horizontal and a vertical
// byte kernel (see blur_kernel.h), the scratch image between the two passes
// and the pass implementation (plain or SSE2, same results).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/tpl/blur_passes.h"
#include "imaging/tpl/filter.h"

struct TPLImage;
struct TPLHalfKernel;
using TPLKernelBuilder = int (*)(float radius, TPLHalfKernel* kernel);

class TPLSeparableFilter : public TPLFilter {
 public:
  // Gaussian kernels for both axes: 0; 3 when a radius is so large that every
  // tap would be 0 (that axis keeps its kernel); 7 when out of memory. The
  // horizontal kernel is set before the vertical one is attempted.
  [[nodiscard]] virtual int SetGaussian(float radiusX, float radiusY);
  // SetGaussian(radius, radius).
  [[nodiscard]] virtual int SetRadius(float radius);
  // Make a tap buffer hold `count` taps (new ones are 0) and set that
  // kernel's length: 1 on success, 0 when out of memory or count is not 1 to
  // the largest kernel length.
  [[nodiscard]] virtual int ReserveX(int count);
  [[nodiscard]] virtual int ReserveY(int count);

 protected:
  explicit TPLSeparableFilter(const TPLBlurPasses& passes) : m_passes(passes) {}
  ~TPLSeparableFilter() override;

  // Builds both axes' kernels with `build`, horizontal first; SetGaussian's codes.
  [[nodiscard]] int BuildKernels(TPLKernelBuilder build, float radiusX, float radiusY);
  // Installs a half-kernel of `count` taps in one axis; 7 when out of memory.
  [[nodiscard]] int StoreKernelX(int count, const uint8_t* taps);
  [[nodiscard]] int StoreKernelY(int count, const uint8_t* taps);
  // 2 unless both kernels are set and run exactly (one tap, or summing to 256).
  [[nodiscard]] int CheckKernels() const;
  // The scratch image for width × height pixels of bytesPerPixel, with
  // extraBytes more behind it; 7 when it cannot be had, 5 when its size
  // does not fit in memory's address range.
  [[nodiscard]] int ReserveScratch(const TPLImage& image, int bytesPerPixel, size_t extraBytes, uint8_t** scratch);
  TPLBlurPassArgs ArgsX(const TPLImage& image, int bytesPerPixel, bool keepAlpha) const;
  TPLBlurPassArgs ArgsY(const TPLImage& image, int bytesPerPixel, bool keepAlpha) const;
  const TPLBlurPasses& GetPasses() const { return m_passes; }

 private:
  [[nodiscard]] int Reserve(uint8_t** taps, int32_t* length, int count);
  [[nodiscard]] int StoreKernel(uint8_t** taps, int32_t* length, int count, const uint8_t* source);

  const TPLBlurPasses& m_passes;
  int32_t m_lengthX = 0;
  int32_t m_lengthY = 0;
  uint8_t* m_tapsX = nullptr;
  uint8_t* m_tapsY = nullptr;
  uint8_t* m_scratch = nullptr;
  size_t m_scratchCapacity = 0;
};
