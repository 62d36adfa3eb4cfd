/*
 * Holds the blur filter to its rule byte for byte, and the sharpen filter to hand-worked values. A
 * slow reference blur checks the plain passes, and the plain result then checks each vector pass
 * set this processor can run, so a change in rounding or edge handling shows in one of the two
 * steps. Small images pin the kernel weights, the alpha handling and the sharpening threshold. The
 * rest fixes the return codes, which depend on the order of the checks. A filter needs a kernel or
 * radius before Apply will run.
 */
#include "imaging/tpl/blur_filter.h"

#include <gtest/gtest.h>

#include "imaging/tpl/blur_kernel.h"
#include "imaging/tpl/blur_passes.h"
#include "imaging/tpl/cpu_detect.h"
#include "imaging/tpl/filter_test_image.h"
#include "imaging/tpl/sharpen_filter.h"
#include "imaging/tpl/test_pictures.h"

namespace {

using BlurPtr = FilterPtr<TPLBlurFilter>;
using SharpenPtr = FilterPtr<TPLSharpenFilter>;

BlurPtr MakeBlur(const TPLBlurPasses& passes) { return BlurPtr(new TPLBlurFilter(passes)); }

// The vector pass sets this processor runs; each must give the plain bytes.
std::vector<const TPLBlurPasses*> VectorPassSets() {
  // SSE2 goes in unasked because every x86-64 processor has it. AVX2 code would die with an
  // illegal instruction on a processor without it, so that set is added only after the check.
  std::vector<const TPLBlurPasses*> sets{&kTPLSse2BlurPasses};
  if (TPLHasAvx2()) sets.push_back(&kTPLAvx2BlurPasses);
  return sets;
}

// The plain rule written out once more, one pixel at a time over a whole
// image, to pin the passes: horizontal into a temporary, then vertical.
std::vector<uint8_t> ReferenceBlur(FilterTestImage& src, const std::vector<int>& tx, const std::vector<int>& ty,
                                   bool keepAlpha) {
  // The taps are a half kernel: t[0] weighs the centre and t[k] both neighbours at distance k. The
  // weights total 256, so the shift by 8 brings the sum back to a byte and cuts the fraction. The
  // horizontal result is cut to bytes before the vertical pass reads it; one combined sum would
  // round differently.
  int w = src.image.width, h = src.image.height, bpp = src.image.bitsPerPixel / 8;
  auto at = [&](const std::vector<uint8_t>& v, int x, int y, int c) { return int(v[(size_t(y) * w + x) * bpp + c]); };
  std::vector<uint8_t> in = src.Bytes(), mid(in.size()), out(in.size());
  auto filter = [&](const std::vector<uint8_t>& from, std::vector<uint8_t>& to, const std::vector<int>& t,
                    bool horizontal) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < bpp; ++c) {
          int v = at(from, x, y, c), s = t[0] * v;
          if (keepAlpha && c == 3) {
            to[(size_t(y) * w + x) * bpp + c] = uint8_t(v);
            continue;
          }
          // A single tap means copy and is stored as 255, since 256 does not fit a byte. Used as a
          // weight it would darken: 200 × 255 >> 8 is 199.
          if (t.size() == 1) s = 256 * v;
          for (int k = 1; k < int(t.size()); ++k) {
            int a, b;
            if (horizontal) {
              // Past the edge the centre value itself stands in, not the outermost pixel: with x =
              // 1 and k = 2 the left neighbour is pixel 1, not pixel 0.
              a = x - k >= 0 ? at(from, x - k, y, c) : v;
              b = x + k < w ? at(from, x + k, y, c) : v;
            } else {
              a = y - k >= 0 ? at(from, x, y - k, c) : v;
              b = y + k < h ? at(from, x, y + k, c) : v;
            }
            s += t[k] * (a + b);
          }
          to[(size_t(y) * w + x) * bpp + c] = uint8_t(s >> 8);
        }
  };
  filter(in, mid, tx, true);
  filter(mid, out, ty, false);
  return out;
}

