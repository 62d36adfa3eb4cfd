// The preview playing the standard show in real time, and its render pool
// flat out beside an FFmpeg filter graph that makes the same frames.
//
// The show: the 20 photos of ../shared/bench/make_corpus.sh (folder in
// VR_BENCH_CORPUS, else ../shared/bench/corpus beside the source tree), 5 s
// each with 1-s dissolves, every second one moving, and music.mp3 as the
// soundtrack. Without the corpus every benchmark skips with a message.
//
// BM_PreviewPlay plays 60 s from 0 after the still at 0 in an offscreen
// 1280 x 720 window on the null sound device, pinned to 2 cores, at 25
// frames a second (13-ms poll). It reports frames dropped (slots k x 40 ms
// never presented), the start latency (TogglePlay to the first picture
// shown), the 99th percentile of |frame time - played sound position| when
// presented, and the draft and incomplete frames presented.
// BM_Present shows a 1280 x 720 frame in a window of that size, as the
// player does for every frame; present_of_limit is its cost against the
// 4 ms a frame may take.
// BM_PoolFlatOut and BM_FilterGraph time the same 1,500 frames; their ratio
// (frames per second) is ours against the peer.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/standard_show.h"
#include "effects/scene_effect_base.h"
#include "imaging/frame.h"
#include "imaging/tpl/cycle_clock.h"
#include "media/audio_track.h"
#include "platform/win/win.h"
#include "playback/frame_render_pool.h"
#include "playback/overlay_wnd.h"
#include "playback/player_view.h"
#include "playback/preview_player.h"
#include "playback/project_sources.h"
#include "show/project.h"
#include "show/scene.h"

#include "bench/playback/filter_graph_peer.h"

