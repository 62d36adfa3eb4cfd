// The compositing library's B,G,R,A span fillers on one core: a 2000×1500
// picture mapped onto a whole 1280×720 frame, row span by row span, by the
// filler the library picks on this processor and by the plain four-pixel
// filler it must match byte for byte. Two maps: the show's slow zoom and pan
// (affine, one picture row per frame row) and a tilted quad in perspective.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "libs/tsebmp/span_fill.h"
#include "libs/tsebmp/span_fill_avx2.h"
#include "libs/tsebmp/texture_view.h"
#include "plugin_api/compositor_bitmap_record.h"

namespace {

constexpr int32_t kFrameWidth = 1280, kFrameHeight = 720;
constexpr int32_t kPictureWidth = 2000, kPictureHeight = 1500;

enum Map { kAffine, kPerspective };

struct Scene {
  std::vector<uint8_t> picture, frame;
  ClCompositorBitmapRecord record{};
  tsebmp::TextureView view{};
  std::vector<tsebmp::Span> spans;  // one per frame row

  explicit Scene(Map map)
      : picture(size_t(kPictureWidth) * kPictureHeight * 4), frame(size_t(kFrameWidth) * kFrameHeight * 4) {
    uint32_t state = 1;
    for (auto& byte : picture) {
      state = state * 1664525u + 1013904223u;
      byte = uint8_t(state >> 24);
    }
    record.width = kPictureWidth;
    record.height = kPictureHeight;
    record.stride = kPictureWidth * 4;
    record.bytesPerPixel = 4;
    record.kind = kCompositorKindBgra;
    record.fieldMode = kCompositorWholeFrame;
    record.pixels = picture.data();
    tsebmp::MakeTextureView(record, &view);
    for (int32_t y = 0; y < kFrameHeight; ++y) spans.push_back(map == kAffine ? AffineRow(y) : PerspectiveRow(y));
  }

  // Part-way through a zoom and pan: 1.2 picture pixels a frame pixel both
  // ways, w the same everywhere, as in the show's scenes without tilt.
  static tsebmp::Span AffineRow(int32_t y) {
    const float w = 0.000781f, scale = 1.2019f, left = 137.25f, top = 91.625f;
    tsebmp::Span span{0,    kFrameWidth, w,   (left + 0.5f * scale) * w, (top + (float(y) + 0.5f) * scale) * w,
                      0.0f, scale * w,   0.0f};
    return span;
  }

  // (u, v) = (a·x + b·y + c, d·x + e·y + f) / (g·x + h·y + 1): a tilted quad
  // leaning back, its far edge at the top, all inside the picture.
  static tsebmp::Span PerspectiveRow(int32_t y) {
    const float a = 1.2f, b = 0.21f, c = 40.0f, d = 0.05f, e = 1.5f, f = 30.0f, g = 0.00002f, h = -0.0002f;
    const float row = float(y) + 0.5f, x = 0.5f;
    tsebmp::Span span{0, kFrameWidth, g * x + h * row + 1, a * x + b * row + c, d * x + e * row + f, g, a, d};
    return span;
  }
};

void Fill(benchmark::State& state, Map map, tsebmp::SpanFiller filler) {
  Scene scene(map);
  for (auto _ : state) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
      filler(scene.frame.data() + size_t(y) * kFrameWidth * 4, scene.spans[size_t(y)], scene.view);
    }
    benchmark::DoNotOptimize(scene.frame.data());
    benchmark::ClobberMemory();
  }
  const double pixels = double(kFrameWidth) * kFrameHeight;
  state.counters["time_per_pixel"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PlainAffine(benchmark::State& state) { Fill(state, kAffine, tsebmp::FillBgraFourAtATime); }
void PlainPerspective(benchmark::State& state) { Fill(state, kPerspective, tsebmp::FillBgraFourAtATime); }

void Avx2(benchmark::State& state, Map map) {
  Scene probe(map);
  if (!tsebmp::CanFillBgraEightAtATime(probe.view)) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  Fill(state, map, tsebmp::FillBgraEightAtATime);
}
void Avx2Affine(benchmark::State& state) { Avx2(state, kAffine); }
void Avx2Perspective(benchmark::State& state) { Avx2(state, kPerspective); }

BENCHMARK(PlainAffine)->Unit(benchmark::kMillisecond);
BENCHMARK(Avx2Affine)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPerspective)->Unit(benchmark::kMillisecond);
BENCHMARK(Avx2Perspective)->Unit(benchmark::kMillisecond);

}  // namespace
