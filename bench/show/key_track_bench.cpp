// Evaluation of a camera-like spline track: frame after frame, the same time
// again, random times, and two threads sharing one track.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "show/key_track.h"

namespace {

ClKeyTrack2* MakeTrack(int keys) {
  auto* track = new ClKeyTrack2;
  track->SetType(ClKeyTrack::kTypeSpline);
  for (int k = 0; k < keys; ++k) track->InsertKey(ClKey2(k / double(keys - 1), ClVector2(k % 3, (k * 7) % 5)));
  return track;
}

void BM_SequentialFrames(benchmark::State& state) {
  ClKeyTrack2* track = MakeTrack(static_cast<int>(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(track->GetValue((frame % 750) / 750.0));
    ++frame;
  }
  track->Release();
}
BENCHMARK(BM_SequentialFrames)->Arg(4)->Arg(64);

// Two fields of one frame rendered at once: both threads walk the same track,
// one field apart.
void BM_SharedTrackTwoThreads(benchmark::State& state) {
  static ClKeyTrack2* const shared = MakeTrack(16);
  int frame = 0;
  const double field = state.thread_index() * 0.5 / 750.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(shared->GetValue((frame % 750) / 750.0 + field));
    ++frame;
  }
}
BENCHMARK(BM_SharedTrackTwoThreads)->Threads(2);

void BM_RepeatedTime(benchmark::State& state) {
  ClKeyTrack2* track = MakeTrack(16);
  for (auto _ : state) benchmark::DoNotOptimize(track->GetValue(0.37));
  track->Release();
}
BENCHMARK(BM_RepeatedTime);

void BM_RandomTimes(benchmark::State& state) {
  ClKeyTrack2* track = MakeTrack(static_cast<int>(state.range(0)));
  std::mt19937 random(1);
  std::uniform_real_distribution<double> time(0, 1);
  std::vector<double> times(4096);
  for (double& t : times) t = time(random);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(track->GetValue(times[i++ & 4095]));
  track->Release();
}
BENCHMARK(BM_RandomTimes)->Arg(4)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
