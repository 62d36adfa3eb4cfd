// Symmetric byte kernels for the separable blur: t[0] is the centre tap,
// t[1..h] the taps at distance 1..h on both sides, and every kernel built
// here sums to 256 (t[0] + 2 × (t[1] + ... + t[h])). A one-tap kernel (the
// single tap 255) means "copy".
#pragma once

#include <cstdint>

constexpr int kBlurKernelTotal = 256;
constexpr int kMaxBlurKernelTaps = 1024;

struct TPLHalfKernel {
  int count = 0;  // h + 1
  uint8_t taps[kMaxBlurKernelTaps];
};

// Each builder returns 0, or 3 when the radius is so large that every tap
// would be 0 (the kernel is then left untouched). Radii of 0.5 or less, and
// NaN, give the one-tap copy.
[[nodiscard]] int TPLBuildGaussianKernel(float radius, TPLHalfKernel* kernel);
[[nodiscard]] int TPLBuildTentKernel(float radius, TPLHalfKernel* kernel);

// Scales the half-kernel `in` of `count` taps to the total 256 into `out`.
// Returns 3 when the taps sum to 0 or the scaled kernel does not fit in
// bytes. A kernel whose side taps all scale to 0 is the copy kernel: its
// centre is written as 255.
[[nodiscard]] int TPLNormalizeKernel(int count, const uint8_t* in, uint8_t* out);

// True for a kernel that leaves pixels unchanged: one tap, or side taps all 0.
bool TPLIsCopyKernel(int count, const uint8_t* taps);
