// The span fillers themselves (this test binary compiles them in): the
// eight-pixel AVX2 loop writes exactly the bytes of the four-pixel SSE2 loop.
#include "libs/tsebmp/span_fill.h"

#include <gtest/gtest.h>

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

}  // namespace