TEST(BlurFilterTest, MatchesTheRuleWrittenOutAndVectorPassesMatchPlain) {
  // Gaussian radii; a negative entry instead sets a two-tap kernel whose side
  // tap is larger than the AVX2 pair products hold.
  const float radii[][2] = {{1.0f, 2.0f}, {5.0f, 0.3f}, {10.8f, 10.8f}, {0.5f, 0.5f}, {3.0f, 16.7f}, {-1, -1}};
  constexpr int kRadiusCount = sizeof(radii) / sizeof(radii[0]);
  // 40 + 2 × 108 = 256, so these taps already have the full total and the reference can use them
  // unscaled. The two side pixels together can reach 108 × 510 = 55080, beyond a signed 16-bit
  // value.
  const uint8_t wideSideTap[] = {40, 108};
  uint32_t seed = 1;
  for (int format : {TPL_FORMAT_BGRA, TPL_FORMAT_GRAY}) {
    std::vector<int> widths;
    // In grey, where a pixel is one byte, widths 1 to 33 leave every possible remainder after 16-
    // and 32-byte vectors, up to one pixel past a full 32-byte register.
    for (int width = 1; width <= 33; ++width) widths.push_back(width);
    widths.insert(widths.end(), {48, 77, 85, 130});
    for (int width : widths) {
      for (int height : {1, 2, 7, 40}) {
        // Kernel, row order, alpha mode, padding and offset all follow from the size, which mixes
        // them without further loops. Width 4 and height 1 give entry 5, the two-tap kernel, with
        // bottom-up rows, alpha kept, no padding and offset 4.
        const auto& r = radii[(width + height) % kRadiusCount];
        bool bottomUp = width % 2 == 0, keepAlpha = width % 3 != 0;
        int padding = width % 4 * 3, offset = width % 5;
        FilterTestImage src(format, width, height, padding, bottomUp, offset);
        src.FillRandom(seed++);

        std::vector<int> tx, ty;
        if (r[0] < 0) {
          tx.assign(wideSideTap, wideSideTap + 2);
          ty = tx;
        } else {
          TPLHalfKernel kx, ky;
          ASSERT_EQ(TPLBuildGaussianKernel(r[0], &kx), 0);
          ASSERT_EQ(TPLBuildGaussianKernel(r[1], &ky), 0);
          tx.assign(kx.taps, kx.taps + kx.count);
          ty.assign(ky.taps, ky.taps + ky.count);
        }
        // ASSERT_EQ returns from the function it stands in, here only the lambda, which must
        // therefore return void.
        auto run = [&](const TPLBlurPasses& passes, FilterTestImage& out) {
          auto f = MakeBlur(passes);
          ASSERT_EQ(r[0] < 0 ? f->SetKernel(2, wideSideTap) : f->SetGaussian(r[0], r[1]), 0);
          ASSERT_EQ(keepAlpha ? f->Apply(&out.image, &src.image) : f->ApplyAll(&out.image, &src.image), 0);
        };
        SCOPED_TRACE(testing::Message() << "format " << format << " " << width << "x" << height);
        // The output differs from the source in padding, row order and offset, so a pass that used
        // the source's stride for the target would fail here.
        FilterTestImage plainOut(format, width, height, padding + 1, !bottomUp, offset + 3);
        run(kTPLPlainBlurPasses, plainOut);
        ASSERT_EQ(plainOut.Bytes(), ReferenceBlur(src, tx, ty, keepAlpha && format == TPL_FORMAT_BGRA));
        for (const TPLBlurPasses* passes : VectorPassSets()) {
          FilterTestImage vectorOut(format, width, height, 0, bottomUp, 1);
          run(*passes, vectorOut);
          ASSERT_EQ(vectorOut.Bytes(), plainOut.Bytes()) << (passes == &kTPLAvx2BlurPasses ? "AVX2" : "SSE2");
        }
      }
    }
  }
}

TEST(BlurFilterTest, PhotographBlursAndSharpensAlikeWithEveryPassSet) {
  const tpltest::Photo& photo = tpltest::BoardPhoto();
  ASSERT_GT(photo.width, 0);
  FilterTestImage src(TPL_FORMAT_BGRA, photo.width, photo.height);
  for (int y = 0; y < photo.height; ++y)
    std::memcpy(src.Row(y), &photo.bgra[size_t(y) * photo.width * 4], size_t(photo.width) * 4);
  FilterTestImage plainOut(TPL_FORMAT_BGRA, photo.width, photo.height),
      vectorOut(TPL_FORMAT_BGRA, photo.width, photo.height, 12, true, 3);

  auto plain = MakeBlur(kTPLPlainBlurPasses);
  ASSERT_EQ(plain->SetGaussian(10.8f, 4.0f), 0);
  ASSERT_EQ(plain->Apply(&plainOut.image, &src.image), 0);
  // A blur that merely copied would still agree across all pass sets; this comparison rules that
  // out.
  EXPECT_NE(plainOut.Bytes(), src.Bytes());
  SharpenPtr plainSharpen(new TPLSharpenFilter(kTPLPlainBlurPasses));
  ASSERT_EQ(plainSharpen->SetRadius(2.0f), 0);
  FilterTestImage plainSharp(TPL_FORMAT_BGRA, photo.width, photo.height);
  ASSERT_EQ(plainSharpen->Apply(&plainSharp.image, &src.image, 2.0f, 1.0f), 0);
  EXPECT_NE(plainSharp.Bytes(), src.Bytes());

  for (const TPLBlurPasses* passes : VectorPassSets()) {
    auto blur = MakeBlur(*passes);
    ASSERT_EQ(blur->SetGaussian(10.8f, 4.0f), 0);
    ASSERT_EQ(blur->Apply(&vectorOut.image, &src.image), 0);
    EXPECT_EQ(vectorOut.Bytes(), plainOut.Bytes());
    SharpenPtr sharpen(new TPLSharpenFilter(*passes));
    ASSERT_EQ(sharpen->SetRadius(2.0f), 0);
    // The third argument is the threshold, the fourth the strength. vectorOut still holds the blur
    // from above, so sharpening must overwrite every pixel of it.
    ASSERT_EQ(sharpen->Apply(&vectorOut.image, &src.image, 2.0f, 1.0f), 0);
    EXPECT_EQ(vectorOut.Bytes(), plainSharp.Bytes());
  }
}

