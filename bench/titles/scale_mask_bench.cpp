// The glyph mask's area scaling on one core: a 3,000 x 400 mask onto
// 1,304 x 174 pixels with a sub-pixel rectangle, and pixman's separable box
// convolution downscaling the same a8 picture for comparison.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "titles/scale_mask.h"
#include "titles/text_layers.h"

namespace {

// Both benchmarks fill a source mask with the same seeded pattern and allocate their destination
// before the timed loop, so the figures cover the scaling and not the setup. Each then writes the
// whole destination once per iteration and reports its pixels as items, which makes the two rates
// directly comparable. A failed allocation aborts the process instead of yielding a meaningless
// time.
constexpr int kSourceWidth = 3000, kSourceHeight = 400;
constexpr int kWidth = 1304, kHeight = 174;

// Glyph-like rows: runs of ink and gaps.
void FillGlyphs(ClTitleMask& mask) {
  // The fixed seed gives both benchmarks an identical picture.
  std::mt19937 random(3);
  TPLImage& image = mask.GetImage();
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = image.pixels + y * image.stride;
    for (int x = 0; x < image.width;) {
      // Runs are 4 to 43 pixels long, each wholly 255 or wholly 0.
      const int run = 4 + int(random() % 40);
      const uint8_t value = (random() % 2) ? 255 : 0;
      // This loop advances x for the outer loop too, and cuts the last run at the row's end: a run
      // of 40 starting at 2990 writes 10 pixels.
      for (int i = 0; i < run && x < image.width; ++i, ++x) row[x] = value;
    }
  }
}

void BM_ScaleMask(benchmark::State& state) {
  ClTitleMask source, destination;
  if (!source.Allocate(kSourceWidth, kSourceHeight) || !destination.Allocate(kWidth, kHeight)) std::abort();
  FillGlyphs(source);
  for (auto _ : state) {
    if (!ScaleMask(&destination.GetImage(), &source.GetImage(), -1, -1, kSourceWidth + 2, kSourceHeight + 1))
      std::abort();
    benchmark::DoNotOptimize(destination.GetImage().pixels[0]);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_ScaleMask)->Unit(benchmark::kMillisecond);

void BM_PixmanBoxDownscale(benchmark::State& state) {
  ClTitleMask source, destination;
  if (!source.Allocate(kSourceWidth, kSourceHeight) || !destination.Allocate(kWidth, kHeight)) std::abort();
  FillGlyphs(source);
  // The pixman images wrap the masks' own pixels without copying, so both masks must outlive them.
  // The stride is passed in bytes and pixman needs it to be a multiple of four.
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8, kSourceWidth, kSourceHeight,
                               reinterpret_cast<uint32_t*>(source.GetImage().pixels), source.GetImage().stride);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(destination.GetImage().pixels),
                               destination.GetImage().stride);
  // Source pixels per destination pixel, about 2.3 both ways. pixman's transform maps destination
  // to source, so a factor above 1 shrinks the picture.
  const double sx = double(kSourceWidth) / kWidth, sy = double(kSourceHeight) / kHeight;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(src, &transform);
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
  pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  // The image keeps its own copy of the filter parameters, so they can go before the loop.
  std::free(params);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(destination.GetImage().pixels[0]);
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_PixmanBoxDownscale)->Unit(benchmark::kMillisecond);

}  // namespace
