// Blur of a BGRA frame, plain passes against the SSE2 and AVX2 passes, one core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "imaging/tpl/blur_filter.h"
#include "imaging/tpl/blur_passes.h"
#include "imaging/tpl/cpu_detect.h"
#include "imaging/tpl/image.h"

namespace {

// Owns the pixels in the vector while image only points at them, so a copied Frame would still
// point into the original's memory. Rows are packed without padding.
struct Frame {
  std::vector<uint8_t> pixels;
  TPLImage image;
  Frame(int width, int height, int format, int bytesPerPixel)
      : pixels(size_t(width) * height * bytesPerPixel),
        image{format, width, height, width * bytesPerPixel, bytesPerPixel * 8, nullptr} {
    // The same seed for every frame gives all three sets of passes identical input.
    std::mt19937 rng(7);
    for (auto& b : pixels) b = uint8_t(rng());
    image.pixels = pixels.data();
  }
};

void BlurFrame(benchmark::State& state, const TPLBlurPasses& passes, int format, int width, int height, float radius) {
  // Any format other than grey is taken as four bytes per pixel, so a new format of another size
  // needs its own case here.
  const int bytesPerPixel = format == TPL_FORMAT_GRAY ? 1 : 4;
  Frame src(width, height, format, bytesPerPixel), dst(width, height, format, bytesPerPixel);
  TPLBlurFilter* blur = new TPLBlurFilter(passes);
  if (blur->SetRadius(radius) != TPL_OK) state.SkipWithError("radius refused");
  for (auto _ : state) {
    if (blur->Apply(&dst.image, &src.image) != TPL_OK) {
      state.SkipWithError("blur failed");
      break;
    }
    benchmark::DoNotOptimize(dst.pixels.data());
  }
  blur->Release();
  state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

// Registers at run time because the AVX2 entries depend on the processor. Two sizes and two
// formats make four cases, with names such as Blur/sse2/GRAY/720x576_r10.8.
void Register() {
  struct Size {
    const char* name;
    int width, height;
    float radius;
  } sizes[] = {{"720x576_r10.8", 720, 576, 10.8f}, {"1280x720_r16.7", 1280, 720, 16.7f}};
  for (const auto& s : sizes) {
    for (int format : {TPL_FORMAT_BGRA, TPL_FORMAT_GRAY}) {
      std::string suffix = std::string(format == TPL_FORMAT_BGRA ? "BGRA/" : "GRAY/") + s.name;
      benchmark::RegisterBenchmark(("Blur/plain/" + suffix).c_str(), BlurFrame, kTPLPlainBlurPasses, format, s.width,
                                   s.height, s.radius)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Blur/sse2/" + suffix).c_str(), BlurFrame, kTPLSse2BlurPasses, format, s.width,
                                   s.height, s.radius)
          ->Unit(benchmark::kMillisecond);
      // Without this check the AVX2 passes could run on a processor that lacks the instructions
      // and end the whole program.
      if (TPLHasAvx2())
        benchmark::RegisterBenchmark(("Blur/avx2/" + suffix).c_str(), BlurFrame, kTPLAvx2BlurPasses, format, s.width,
                                     s.height, s.radius)
            ->Unit(benchmark::kMillisecond);
    }
  }
}

// Initialising this constant runs Register before main, so the benchmarks exist when the library
// looks for them; the comma expression then yields 0.
const int kRegistered = (Register(), 0);

}  // namespace
