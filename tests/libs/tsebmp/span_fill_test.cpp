// The span fillers themselves (this test binary compiles them in): the
// eight-pixel AVX2 loop writes exactly the bytes of the four-pixel SSE2 loop.
#include "libs/tsebmp/span_fill.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "libs/tsebmp/span_fill_avx2.h"
#include "surface_picture.h"

namespace {

using tsebmp_test::Picture;

TEST(TseBmpSpanFill, EightAtATimeWritesWhatFourAtATimeWrites) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> position(-60, 360);
  std::uniform_real_distribution<float> slope(-2, 2);
  int compared = 0;
  for (int trial = 0; trial < 600; ++trial) {
    Picture texture(2 + int(random() % 300), 2 + int(random() % 200), kCompositorKindBgra);
    texture.FillNoise(uint32_t(trial));
    const int32_t fieldModes[3] = {kCompositorWholeFrame, kCompositorEvenRows, kCompositorOddRows};
    texture.record.fieldMode = fieldModes[trial % 3];
    if (trial % 4 == 0) {  // bottom-up rows
      texture.record.pixels += intptr_t{texture.record.stride} * (texture.record.height - 1);
      texture.record.stride = -texture.record.stride;
    }
    tsebmp::TextureView view;
    ASSERT_TRUE(tsebmp::MakeTextureView(texture.record, &view));
    if (!tsebmp::CanFillBgraEightAtATime(view)) GTEST_SKIP() << "no AVX2 here";
    tsebmp::Span span;
    span.first = int32_t(random() % 5);
    span.count = 1 + int32_t(random() % 70);
    span.w = 0.5f + float(random() % 100) / 100;
    span.dw = float(int(random() % 200) - 100) / 1e5f;
    span.uw = position(random) * span.w;
    span.vw = position(random) * span.w;
    span.duw = slope(random);
    span.dvw = slope(random);
    std::vector<uint8_t> four(size_t(span.first + span.count) * 4 + 8, 0x33), eight(four);
    tsebmp::FillBgraFourAtATime(four.data(), span, view);
    tsebmp::FillBgraEightAtATime(eight.data(), span, view);
    ASSERT_EQ(four, eight) << "trial " << trial;
    ++compared;
  }
  EXPECT_EQ(compared, 600);
}

// Spans as the mapper makes them, given by the texture position (u, v) of the
// first pixel's centre and its change per pixel, w and its change: affine
// ones (dw ±0, which the eight-pixel loop takes apart from the rest) with and
// without a change of texture row along the span, perspective ones, spans
// reaching past every edge of the picture, mirrored ones, and non-finite
// terms; short spans, longer ones and whole frame rows, on pictures of odd
// sizes, one row high or stored bottom-up.
TEST(TseBmpSpanFill, EightAtATimeMatchesOnAffinePerspectiveAndEdgeSpans) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float u, v, w, du, dv, dw;
  };
  const Case cases[] = {
      {"zoom in, one row", 3.3f, 5.6f, 1, 0.37f, 0, 0},
      {"zoom out, one row", 1.1f, 2.25f, 1, 1.56f, 0, 0},
      {"w not 1, one row", 7.7f, 3.1f, 0.00078f, 0.83f, 0, 0},
      {"negative zero steps", 2.5f, 1.5f, 1, 0.5f, -0.0f, -0.0f},
      {"mirrored", 300, 4.4f, 1, -1.2f, 0, 0},
      {"past left and right", -20, 1.9f, 1, 0.93f, 0, 0},
      {"above the picture", 4, -3, 1, 0.7f, 0, 0},
      {"below the picture", 4, 9000, 1, 0.7f, 0, 0},
      {"on the last row and column", 1e6f, 1e6f, 1, 0, 0, 0},
      {"rotated", 1.2f, 0.7f, 1, 0.95f, 0.31f, 0},
      {"rotated upwards", 5.2f, 180, 1, 0.6f, -0.8f, 0},
      {"perspective", 2.2f, 3.3f, 0.9f, 0.8f, 0.2f, 0.0013f},
      {"perspective receding", 1.5f, 60, 1.4f, 1.1f, -0.3f, -0.0021f},
      {"NaN u", kNaN, 2, 1, 0.5f, 0, 0},
      {"NaN v", 2, kNaN, 1, 0.5f, 0, 0},
      {"NaN w", 2, 2, kNaN, 0.5f, 0.1f, 0},
      {"infinite u and slope", kInf, 2, 1, -kInf, 0, 0},
      {"infinite slope", 2, 2, 1, kInf, kInf, 0},
      {"infinite v", 2, -kInf, 1, 0.5f, 0, 0},
      {"zero w", 2, 2, 0, 0.5f, 0, 0},
      {"negative zero w", 2, 2, -0.0f, 0.5f, 0, 0},
      {"huge slope", 2, 2, 1, 3e30f, 0, 0},
  };
  struct Shape {
    int32_t width, height, fieldMode;
    bool bottomUp;
  };
  const Shape shapes[] = {{2, 2, kCompositorWholeFrame, false},    {3, 1, kCompositorWholeFrame, false},
                          {17, 5, kCompositorWholeFrame, true},    {301, 203, kCompositorOddRows, false},
                          {640, 481, kCompositorWholeFrame, true}, {1999, 3, kCompositorEvenRows, true}};
  std::vector<int32_t> counts;
  for (int32_t count = 1; count <= 17; ++count) counts.push_back(count);
  for (const int32_t count : {71, 200, 1280}) counts.push_back(count);  // longer than the filler's inner chunks
  for (const Shape& shape : shapes) {
    Picture texture(shape.width, shape.height, kCompositorKindBgra);
    texture.FillNoise(uint32_t(shape.width * 7 + shape.height));
    texture.record.fieldMode = shape.fieldMode;
    if (shape.bottomUp) {
      texture.record.pixels += intptr_t{texture.record.stride} * (texture.record.height - 1);
      texture.record.stride = -texture.record.stride;
    }
    tsebmp::TextureView view;
    ASSERT_TRUE(tsebmp::MakeTextureView(texture.record, &view));
    if (!tsebmp::CanFillBgraEightAtATime(view)) GTEST_SKIP() << "no AVX2 here";
    for (const Case& c : cases) {
      for (const int32_t count : counts) {
        // For w = ±0 the table's u and v stand for u·w and v·w themselves.
        const float scale = c.w == 0 ? 1.0f : c.w;
        const tsebmp::Span span = {.first = count % 3,
                                   .count = count,
                                   .w = c.w,
                                   .uw = c.u * scale,
                                   .vw = c.v * scale,
                                   .dw = c.dw,
                                   .duw = c.du * scale,
                                   .dvw = c.dv * scale};
        std::vector<uint8_t> four(size_t(span.first + span.count) * 4 + 8, 0x33), eight(four);
        tsebmp::FillBgraFourAtATime(four.data(), span, view);
        tsebmp::FillBgraEightAtATime(eight.data(), span, view);
        ASSERT_EQ(four, eight) << c.name << ", " << count << " pixels on " << shape.width << "×" << shape.height;
      }
    }
  }
}

}  // namespace
