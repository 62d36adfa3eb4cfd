// Pictures that broke the program, through the program's routes (a linked
// file, a block from memory, the reduced decode of a thumbnail): how long
// each refusal or load takes the program, how much the program grew and
// the most its reader held. A refused picture is meant to cost the program
// well under a second and 256 MB; the two real pictures among them load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/isolated_load.h"
#include "media/reduced_jpeg.h"
#include "tests/support/file_contents.h"
#include "tests/support/peak_memory.h"

namespace {

const ClRgb kOpaqueBlack(0, 0, 0, 255);

// The position in this list is the benchmark's first argument, so inserting a name renumbers the
// cases after it; the label shows the file name.
constexpr const char* kFixtures[] = {
    "picture-jpeg-3kb-thumbnail-behind-a-reserved-marker.jpg",
    "picture-jpeg-3kb-thumbnail-size-wraps-reads-past-its-block.jpg",
    "picture-jpeg-165-bytes-segment-runs-past-the-end.jpg",
    "picture-png-125kb-sixteen-compressed-texts-of-8mb.png",
    "picture-psd-thumbnail-resource-claims-16384x16384.psd",
    "picture-koala-3-bytes-is-not-a-picture.koa",
    "picture-tiff-ycbcr-4x1-must-load.tif",
    "picture-jpeg-arithmetic-flat-4000x3000-must-load.jpg",
    "picture-jpeg-200kb-50000-empty-segments-holds-a-load.jpg",
    "picture-jpeg-311kb-2081-progressive-scans-holds-a-load.jpg",
    "picture-jpeg-6mb-million-restart-segments-slows-the-exif-read.jpg",
    "picture-jpeg-damaged-scan-ff05-shows-with-grey-must-load.jpg",
    "picture-psd-9kb-thumbnail-60000-crashes-the-reader.psd",
};

enum Route { kFile, kMemory, kThumbnail };

void BM_HostilePicture(benchmark::State& state) {
  const char* name = kFixtures[state.range(0)];
  const auto route = static_cast<Route>(state.range(1));
  const std::string path = std::string(VR_TEST_DATA_DIR "/imaging/") + name;
  // Read for every route, though only kMemory decodes from it, so a missing or empty fixture is
  // reported as such and not timed as a quick refusal.
  const auto bytes = vrtest::ReadFileBytes(path);
  if (bytes.empty()) {
    state.SkipWithError("fixture missing");
    return;
  }
  state.SetLabel(std::string(name) + (route == kFile ? " file" : route == kMemory ? " memory" : " thumbnail"));
  bool loaded = false;
  long grownKilobytes = 0;
  for (auto _ : state) {
    // A fresh bitmap for each iteration, so no load can reuse the pixels of the one before.
    ClBitmap picture;
    const auto start = std::chrono::steady_clock::now();
    // The load runs inside the memory measurement, and the largest growth of all iterations is
    // kept. The clock starts before this call, so the measurement's own overhead is part of the
    // time.
    grownKilobytes = std::max(grownKilobytes, vrtest::PeakGrowthKilobytes([&] {
                                switch (route) {
                                  case kFile:
                                    loaded = picture.LoadFile(path.c_str(), BITMAP_FILE_UNKNOWN, nullptr, kOpaqueBlack);
                                    break;
                                  case kMemory:
                                    loaded = picture.LoadMemory(bytes.data(), uint32_t(bytes.size()),
                                                                BITMAP_FILE_UNKNOWN, nullptr, kOpaqueBlack);
                                    break;
                                  case kThumbnail: {
                                    int width = 0, height = 0;
                                    loaded = DecodeReducedJpegFile(path.c_str(), 160, picture, &width, &height);
                                    break;
                                  }
                                }
                              }));
    // Taken before Free, so releasing the picture is not counted. UseManualTime needs this call in
    // each iteration.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    picture.Free();
  }
  // Shows the last iteration's result only, as 1 or 0, while the growth below is the maximum over
  // the iterations.
  state.counters["loaded"] = loaded;
  state.counters["program_grew_MiB"] = double(grownKilobytes) / 1024;
  // Read once after the loop, so unlike the growth it is not a maximum taken over the iterations.
  state.counters["reader_peak_MiB"] = double(IsolatedLoadCounts().lastReaderKilobytes) / 1024;
  state.counters["readers_timed_out"] = double(IsolatedLoadCounts().timedOut);
}
// Both ends of the dense range are included, hence the - 1: 13 fixtures give 0 to 12, and with
// three routes 39 cases. The fixed count of 3 keeps the total at 117 loads, where the library
// would otherwise repeat quick refusals many times to fill its minimum time.
BENCHMARK(BM_HostilePicture)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kFixtures)) - 1, 1), {kFile, kMemory, kThumbnail}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