namespace {

constexpr int kPhotos = 20;
constexpr double kPlaySeconds = 60.0;
constexpr int kFrames = 1500;  // 60 s at 25 frames a second
constexpr double kPeriodSeconds = 0.04;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kClientEdge = 2;
constexpr uint64_t kTwentyFiveFpsHz = 1733333334;
constexpr int kCores = 2;

using standardshow::Seconds;

std::string CorpusFolder() { return standardshow::CorpusFolder(VR_SOURCE_DIR); }
bool HaveCorpus() { return standardshow::HaveCorpus(CorpusFolder()); }
void PinToCores() { standardshow::PinToCores(kCores); }

// The standard show, made once and released at the end of main.
ClProject* g_show = nullptr;
ClProject& Show() {
  static ClProject* project = g_show = [] {
    RegisterEffectClasses();
    auto* show = new ClProject;
    // As the program does at start: pictures load in the background.
    show->GetResourceManager()->SetBackgroundLoading(true);
    show->SetAspectRatio(PREVIEW_ASPECT_16_9);
    const std::string folder = CorpusFolder();
    std::vector<std::string> photos;
    for (int i = 0; i < kPhotos; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/photo%02d.jpg", i + 1);
      photos.push_back(folder + name);
    }
    standardshow::AddScenes(show, photos);
    show->GetSoundtrack()->AddClip((folder + "/music.mp3").c_str(), 0, nullptr, 0, false);
    show->UpdateTiming(0);
    return show;
  }();
  return *project;
}

CPreviewPlayer*& Hosted() {
  static CPreviewPlayer* player = nullptr;
  return player;
}
int g_framesReady = 0;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CPreviewPlayer* player = Hosted()) {
    if (message == WM_TIMER) {
      player->OnTimer(static_cast<uint32_t>(wParam));
      return 0;
    }
    if (message == WM_PLAYER_FRAME_READY) {
      ++g_framesReady;
      player->OnFrameReady();
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void PumpOnce() {
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// What a presented frame was.
struct Presented {
  double time;
  double wall;
  double offset;
  int draft;
  int incomplete;
};

class MeasuringView : public CPlayerView {
 public:
  void OnLength(ClTime) override {}
  void OnPosition(ClTime) override {
    CPreviewPlayer* player = GetPlayer();
    if (!m_recording || !player || !player->IsPlaying()) return;
    const double time = static_cast<double>(player->GetPresentedTime().GetTicks()) / ClTime::kTicksPerSecond;
    const double played = Show().GetSoundtrack()->GetClock();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    m_frames.push_back({time, wall, time - played, player->GetPresentedDraft(), player->GetPresentedIncomplete()});
  }
  bool m_recording = false;
  std::chrono::steady_clock::time_point m_start;
  std::vector<Presented> m_frames;
};

constexpr double kPresentLimitMs = 4.0;

void BM_Present(benchmark::State& state) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "VrBenchPresentHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "VrBenchPresentHost", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                              nullptr, nullptr, nullptr);
  COverlayWnd window;
  const RECT rect{0, 0, kWidth, kHeight};
  if (!window.Create(host, COverlayWnd::GetWindowClass(), nullptr, WS_CHILD | WS_VISIBLE, &rect, 0) ||
      window.Setup(kWidth, kHeight, TPL_FORMAT_BGRA, OVERLAY_NO_HOOK) != 1) {
    state.SkipWithError("no preview window");
    DestroyWindow(host);
    return;
  }
  ClBitmap frame(kWidth, kHeight, TPL_FORMAT_BGRA);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = frame.pixels + static_cast<ptrdiff_t>(y) * frame.stride;
    for (int x = 0; x < kWidth; ++x) {
      row[4 * x] = static_cast<uint8_t>(x);
      row[4 * x + 1] = static_cast<uint8_t>(y);
      row[4 * x + 2] = static_cast<uint8_t>(x + y);
      row[4 * x + 3] = 255;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(window.Present(&frame));
  const double totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations() > 0)
    state.counters["present_of_limit"] = totalMs / static_cast<double>(state.iterations()) / kPresentLimitMs;
  frame.Free();
  window.Destroy();
  DestroyWindow(host);
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewPlay(benchmark::State& state) {
  if (!HaveCorpus()) {
    state.SkipWithError("no corpus: run ../shared/bench/make_corpus.sh (or set VR_BENCH_CORPUS)");
    return;
  }
  PinToCores();
  ClProject& show = Show();
  show.SetPosition(ClTime(), 1);
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "VrBenchPlayerHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "VrBenchPlayerHost", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 2 * kClientEdge,
                              kHeight + 2 * kClientEdge, nullptr, nullptr, nullptr, nullptr);
  MeasuringView view;
  double latency = 0;
  for (auto _ : state) {
    CPreviewPlayer player(&show);
    player.SetHostWindow(host);
    Hosted() = &player;
    player.CreateDisplay(host, RECT{0, 0, kWidth + 2 * kClientEdge, kHeight + 2 * kClientEdge});
    player.EnablePresent();
    view.SetPlayer(&player);
    // The still at 0 first.
    g_framesReady = 0;
    player.Redraw();
    while (g_framesReady == 0) PumpOnce();
    view.m_frames.clear();
    view.m_recording = true;
    view.m_start = std::chrono::steady_clock::now();
    player.TogglePlay();
    while (player.IsPlaying() && (view.m_frames.empty() || view.m_frames.back().time < kPlaySeconds)) PumpOnce();
    view.m_recording = false;
    if (player.IsPlaying()) player.TogglePlay();
    if (!view.m_frames.empty()) latency = view.m_frames.front().wall;
    view.SetPlayer(nullptr);
    Hosted() = nullptr;
  }
  std::set<long> slots;
  std::vector<double> offsets;
  int drafts = 0, incomplete = 0;
  for (const Presented& frame : view.m_frames) {
    if (frame.time >= kPlaySeconds) continue;
    slots.insert(std::lround(frame.time / kPeriodSeconds));
    offsets.push_back(std::fabs(frame.offset));
    drafts += frame.draft;
    incomplete += frame.incomplete;
  }
  std::sort(offsets.begin(), offsets.end());
  const double p99 = offsets.empty() ? 0 : offsets[static_cast<size_t>(0.99 * (offsets.size() - 1))];
  state.counters["dropped_pct"] = 100.0 * (kFrames - static_cast<double>(slots.size())) / kFrames;
  state.counters["start_latency_ms"] = 1000.0 * latency;
  state.counters["av_offset_p99_ms"] = 1000.0 * p99;
  state.counters["draft_frames"] = drafts;
  state.counters["incomplete_frames"] = incomplete;
  DestroyWindow(host);
}
BENCHMARK(BM_PreviewPlay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Keeps the pool in its pre-roll, so it renders every period: the same
// frames the preview shows when it keeps pace.
void BM_PoolFlatOut(benchmark::State& state) {
  if (!HaveCorpus()) {
    state.SkipWithError("no corpus: run ../shared/bench/make_corpus.sh (or set VR_BENCH_CORPUS)");
    return;
  }
  PinToCores();
  ClProject& show = Show();
  CProjectSource source(&show);
  const TPLImage format{TPL_FORMAT_BGRA, kWidth, kHeight, kWidth * 4, 32, nullptr};
  // The pictures are loaded before timing, as the peer decodes its own once.
  {
    ClBitmap picture(kWidth, kHeight, TPL_FORMAT_BGRA);
    ClFrame frame(picture, ClTime(), FRAME_FULL, 1.0f);
    for (int i = 0; i < kPhotos; ++i) {
      frame.SetTime(show.GetSceneStart(i) + Seconds(standardshow::kOverlapSeconds + standardshow::kOverlapSeconds));
      ClSceneRenderRequest request;
      request.frame = &frame;
      show.RenderFrame(&request);
    }
    picture.Free();
  }
  for (auto _ : state) {
    CFrameRenderPool pool(format, kCores, CFrameRenderPool::kEngineBuffers, ClTime(), show.GetDuration(), 25.0, &source,
                          nullptr, nullptr);
    for (int i = 0; i < kFrames; ++i) {
      int index = 0;
      ClFrame* frame = nullptr;
      pool.GetNextFrame(index, frame);
      pool.WaitReady(index);
      benchmark::DoNotOptimize(frame->GetImage().pixels[0]);
      pool.ReleaseFrame(index);
    }
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoolFlatOut)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FilterGraph(benchmark::State& state) {
  if (!HaveCorpus()) {
    state.SkipWithError("no corpus: run ../shared/bench/make_corpus.sh (or set VR_BENCH_CORPUS)");
    return;
  }
  PinToCores();
  FilterGraphPeer peer(CorpusFolder(), kPhotos, standardshow::kSceneSeconds, standardshow::kOverlapSeconds, kWidth,
                       kHeight, kCores);
  if (!peer.IsReady()) {
    state.SkipWithError("the filter graph could not be built");
    return;
  }
  for (auto _ : state) {
    const int made = peer.Run(kFrames);
    if (made != kFrames) state.SkipWithError("the filter graph made fewer frames");
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilterGraph)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Offscreen windows, the null sound device and 25 frames a second.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("VR_SOUND_DEVICE", "null", 0);
  TPLCycleClock::SetFrequencyForTesting(kTwentyFiveFpsHz);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Its sound and loading threads end with it, before the statics go.
  if (g_show) g_show->Release();
  return 0;
}
