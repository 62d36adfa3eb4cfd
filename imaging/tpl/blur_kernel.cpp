#include "imaging/tpl/blur_kernel.h"

#include <cmath>

#include "imaging/tpl/image.h"

namespace {

void SetCopyKernel(TPLHalfKernel* kernel) {
  kernel->count = 1;
  kernel->taps[0] = 255;
}

int SideSum(const int* t, int h) {
  int sum = 0;
  for (int i = 1; i <= h; ++i) sum += t[i];
  return sum;
}

// Stores integer taps that sum to 256; a centre of 256 (all side taps 0)
// is the copy kernel.
int StoreTaps(const int* t, int h, TPLHalfKernel* kernel) {
  if (t[0] >= kBlurKernelTotal) {
    SetCopyKernel(kernel);
    return TPL_OK;
  }
  for (int i = 0; i <= h; ++i)
    if (t[i] < 0 || t[i] > 255) return TPL_ERR_PARAM;
  kernel->count = h + 1;
  for (int i = 0; i <= h; ++i) kernel->taps[i] = static_cast<uint8_t>(t[i]);
  return TPL_OK;
}

}  // namespace

int TPLBuildGaussianKernel(float radius, TPLHalfKernel* kernel) {
  if (!(radius > 0.5f)) {
    SetCopyKernel(kernel);
    return TPL_OK;
  }
  float sigma = radius / 2;
  if (sigma < 0.42f) sigma = 0.42f;
  double amplitude = 256.0 / (sigma * std::sqrt(2.0 * M_PI));
  // Beyond this every tap, the centre included, truncates to 0.
  if (!(amplitude >= 1.0)) return TPL_ERR_PARAM;
  int h = static_cast<int>(std::ceil(4 * sigma)) / 2;
  if (h >= kMaxBlurKernelTaps) return TPL_ERR_PARAM;

  int t[kMaxBlurKernelTaps];
  double twoSigmaSquared = 2.0 * sigma * sigma;
  for (int i = h; i >= 1; --i)
    t[i] = static_cast<uint8_t>(static_cast<int>(amplitude * std::exp(-(i * i) / twoSigmaSquared)));
  t[0] = static_cast<int>(amplitude);

  int sum = t[0] + 2 * SideSum(t, h);
  for (int i = h; i >= 1; --i) t[i] = t[i] * kBlurKernelTotal / sum;
  t[0] = t[0] * kBlurKernelTotal / sum;

  // Hand out the rounding loss one unit at a time, centre outwards.
  int remainder = kBlurKernelTotal - t[0] - 2 * SideSum(t, h);
  for (int p = 0; remainder >= 2; p = p == h ? 0 : p + 1) {
    ++t[p];
    remainder -= p == 0 ? 1 : 2;
  }
  t[0] += remainder;
  return StoreTaps(t, h, kernel);
}

int TPLBuildTentKernel(float radius, TPLHalfKernel* kernel) {
  if (!(radius > 0.5f)) {
    SetCopyKernel(kernel);
    return TPL_OK;
  }
  double gain = 256.0 / radius;
  auto round = [](double v) { return static_cast<int>(v + 0.5); };
  double centre = gain * (1 - 0.25 / radius) + 0.5;
  if (!(centre >= 1.0)) return TPL_ERR_PARAM;  // every tap would be 0
  int h = static_cast<int>(std::ceil(2.0 * radius)) / 2;
  if (h >= kMaxBlurKernelTaps) return TPL_ERR_PARAM;

  int t[kMaxBlurKernelTaps];
  for (int i = h - 1; i >= 1; --i) t[i] = round(gain * (1 - i / static_cast<double>(radius)));
  t[0] = round(gain * (1 - 0.25 / radius));
  // The outermost tap takes what is left to reach 256 and the centre any odd
  // unit. Rounding can overshoot by a unit or two; the centre then gives it
  // back, so the kernel never sums above 256.
  int rest = kBlurKernelTotal - t[0] - 2 * SideSum(t, h - 1);
  t[h] = rest > 0 ? rest / 2 : 0;
  t[0] += rest - 2 * t[h];
  return StoreTaps(t, h, kernel);
}

int TPLNormalizeKernel(int count, const uint8_t* in, uint8_t* out) {
  if (count <= 0 || count > kMaxBlurKernelTaps || !in || !out) return TPL_ERR_PARAM;
  int inSum = in[0];
  for (int i = 1; i < count; ++i) inSum += 2 * in[i];
  if (inSum == 0) return TPL_ERR_PARAM;

  float factor = 256.0f / static_cast<float>(inSum);
  int t[kMaxBlurKernelTaps];
  for (int i = 0; i < count; ++i) t[i] = static_cast<int>(in[i] * factor + 0.5f);
  int remainder = kBlurKernelTotal - t[0] - 2 * SideSum(t, count - 1);
  if (remainder != 0) {
    int step = remainder / 2 < 0 ? -(remainder / 2) : remainder / 2;
    int sign = remainder > 0 ? 1 : -1;
    int acc = 0;
    for (int i = count - 1; i >= 1; --i) {
      acc += step;
      if (acc >= count) {
        acc -= count;
        t[i] += sign;
        remainder -= 2 * sign;
      }
    }
    t[0] += remainder;
  }
  TPLHalfKernel kernel;
  int result = StoreTaps(t, count - 1, &kernel);
  if (result != TPL_OK) return result;
  for (int i = 0; i < count; ++i) out[i] = i < kernel.count ? kernel.taps[i] : 0;
  return TPL_OK;
}

bool TPLIsCopyKernel(int count, const uint8_t* taps) {
  if (count <= 1) return true;
  for (int i = 1; i < count; ++i)
    if (taps[i] != 0) return false;
  return true;
}
