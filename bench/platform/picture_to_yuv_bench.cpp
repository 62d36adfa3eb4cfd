// The export's picture-to-4:2:0 conversion of a 1280 x 720 frame of 32-bit
// rows on one thread: the converter's own kernels against libswscale, the
// peer timed in the same run, with the rounding the converter keeps within
// one step of (SWS_ACCURATE_RND) and with its fast rounding. Target: the
// own kernels at most half the fast peer's time.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <random>
#include <vector>

#include "platform/picture_to_yuv.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kBytes = 4;

struct Frame {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> planes;
  uint8_t* out[3];
  int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
  Frame() : pixels(size_t{kWidth} * kHeight * kBytes), planes(size_t{kWidth} * kHeight * 3 / 2) {
    // Smooth gradients with noise, as a photo's pixels vary.
    std::mt19937 random(1);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * kBytes];
        p[0] = static_cast<uint8_t>(x / 5 + random() % 16);
        p[1] = static_cast<uint8_t>(y / 3 + random() % 16);
        p[2] = static_cast<uint8_t>((x + y) / 8 + random() % 16);
        p[3] = 255;
      }
    out[0] = planes.data();
    out[1] = out[0] + size_t{kWidth} * kHeight;
    out[2] = out[1] + size_t{kWidth} * kHeight / 4;
  }
};

void BM_OwnPictureToYuv(benchmark::State& state) {
  Frame frame;
  VrPictureToYuv converter;
  for (auto _ : state) {
    converter.Convert(frame.pixels.data(), kWidth * kBytes, kWidth, kHeight, kBytes, frame.out, frame.strides);
    benchmark::DoNotOptimize(frame.planes.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_OwnPictureToYuv)->Unit(benchmark::kMicrosecond);

void SwscalePictureToYuv(benchmark::State& state, int flags) {
  Frame frame;
  SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_YUV420P, flags,
                                       nullptr, nullptr, nullptr);
  const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(context, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
  const uint8_t* rows[1] = {frame.pixels.data()};
  const int strides[1] = {kWidth * kBytes};
  for (auto _ : state) {
    sws_scale(context, rows, strides, 0, kHeight, frame.out, frame.strides);
    benchmark::DoNotOptimize(frame.planes.data());
  }
  sws_freeContext(context);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_SwscaleFastPictureToYuv(benchmark::State& state) { SwscalePictureToYuv(state, SWS_BILINEAR); }
BENCHMARK(BM_SwscaleFastPictureToYuv)->Unit(benchmark::kMicrosecond);

void BM_SwscaleAccuratePictureToYuv(benchmark::State& state) {
  SwscalePictureToYuv(state, SWS_BILINEAR | SWS_ACCURATE_RND);
}
BENCHMARK(BM_SwscaleAccuratePictureToYuv)->Unit(benchmark::kMicrosecond);

}  // namespace
