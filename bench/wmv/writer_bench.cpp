// The Windows Media export engine writing a show whose frames cost nothing
// to render (copies of one prepared picture), against FFmpeg encoding the
// same picture, already in the encoder's pixel format, with the same
// settings in the same run: the floor of an export. 1280 x 720, 25 fps, 2 Mbit/s wmv2 and
// 128 kbit/s wmav2, 5 seconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/wmv/encode_only.h"
#include "plugins/wmv/wmv_exporter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 25;
constexpr int kSeconds = 5;
constexpr int kRate = 44100;
constexpr int64_t kBitRate = 2000000;
constexpr int64_t kAudioBitRate = 128000;
constexpr int64_t kTicksPerSecond = 27000000;
constexpr int kKeyFrameSeconds = 5;
constexpr int kBufferSeconds = 5;

const char16_t kProfile[] =
    u"profile Bench\n"
    u"video codec=wmv2 width=1280 height=720 fps=25 bitrate=2000000 buffer=5000 keyframe=5000\n"
    u"audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n";

class PreparedSource : public PLGExportSource {
 public:
  explicit PreparedSource(const std::vector<uint8_t>& picture) : m_picture(picture) {}
  int GetAudio(PLGAudioRequest* request) override {
    auto* out = static_cast<int16_t*>(request->data);
    for (uint32_t i = 0; i < request->frameCount; ++i) {
      const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(request->position + i) / kRate));
      out[2 * i] = out[2 * i + 1] = v;
    }
    return 1;
  }
  int GetVideoFrame(PLGVideoRequest* request) override {
    const int shift = static_cast<int>(request->time * 8 / kTicksPerSecond) * 4;  // moves 32 px a second
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(request->image.pixels + static_cast<ptrdiff_t>(y) * request->image.stride,
                  &m_picture[(static_cast<size_t>(y) * kWidth + (shift % 64)) * 4], (kWidth - 64) * 4);
    return 1;
  }
  int GetProjectName(PLGString*) override { return 1; }
  int64_t GetDuration() override { return kSeconds * kTicksPerSecond; }
  double GetAspectRatio() override { return 16.0 / 9.0; }
  void SetPasses(int, int) override {}

 private:
  const std::vector<uint8_t>& m_picture;
};

void BM_WmvExport(benchmark::State& state) {
  const std::vector<uint8_t> picture = benchwmv::MakePicture(kWidth, kHeight);
  WmvPreset preset;
  std::memcpy(preset.GetProfileData(), kProfile, sizeof kProfile);
  const std::string path = "/tmp/wmv_bench_" + std::to_string(getpid()) + ".wmv";
  for (auto _ : state) {
    PreparedSource source(picture);
    CWmvExporter exporter;
    WmvExportJob job;
    WmvExportStatus status;
    std::snprintf(job.outputPath, sizeof job.outputPath, "%s", path.c_str());
    if (!exporter.RunExport(&source, job, &preset, status)) state.SkipWithError("export failed");
  }
  std::remove(path.c_str());
  state.counters["fps"] = benchmark::Counter(double(kFps * kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WmvExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: FFmpeg alone encoding the same picture, already as 4:2:0
// planes, and sound.
void BM_FfmpegEncodeOnly(benchmark::State& state) {
  const std::vector<uint8_t> rows = benchwmv::MakePicture(kWidth, kHeight);
  const std::vector<std::vector<uint8_t>> picture = {benchwmv::ToPlanes(rows.data(), kWidth, kHeight)};
  const benchwmv::EncodeSettings settings{kWidth, kHeight,          kFps,          kBitRate, kAudioBitRate,
                                          kRate,  kKeyFrameSeconds, kBufferSeconds};
  for (auto _ : state) benchwmv::EncodeOnly(settings, picture, kFps * kSeconds);
  state.counters["fps"] = benchmark::Counter(double(kFps * kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
