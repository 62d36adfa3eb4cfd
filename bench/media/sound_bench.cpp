// Sound: decoding a 5-minute MP3 through the resource's windowed reads
// against the decoding library's own straight decode to 16-bit PCM (timed in
// the same run), and mixing a 10-clip soundtrack for its whole length.
//
// The music is music-5min.mp3 of the shared benchmark corpus
// (bench/media/make_music.sh makes it without the photos); VR_BENCH_MUSIC
// names another file. Without one, a stand-in of the same length and bit
// rate is encoded first and the label says so.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/sample_block.h"
#include "media/audio_project.h"
#include "media/audio_scene.h"
#include "media/audio_track.h"
#include "media/res_audio.h"
#include "media/resource_manager.h"
#include "platform/sound_decoder.h"

namespace {

constexpr int kPlaybackBlockFrames = 51200;  // a 204,800-byte block of 16-bit stereo
constexpr int kClips = 10;
constexpr double kClipSeconds = 60;
constexpr double kClipSpacing = 20;
constexpr double kMusicSeconds = 300;
constexpr int kStandInRate = 44100;
constexpr int kStandInBitRate = 192000;

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp");
}

struct Music {
  std::string path;
  bool standIn = false;
};

const Music& GetMusic() {
  static const Music music = [] {
    Music m;
    const std::string root = std::string(VR_TEST_DATA_DIR) + "/../..";
    std::vector<std::string> candidates;
    if (const char* named = std::getenv("VR_BENCH_MUSIC")) candidates.push_back(named);
    candidates.push_back(root + "/../shared/bench/corpus/music-5min.mp3");
    candidates.push_back(root + "/build/corpus/music-5min.mp3");
    for (const std::string& c : candidates) {
      if (std::filesystem::exists(c)) {
        m.path = c;
        return m;
      }
    }
    m.standIn = true;
    m.path = TempFolder() + "/sound_bench_music.mp3";
    if (!std::filesystem::exists(m.path)) {
      const int frames = static_cast<int>(kMusicSeconds * kStandInRate);
      std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
      for (int f = 0; f < frames; ++f) {
        double t = static_cast<double>(f) / kStandInRate;
        double chord = std::sin(2 * M_PI * 220 * t) + 0.6 * std::sin(2 * M_PI * 277.2 * t) +
                       0.5 * std::sin(2 * M_PI * 329.6 * t) * std::sin(2 * M_PI * 0.25 * t);
        double pluck = std::sin(2 * M_PI * 880 * t) * std::exp(-6 * std::fmod(t, 0.625));
        s[2 * f] = static_cast<int16_t>(6000 * chord + 5000 * pluck);
        s[2 * f + 1] = static_cast<int16_t>(6000 * chord - 3000 * pluck);
      }
      VrWriteSoundFile(m.path.c_str(), s.data(), frames, 2, kStandInRate, kStandInBitRate);
    }
    return m;
  }();
  return music;
}

void DiscardBytes(const uint8_t*, size_t, void*) {}

double StraightDecodeSeconds(const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(VrDecodeFileStraight(path.c_str(), DiscardBytes, nullptr));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The library's own decode to 16-bit PCM, for reference.
void BM_LibraryStraightDecode(benchmark::State& state) {
  const Music& music = GetMusic();
  for (auto _ : state) {
    benchmark::DoNotOptimize(VrDecodeFileStraight(music.path.c_str(), DiscardBytes, nullptr));
  }
  state.SetLabel(music.standIn ? "stand-in music" : "music-5min.mp3");
}
BENCHMARK(BM_LibraryStraightDecode)->Unit(benchmark::kMillisecond);

// The whole file read through the resource in playback-sized blocks, each
// iteration timed against one straight decode of the library: vs_library is
// our time over its time.
void BM_ResourceReadAtWholeFile(benchmark::State& state) {
  const Music& music = GetMusic();
  ClResourceManager manager;
  ClResAudio* audio = ClResAudio::GetByFile(&manager, music.path.c_str(), false);
  ClSampleFormat format{};
  audio->GetFormat(&format);
  ClSampleBlock block(kPlaybackBlockFrames, format, 0);
  const int64_t frames = audio->GetTotalBytes() / format.bytesPerFrame;
  double ours = 0, library = 0;
  for (auto _ : state) {
    library += StraightDecodeSeconds(music.path);
    auto start = std::chrono::steady_clock::now();
    audio->ResetSampleCache();
    for (int64_t position = 0; position < frames; position += kPlaybackBlockFrames) {
      block.SetPosition(position);
      audio->ReadAt(block);
      benchmark::DoNotOptimize(block.GetData());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ours += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["vs_library"] = ours / library;
  state.counters["x_realtime"] = audio->GetDuration() * static_cast<double>(state.iterations()) / ours;
  state.SetLabel(music.standIn ? "stand-in music" : "music-5min.mp3");
  audio->RemoveUser();
}
BENCHMARK(BM_ResourceReadAtWholeFile)->UseManualTime()->Unit(benchmark::kMillisecond);

class BenchProject : public ClAudioProject {
 public:
  void Notify(int, intptr_t) override {}
  ClTime GetDuration() override { return duration; }
  ClTime GetPosition() override { return ClTime(0); }
  void SetPosition(ClTime) override {}
  int GetSceneCount() override { return 0; }
  ClTime GetSceneStart(int) override { return ClTime(0); }
  ClAudioScene* GetSceneVoiceOver(int) override { return nullptr; }
  ClTime duration;
};

// Ten clips of a minute each (ten files, cross-fading over 3 s), mixed
// for the soundtrack's whole length in playback-sized blocks as the export
// mixes them; x_realtime is sound seconds per second of one core.
void BM_MixTenClipSoundtrack(benchmark::State& state) {
  const Music& music = GetMusic();
  std::vector<std::string> files;
  for (int i = 0; i < kClips; ++i) {
    files.push_back(TempFolder() + "/sound_bench_clip" + std::to_string(i) + ".mp3");
    std::filesystem::copy_file(music.path, files.back(), std::filesystem::copy_options::overwrite_existing);
  }
  ClResourceManager manager;
  BenchProject project;
  auto* track = new ClAudioTrack(&manager, &project);
  for (int i = 0; i < kClips; ++i) {
    track->AddClip(files[i].c_str(), i, nullptr, 0.9, false);
    track->SetClipInPt(i, ClTime(i * kClipSpacing));
    track->SetClipOutPt(i, ClTime(i * kClipSpacing + kClipSeconds));
  }
  const ClTime end = track->GetEnd(false);
  project.duration = end;
  const int rate = 44100;
  ClSampleBlock block(kPlaybackBlockFrames, ClSampleFormat::Pcm(2, rate, 16), 0);
  const int64_t frames = end.GetTicks() * rate / ClTime::kTicksPerSecond;
  for (auto _ : state) {
    track->ResetSampleCaches();
    for (int64_t position = 0; position < frames; position += kPlaybackBlockFrames) {
      block.SetPosition(position);
      track->MixBlock(&block, MIX_FROM_IN_POINT | MIX_ENVELOPE);
      benchmark::DoNotOptimize(block.GetData());
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(end.GetTicks()) / ClTime::kTicksPerSecond * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.SetLabel(music.standIn ? "stand-in music" : "music-5min.mp3");
  track->Release();
  for (const std::string& f : files) std::filesystem::remove(f);
}
BENCHMARK(BM_MixTenClipSoundtrack)->Unit(benchmark::kMillisecond);

}  // namespace
