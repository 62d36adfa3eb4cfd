// Loading a camera-sized JPEG into an image descriptor (full size and fitted
// into a 1280 x 720 frame) against FreeImage's own decode, and the pixel
// operations the renderer runs per frame at 1280 x 720.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/free_image.h"
#include "imaging/pixel_ops.h"

namespace {

// A 4000 x 3000 photograph-like JPEG (smooth gradients with fine noise),
// written once to the temporary folder.
const std::string& CameraJpeg() {
  // The static initialiser runs once per process, on the first call. The benchmarks call this
  // function before their timed loops, so writing the file is not measured.
  static const std::string path = [] {
    const int w = 4000, h = 3000;
    FIBITMAP* bitmap = FreeImage_Allocate(w, h, 24);
    // A fixed seed gives the same picture on every run, which keeps timings comparable.
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y) {
      BYTE* row = FreeImage_GetScanLine(bitmap, y);
      for (int x = 0; x < w; ++x) {
        // One value from 0 to 15 is added to all three channels of a pixel. Near the right edge
        // 254 + 15 = 269 wraps to 13 under the mask.
        const int noise = int(rng() & 15);
        row[3 * x] = BYTE((x * 255 / w + noise) & 0xFF);
        row[3 * x + 1] = BYTE((y * 255 / h + noise) & 0xFF);
        // The integer division makes diagonal bands 40 pixels wide, each 13 above the last, and
        // the mask wraps them: x + y = 800 gives 20 * 13 = 260, stored as 4 before noise.
        row[3 * x + 2] = BYTE(((x + y) / 40 * 13 + noise) & 0xFF);
      }
    }
    const char* dir = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. The name is fixed, so a later run overwrites
    // the file instead of adding another.
    std::string file = std::string(dir && *dir ? dir : "/tmp") + "/bitmap_bench_4000x3000.jpg";
    FreeImage_Save(FIF_JPEG, bitmap, file.c_str(), 90);
    FreeImage_Unload(bitmap);
    return file;
  }();
  return path;
}

void LoadFullSize(benchmark::State& state) {
  const std::string& path = CameraJpeg();
  for (auto _ : state) {
    // Starts from an empty descriptor each time, so the load has no frame to fit into. Free sits
    // inside the loop as well, or every iteration would keep another full picture in memory.
    ClBitmap picture;
    if (!picture.LoadFile(path.c_str(), -1, nullptr, ClRgb(0, 0, 0, 255))) state.SkipWithError("load failed");
    picture.Free();
  }
}
BENCHMARK(LoadFullSize)->Unit(benchmark::kMillisecond);

void LoadFittedInto1280x720(benchmark::State& state) {
  const std::string& path = CameraJpeg();
  // Made once, outside the timing: the existing 1280 x 720 frame is what the photo is fitted into,
  // and each iteration loads into it again.
  ClBitmap frame(1280, 720, TPL_FORMAT_BGRA);
  for (auto _ : state) {
    if (!frame.LoadFile(path.c_str(), -1, nullptr, ClRgb(0, 0, 0, 255))) state.SkipWithError("load failed");
  }
  frame.Free();
}
BENCHMARK(LoadFittedInto1280x720)->Unit(benchmark::kMillisecond);

void FreeImageOwnLoad(benchmark::State& state) {
  const std::string& path = CameraJpeg();
  for (auto _ : state) {
    FIBITMAP* bitmap = FreeImage_Load(FIF_JPEG, path.c_str(), JPEG_ACCURATE);
    if (!bitmap) state.SkipWithError("load failed");
    // Unloading is timed here just as Free is in LoadFullSize, and FreeImage accepts a null
    // bitmap, so a failed load may pass through.
    FreeImage_Unload(bitmap);
  }
}
BENCHMARK(FreeImageOwnLoad)->Unit(benchmark::kMillisecond);

// Random 1280 x 720 pictures for the per-frame operations.
struct Frame720 {
  explicit Frame720(int format, unsigned seed) : image(1280, 720, format) {
    std::mt19937 rng(seed);
    // Counting by stride covers padding and works for both four-byte and one-byte formats.
    const int bytes = image.stride * image.height;
    for (int i = 0; i < bytes; ++i) image.pixels[i] = uint8_t(rng());
  }
  ~Frame720() { image.Free(); }
  ClBitmap image;
};

// Counts pixels as items, so the report shows pixels per second. Call it after the timed loop,
// when the iteration count is known.
void Frames(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * 1280 * 720); }

void AlphaOver720(benchmark::State& state) {
  Frame720 destination(TPL_FORMAT_BGRA, 1), source(TPL_FORMAT_BGRA, 2);
  for (auto _ : state) benchmark::DoNotOptimize(AlphaOver(&destination.image, &source.image));
  Frames(state);
}
BENCHMARK(AlphaOver720)->Unit(benchmark::kMicrosecond);

void TintThroughMask720(benchmark::State& state) {
  Frame720 picture(TPL_FORMAT_BGRA, 3), mask(TPL_FORMAT_GRAY, 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TintThroughMask(&picture.image, &mask.image, ClRgb(200, 30, 40, 255), 180));
  }
  Frames(state);
}
BENCHMARK(TintThroughMask720)->Unit(benchmark::kMicrosecond);

void RampBlend720(benchmark::State& state) {
  // The map is random, so neighbouring pixels get unrelated weights, unlike a real wipe's smooth
  // map.
  Frame720 output(TPL_FORMAT_BGRA, 5), b(TPL_FORMAT_BGRA, 6), a(TPL_FORMAT_BGRA, 7), map(TPL_FORMAT_GRAY, 8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RampBlend(&output.image, &b.image, &a.image, &map.image, -128, 512));
  }
  Frames(state);
}
BENCHMARK(RampBlend720)->Unit(benchmark::kMicrosecond);

void LinearCombine720(benchmark::State& state) {
  Frame720 destination(TPL_FORMAT_BGRA, 9), source(TPL_FORMAT_BGRA, 10);
  // The weights add up to 1.15, so two bytes of 255 would sum to 293.25, more than a byte can
  // hold.
  for (auto _ : state) benchmark::DoNotOptimize(LinearCombine(&destination.image, &source.image, 0.75, 0.4));
  Frames(state);
}
BENCHMARK(LinearCombine720)->Unit(benchmark::kMicrosecond);

}  // namespace
