// Levels table applied to a BGRA frame and to a YUY2 frame, one core.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "imaging/tpl/image.h"
#include "imaging/tpl/levels_filter.h"

namespace {

// bytesPerPixel must fit the format, since both the buffer size and the stride come from it.
void LevelsFrame(benchmark::State& state, int format, int bytesPerPixel) {
  const int width = 1280, height = 720;
  std::vector<uint8_t> pixels(size_t(width) * height * bytesPerPixel);
  std::mt19937 rng(3);
  for (auto& b : pixels) b = uint8_t(rng());
  TPLImage image{format, width, height, width * bytesPerPixel, bytesPerPixel * 8, pixels.data()};
  TPLLevelsFilter* levels = TPLCreateLevelsFilter();
  // The checks stop at the first refusal, leaving later settings unapplied.
  if (levels->SetBrightness(0.2) != TPL_OK || levels->SetContrast(0.3) != TPL_OK ||
      levels->SetLevels(1.4, 10, 240, 0, 255) != TPL_OK)
    state.SkipWithError("levels refused");
  for (auto _ : state) {
    // Works in place, so only the first pass sees the random bytes and later ones get the previous
    // result.
    if (levels->Apply(&image, &image) != TPL_OK) {
      state.SkipWithError("levels failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  levels->Release();
  // Counting pixels rather than bytes lets the two formats be compared, though a BGRA frame holds
  // twice the data.
  state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

BENCHMARK_CAPTURE(LevelsFrame, BGRA_1280x720, TPL_FORMAT_BGRA, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LevelsFrame, YUY2_1280x720, TPL_FORMAT_YUY2, 2)->Unit(benchmark::kMillisecond);

}  // namespace