TEST(BlurFilterTest, PassesHandleEmptyImages) {
  const uint8_t taps[] = {204, 26};
  uint8_t pixel[4] = {1, 2, 3, 4};
  std::vector<const TPLBlurPasses*> sets = VectorPassSets();
  sets.push_back(&kTPLPlainBlurPasses);
  for (const TPLBlurPasses* passes : sets) {
    // One column without rows comes first, then one row without columns, so both loop directions
    // meet a zero count.
    TPLBlurPassArgs args{taps, 2, 1, 0, 4, true};
    passes->rows(args, pixel, 4, pixel, 4);
    passes->columns(args, pixel, 4, pixel, 4, 0, 0);
    args.width = 0;
    args.height = 1;
    passes->rows(args, pixel, 4, pixel, 4);
    passes->columns(args, pixel, 4, pixel, 4, 0, 1);
    EXPECT_EQ(pixel[0], 1);
  }
}

TEST(BlurFilterTest, VerticalLineSpreadsAsTheKernelSays) {
  FilterTestImage img(TPL_FORMAT_BGRA, 9, 5);
  img.Fill(0);
  for (int y = 0; y < 5; ++y) std::memset(img.Pixel(4, y), 255, 4);
  BlurPtr blur(TPLCreateBlurFilter());
  ASSERT_EQ(blur->SetRadius(1.0f), 0);
  ASSERT_EQ(blur->Apply(&img.image, &img.image), 0);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(img.Pixel(3, y)[0], 25);
    EXPECT_EQ(img.Pixel(4, y)[1], 203);
    EXPECT_EQ(img.Pixel(5, y)[2], 25);
    EXPECT_EQ(img.Pixel(5, y)[3], 0);  // alpha copied
    EXPECT_EQ(img.Pixel(4, y)[3], 255);
  }
}

TEST(BlurFilterTest, UniformImagesStayUnchanged) {
  FilterTestImage img(TPL_FORMAT_BGRA, 30, 20);
  img.Fill(77);
  BlurPtr blur(TPLCreateBlurFilter());
  ASSERT_EQ(blur->SetTent(3.7f, 12.0f), 0);
  ASSERT_EQ(blur->ApplyAll(&img.image, &img.image), 0);
  EXPECT_EQ(img.Bytes(), std::vector<uint8_t>(30 * 20 * 4, 77));
  // These taps total 9 + 2 × 244 = 497, so 77 survives only if SetKernel scales them to 256.
  const uint8_t custom[] = {9, 200, 3, 40, 1};
  ASSERT_EQ(blur->SetKernel(5, custom), 0);
  ASSERT_EQ(blur->ApplyAll(&img.image, &img.image), 0);
  EXPECT_EQ(img.Bytes(), std::vector<uint8_t>(30 * 20 * 4, 77));
}

