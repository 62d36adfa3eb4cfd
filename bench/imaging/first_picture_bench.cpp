// The first photo of 4000 x 3000 a fresh program loads, against the same
// photo loaded warm in that program: each sample starts the helper
// bench_first_picture_load anew. The program prepares its first reader and
// that reader's hand-over while it starts (PrepareFirstPictureLoad); the
// first load is meant to take at most 1.2 times a warm one (the median of
// first_over_warm), and the unprepared start shows what the preparing saves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "imaging/free_image.h"

namespace {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kPhotoQuality = 90;
constexpr int kWarmLoads = 5;

// A photo-like JPEG of 4000 x 3000 (smooth colour with grain), written once.
const std::string& PhotoPath() {
  static const std::string path = [] {
    const std::string file = "/tmp/vr-bench-first-photo-" + std::to_string(getpid()) + ".jpg";
    FIBITMAP* photo = FreeImage_Allocate(kPhotoWidth, kPhotoHeight, 24);
    std::minstd_rand grain(7);
    for (int y = 0; y < kPhotoHeight; ++y) {
      BYTE* row = FreeImage_GetScanLine(photo, y);
      for (int x = 0; x < kPhotoWidth; ++x) {
        const int noise = int(grain() % 24);
        row[3 * x + 0] = BYTE((x * 255 / kPhotoWidth + noise) & 0xFF);
        row[3 * x + 1] = BYTE((y * 255 / kPhotoHeight + noise) & 0xFF);
        row[3 * x + 2] = BYTE(((x + y) * 127 / kPhotoHeight + noise) & 0xFF);
      }
    }
    FreeImage_Save(FIF_JPEG, photo, file.c_str(), kPhotoQuality);
    FreeImage_Unload(photo);
    return file;
  }();
  return path;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_FirstPhotoLoadInAFreshProgram(benchmark::State& state) {
  const bool prepared = state.range(0) != 0;
  const std::string command = std::string(VR_BIN_DIR "/bench_first_picture_load ") + PhotoPath() +
                              (prepared ? " 1 " : " 0 ") + std::to_string(kWarmLoads);
  std::vector<double> first, warm, ratio;
  for (auto _ : state) {
    FILE* helper = popen(command.c_str(), "r");
    double firstMs = 0, warmMs = 0;
    const bool read = helper && std::fscanf(helper, "%lf %lf", &firstMs, &warmMs) == 2;
    if (helper) pclose(helper);
    if (!read || warmMs <= 0) {
      state.SkipWithError("the helper loaded no photo");
      return;
    }
    state.SetIterationTime(firstMs / 1000);
    first.push_back(firstMs);
    warm.push_back(warmMs);
    ratio.push_back(firstMs / warmMs);
  }
  state.SetLabel(prepared ? "prepared while the program starts" : "unprepared");
  state.counters["first_ms"] = Median(first);
  state.counters["warm_ms"] = Median(warm);
  state.counters["first_over_warm"] = Median(ratio);
}
BENCHMARK(BM_FirstPhotoLoadInAFreshProgram)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

}  // namespace
