// The frame effects beside OpenCV doing the same work on one core: the
// blur at full strength against cv::GaussianBlur with the same kernel
// length (sigma = radius / 2, replicated borders), and the colour cast at
// half strength against cv::LUT followed by cv::addWeighted. Frames of
// 1280x720 and 720x576, B,G,R,A, drawn like a photograph. Run on one core:
// taskset -c 0 bench_effects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "effects/frame_effects.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/tpl/curve_filter.h"
#include "media/resource_manager.h"

namespace {

constexpr double kHalf = 0.5;

// Smooth shading with some fine texture, like a photograph's.
ClBitmap Photo(int width, int height) {
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < width; ++x) {
      const int texture = static_cast<int>(20 * std::sin(x * 0.37) * std::cos(y * 0.29));
      row[x * 4 + 0] = static_cast<uint8_t>(std::clamp(x * 255 / width + texture, 0, 255));
      row[x * 4 + 1] = static_cast<uint8_t>(std::clamp(y * 255 / height - texture, 0, 255));
      row[x * 4 + 2] = static_cast<uint8_t>(std::clamp(128 + texture * 2, 0, 255));
      row[x * 4 + 3] = 255;
    }
  }
  return picture;
}

struct Frame {
  ClBitmap source, picture;
  ClFieldFrame frame;
  ClSceneRenderRequest request;
  Frame(int width, int height, int kind = FRAME_FULL)
      : source(Photo(width, height)), picture(width, height, TPL_FORMAT_BGRA), frame(picture, ClTime(0), kind, 1.0f) {
    request.frame = &frame;
  }
  ~Frame() {
    source.Free();
    picture.Free();
  }
  void Reset() { (void)TPLCopyImage(&picture, &source); }
};

void BlurFrames(benchmark::State& state, int kind) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), kind);
  ClResourceManager store;
  ClEffectBlur blur(&store);
  blur.GetBlurRadius().SetStaticValue(1.0);
  for (auto _ : state) {
    f.Reset();
    blur.ApplyToFrame(&f.request);
    benchmark::DoNotOptimize(f.picture.pixels);
  }
}

void BM_Blur(benchmark::State& state) { BlurFrames(state, FRAME_FULL); }

// One field of a frame: half the lines, half the vertical radius.
void BM_BlurField(benchmark::State& state) { BlurFrames(state, FRAME_ODD_FIELD); }

int KernelLength(float radius) { return 2 * static_cast<int>(std::ceil(radius)) + 1; }

void BlurOpenCv(benchmark::State& state, float radiusX, float radiusY) {
  cv::setNumThreads(1);
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  cv::Mat source(f.source.height, f.source.width, CV_8UC4, f.source.pixels, f.source.stride);
  cv::Mat picture(f.picture.height, f.picture.width, CV_8UC4, f.picture.pixels, f.picture.stride);
  const cv::Size kernel(KernelLength(radiusX), KernelLength(radiusY));
  for (auto _ : state) {
    source.copyTo(picture);
    cv::GaussianBlur(picture, picture, kernel, radiusX / 2, radiusY / 2, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(f.picture.pixels);
  }
}

void BM_BlurOpenCv(benchmark::State& state) {
  const float radius = ClEffectBlur::RadiusFor(1.0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  BlurOpenCv(state, radius, radius);
}

void BM_BlurFieldOpenCv(benchmark::State& state) {
  // The radii the effect uses on a field picture of this size.
  const float radius = ClEffectBlur::RadiusFor(1.0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  BlurOpenCv(state, radius, radius / 2);
}

void BM_ColorBlend(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ClResourceManager store;
  ClEffectColorBlend cast(&store);
  cast.GetBlend().SetStaticValue(kHalf);
  cast.GetColor().SetStaticValue(ClVector3{1.0, kHalf, 0.0});
  for (auto _ : state) {
    f.Reset();
    cast.ApplyToFrame(&f.request);
    benchmark::DoNotOptimize(f.picture.pixels);
  }
}

void BM_ColorBlendOpenCv(benchmark::State& state) {
  cv::setNumThreads(1);
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // A per-channel table of the same kind (the library's curves are indexed by
  // luma; the peer's work is one table look-up per byte and one weighted sum).
  cv::Mat table(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i) table.at<cv::Vec4b>(0, i) = cv::Vec4b(i / 2, i, 255 - i / 3, 255);
  cv::Mat source(f.source.height, f.source.width, CV_8UC4, f.source.pixels, f.source.stride);
  cv::Mat picture(f.picture.height, f.picture.width, CV_8UC4, f.picture.pixels, f.picture.stride);
  cv::Mat curved;
  for (auto _ : state) {
    source.copyTo(picture);
    cv::LUT(picture, table, curved);
    cv::addWeighted(picture, kHalf, curved, kHalf, 0, picture);
    benchmark::DoNotOptimize(f.picture.pixels);
  }
}

#define VR_FRAME_SIZES Args({1280, 720})->Args({720, 576})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Blur)->VR_FRAME_SIZES;
BENCHMARK(BM_BlurOpenCv)->VR_FRAME_SIZES;
BENCHMARK(BM_BlurField)->Args({720, 288})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurFieldOpenCv)->Args({720, 288})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorBlend)->VR_FRAME_SIZES;
BENCHMARK(BM_ColorBlendOpenCv)->VR_FRAME_SIZES;
#undef VR_FRAME_SIZES

}  // namespace