TEST(BlurFilterTest, ChecksArgumentsAndKernels) {
  FilterTestImage bgra(TPL_FORMAT_BGRA, 4, 4), gray(TPL_FORMAT_GRAY, 4, 4), yuy2(TPL_FORMAT_YUY2, 4, 4),
      small(TPL_FORMAT_BGRA, 3, 4);
  BlurPtr blur(TPLCreateBlurFilter());
  EXPECT_EQ(blur->Apply(&bgra.image, &bgra.image), 2);  // no kernel yet
  // The null image is reported although no kernel is set either, so that check must come before
  // the kernel check.
  EXPECT_EQ(blur->Apply(nullptr, &bgra.image), 6);
  ASSERT_EQ(blur->SetGaussian(0.5f, 0.5f), 0);
  EXPECT_EQ(blur->Apply(&gray.image, &bgra.image), 3);
  EXPECT_EQ(blur->Apply(&yuy2.image, &yuy2.image), 4);
  EXPECT_EQ(blur->Apply(&small.image, &bgra.image), 5);
  // Only the descriptor is copied; clearing its pointer leaves bgra with its pixels for the checks
  // below.
  TPLImage noPixels = bgra.image;
  noPixels.pixels = nullptr;
  EXPECT_EQ(blur->Apply(&noPixels, &bgra.image), 6);

  // One-tap kernels copy.
  bgra.FillRandom(5);
  FilterTestImage copy(TPL_FORMAT_BGRA, 4, 4);
  ASSERT_EQ(blur->ApplyAll(&copy.image, &bgra.image), 0);
  EXPECT_EQ(copy.Bytes(), bgra.Bytes());

  // A radius too large keeps the old kernel and says so; so does a zero kernel.
  EXPECT_EQ(blur->SetRadius(5000.0f), 3);
  const uint8_t zeros[] = {0, 0};
  EXPECT_EQ(blur->SetKernelX(2, zeros), 3);
  ASSERT_EQ(blur->ApplyAll(&copy.image, &bgra.image), 0);
  EXPECT_EQ(copy.Bytes(), bgra.Bytes());

  // A reserved but unset kernel is not run.
  EXPECT_EQ(blur->ReserveX(3), 1);
  // Reserving room drops the horizontal kernel that worked a moment ago, so the filter must answer
  // 2 again, as it did before any kernel was set.
  EXPECT_EQ(blur->ApplyAll(&copy.image, &bgra.image), 2);
  EXPECT_EQ(blur->ReserveX(0), 0);
}

TEST(SharpenFilterTest, InPlaceEqualsSeparateAndThresholdDecides) {
  FilterTestImage src(TPL_FORMAT_BGRA, 23, 17, 4, true, 1);
  src.FillRandom(99);
  // One filter is given the plain passes and the factory picks its own, so the comparison below
  // covers both the choice of passes and working in place.
  SharpenPtr plain(new TPLSharpenFilter(kTPLPlainBlurPasses)), sse2(TPLCreateSharpenFilter());
  ASSERT_EQ(plain->SetRadius(1.5f), 0);
  ASSERT_EQ(sse2->SetRadius(1.5f), 0);

  FilterTestImage separate(TPL_FORMAT_BGRA, 23, 17);
  ASSERT_EQ(plain->Apply(&separate.image, &src.image, 0.0f, 1.0f), 0);
  FilterTestImage inPlace = src;
  // inPlace has its own buffer, so its pixel pointer is moved to the same offset there. Left
  // pointing into src.buffer, the in-place run would overwrite src, which is still needed for the
  // comparisons.
  inPlace.image.pixels = inPlace.buffer.data() + (src.image.pixels - src.buffer.data());
  ASSERT_EQ(sse2->Apply(&inPlace.image, &inPlace.image, 0.0f, 1.0f), 0);
  EXPECT_EQ(inPlace.Bytes(), separate.Bytes());

  // Threshold 0 changes a pixel that differs from its blur; a huge one changes none.
  EXPECT_NE(separate.Bytes(), src.Bytes());
  // The limit is 3 × threshold², here 3000000, while two colours are at most 3 × 255² = 195075
  // apart, so each pixel keeps its source colour.
  ASSERT_EQ(plain->Apply(&separate.image, &src.image, 1000.0f, 1.0f), 0);
  EXPECT_EQ(separate.Bytes(), src.Bytes());
}

TEST(SharpenFilterTest, CombinePushesAwayFromTheBlur) {
  FilterTestImage src(TPL_FORMAT_BGRA, 2, 1), blurred(TPL_FORMAT_BGRA, 2, 1);
  const uint8_t original[] = {100, 200, 10, 7, 50, 50, 50, 9};
  const uint8_t soft[] = {90, 190, 30, 1, 49, 50, 50, 1};
  std::memcpy(src.image.pixels, original, 8);
  std::memcpy(blurred.image.pixels, soft, 8);
  SharpenPtr sharpen(TPLCreateSharpenFilter());
  // blurred is both input and output, and success is 1 here, whereas Apply answers 0. The limit 12
  // in the worked values is 3 × 2², and 600 is 10² + 10² + 20².
  EXPECT_EQ(sharpen->Combine(&blurred.image, &src.image, 2.0f, 1.5f), 1);
  // First pixel: distance² 600 > 12: 100 + 1.5 × 10, 200 + 15, 10 − 30 → 0.
  // Second pixel: distance² 1 ≤ 12: the source colour; alpha always from src.
  EXPECT_EQ(blurred.Bytes(), (std::vector<uint8_t>{115, 215, 0, 7, 50, 50, 50, 9}));

  FilterTestImage gray(TPL_FORMAT_GRAY, 2, 1);
  // Formats are checked before the radius: this filter has no radius, yet grey input gives 4, and
  // only a matching pair gets as far as code 2.
  EXPECT_EQ(sharpen->Apply(&src.image, &gray.image, 0, 1), 4);
  EXPECT_EQ(sharpen->Apply(&src.image, &src.image, 0, 1), 2);
}

}  // namespace
