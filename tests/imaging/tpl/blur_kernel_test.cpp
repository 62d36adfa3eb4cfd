/*
 * Pins the integer half kernels that the blur builds from a radius or from given taps, with worked
 * values, a sweep over many radii and the inputs that are refused.
 */
#include "imaging/tpl/blur_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<int> Taps(const TPLHalfKernel& k) { return std::vector<int>(k.taps, k.taps + k.count); }

// Each tap but the centre serves two pixels and counts twice: {204, 26} totals 204 + 52 = 256.
int Total(const TPLHalfKernel& k) {
  int sum = k.taps[0];
  for (int i = 1; i < k.count; ++i) sum += 2 * k.taps[i];
  return sum;
}

TEST(BlurKernelTest, GaussianWorkedValues) {
  // Radii of 0.5 and below, negative ones and NaN all succeed and give the one-tap copy kernel.
  struct Case {
    float radius;
    std::vector<int> taps;
  } cases[] = {
      {1.0f, {204, 26}},
      {2.0f, {106, 62, 13}},
      {5.0f, {44, 40, 30, 20, 11, 5}},
      {0.5f, {255}},
      {0.0f, {255}},
      {-3.0f, {255}},
      {std::numeric_limits<float>::quiet_NaN(), {255}},
  };
  for (const auto& c : cases) {
    TPLHalfKernel k;
    ASSERT_EQ(TPLBuildGaussianKernel(c.radius, &k), 0) << c.radius;
    EXPECT_EQ(Taps(k), c.taps) << c.radius;
  }
}

TEST(BlurKernelTest, EveryKernelSumsTo256UntilTheRadiusIsTooLarge) {
  for (float r = 0.51f; r < 600.0f; r *= 1.013f) {
    TPLHalfKernel g, t;
    // One-tap kernels are left out because they hold 255, not 256; a failed build leaves nothing
    // to add up.
    if (TPLBuildGaussianKernel(r, &g) == 0 && g.count > 1) {
      EXPECT_EQ(Total(g), 256) << "gaussian " << r;
    }
    if (TPLBuildTentKernel(r, &t) == 0 && t.count > 1) {
      EXPECT_EQ(Total(t), 256) << "tent " << r;
    }
  }
  // Far too large: every tap would be 0; the kernel is left as it was.
  TPLHalfKernel k;
  // A valid kernel is put in first, so the last check can show that three refused builds wrote
  // nothing.
  k.count = 2;
  k.taps[0] = 204;
  k.taps[1] = 26;
  EXPECT_EQ(TPLBuildGaussianKernel(1000.0f, &k), 3);
  EXPECT_EQ(TPLBuildGaussianKernel(std::numeric_limits<float>::infinity(), &k), 3);
  EXPECT_EQ(TPLBuildTentKernel(5000.0f, &k), 3);
  EXPECT_EQ(Taps(k), (std::vector<int>{204, 26}));
}

TEST(BlurKernelTest, TentValues) {
  TPLHalfKernel k;
  ASSERT_EQ(TPLBuildTentKernel(2.3f, &k), 0);
  EXPECT_EQ(Taps(k), (std::vector<int>{100, 63, 15}));
  // Rounding overshoots here: the centre gives the unit back.
  ASSERT_EQ(TPLBuildTentKernel(1.52f, &k), 0);
  // The outer tap rounds to 0 but stays in the count: 140 + 2 × 58 = 256.
  EXPECT_EQ(Taps(k), (std::vector<int>{140, 58, 0}));
  // A centre of 256 is the copy kernel.
  ASSERT_EQ(TPLBuildTentKernel(0.51f, &k), 0);
  EXPECT_EQ(Taps(k), (std::vector<int>{255}));
}

TEST(BlurKernelTest, Normalize) {
  uint8_t out[4];
  const uint8_t glow[] = {255, 200, 100, 20};
  // The weights total 255 + 2 × 320 = 895. The rounded taps 73, 57, 29 and 6 would make 257, so
  // the centre drops to 72.
  ASSERT_EQ(TPLNormalizeKernel(4, glow, out), 0);
  int sum = out[0] + 2 * (out[1] + out[2] + out[3]);
  EXPECT_EQ(sum, 256);
  EXPECT_EQ(out[0], 72);  // 255 × 256 / 895 rounded is 73; the centre takes the excess
  EXPECT_EQ(out[1], 57);  // 200 × 256 / 895 rounded

  const uint8_t zeros[] = {0, 0, 0};
  EXPECT_EQ(TPLNormalizeKernel(3, zeros, out), 3);
  const uint8_t single[] = {7};
  ASSERT_EQ(TPLNormalizeKernel(1, single, out), 0);
  EXPECT_EQ(out[0], 255);  // the copy kernel
}

}  // namespace
