// The main wizard's full preview against the bare player, and its page
// changes.
//
// BM_WizardPreview plays the standard show (the 20 photos and music.mp3 of
// ../shared/bench/make_corpus.sh, folder in VR_BENCH_CORPUS, else
// ../shared/bench/corpus beside the source tree; 5 s each with 1-s
// dissolves, every second one moving) for 60 s in the wizard's full preview:
// the playback bar attached and updated on idle, the wizard's own message
// loop, offscreen windows, the null sound device, 25 frames a second. In the
// same run the bare player plays the same 60 s as
// bench/playback/preview_play_bench.cpp does, in a plain window of the
// display's size with nothing but a message loop. Both are watched the same
// way: a thread samples the presented frame every millisecond and reads the
// user-interface thread's processor time from the first frame presented to
// the last. Counters: frames dropped (40-ms slots never presented) of each,
// the user-interface thread's time per presented frame of each and their
// ratio (wizard / bare).
//
// BM_PageChange opens bin/Sample.VXP as the program does from its command
// line (the wizard lands on Import Images) and times Next and Previous in
// turn, from the click to the last paint of the new page; page_change_ms is
// the mean, page_change_max_ms the slowest.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/standard_show.h"
#include "bench/wizard/bench_app.h"
#include "imaging/tpl/cycle_clock.h"
#include "media/audio_track.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "playback/preview_player.h"
#include "playback/preview_source.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/project.h"
#include "wizard/main_wizard_dlg.h"

namespace {

constexpr int kPhotos = 20;
constexpr double kPlaySeconds = 60.0;
constexpr int kFrames = 1500;  // 60 s at 25 frames a second
constexpr double kPeriodSeconds = 0.04;
constexpr uint64_t kTwentyFiveFpsHz = 1733333334;
constexpr int kCores = 2;
constexpr int kPageChanges = 20;
constexpr auto kSamplePeriod = std::chrono::milliseconds(1);

std::string CorpusFolder() { return standardshow::CorpusFolder(VR_SOURCE_DIR); }
bool HaveCorpus() { return standardshow::HaveCorpus(CorpusFolder()); }
void PinToCores() { standardshow::PinToCores(kCores); }

CSlideshowApp& App() { return BenchApp(); }

void MakeStandardShow(ClProject& show) {
  show.ClProject::Clear();
  show.SetAspectRatio(PREVIEW_ASPECT_16_9);
  const std::string folder = CorpusFolder();
  std::vector<std::string> photos;
  for (int i = 0; i < kPhotos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo%02d.jpg", i + 1);
    photos.push_back(folder + name);
  }
  standardshow::AddScenes(&show, photos);
  show.GetSoundtrack()->AddClip((folder + "/music.mp3").c_str(), 0, nullptr, 0, false);
  show.UpdateTiming(0);
  show.SetPosition(ClTime(), 1);
}

double ThreadSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Watches a player from its own thread: which frames it presented, and the
// user-interface thread's processor time from the first to the last.
class PlayWatcher {
 public:
  PlayWatcher(CPreviewPlayer& player, clockid_t uiClock, std::function<void()> onDone)
      : m_player(player), m_uiClock(uiClock), m_onDone(std::move(onDone)), m_thread([this] { Watch(); }) {}
  ~PlayWatcher() {
    m_stop.store(true);
    m_thread.join();
  }
  PlayWatcher(const PlayWatcher&) = delete;
  PlayWatcher& operator=(const PlayWatcher&) = delete;

  bool Done() const { return m_done.load(); }
  double DroppedPercent() const {
    return 100.0 * (kFrames - static_cast<double>(std::min<size_t>(m_slots.size(), kFrames))) / kFrames;
  }
  double UiMillisecondsPerFrame() const {
    return m_presented > 0 ? 1000.0 * (m_uiEnd - m_uiStart) / static_cast<double>(m_presented) : 0.0;
  }

 private:
  void Watch() {
    int64_t last = -1;
    while (!m_stop.load() && !m_done.load()) {
      std::this_thread::sleep_for(kSamplePeriod);
      if (!m_player.IsPlaying()) continue;
      const int64_t ticks = m_player.GetPresentedTime().GetTicks();
      if (ticks == last) continue;
      last = ticks;
      const double time = static_cast<double>(ticks) / ClTime::kTicksPerSecond;
      if (m_presented == 0) m_uiStart = ThreadSeconds(m_uiClock);
      if (time < kPlaySeconds) {
        m_slots.insert(std::lround(time / kPeriodSeconds));
        ++m_presented;
        continue;
      }
      m_uiEnd = ThreadSeconds(m_uiClock);
      m_done.store(true);
      m_onDone();
    }
  }

  CPreviewPlayer& m_player;
  clockid_t m_uiClock;
  std::function<void()> m_onDone;
  std::set<long> m_slots;
  long m_presented = 0;
  double m_uiStart = 0, m_uiEnd = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

clockid_t UiThreadClock() {
  clockid_t clock{};
  pthread_getcpuclockid(pthread_self(), &clock);
  return clock;
}

// Answers No to any box over the wizard (none is expected).
void RunWizard(const char* projectPath, const std::function<void(CMainWizardDlg&, HWND)>& atStart) {
  CMainWizardDlg dialog;
  bool started = false;
  VrSetModalLoopHook([&](HWND window) {
    if (started) {
      PostMessageA(window, WM_COMMAND, IDNO, 0);
      return;
    }
    started = true;
    atStart(dialog, window);
  });
  dialog.Run(projectPath);
  VrSetModalLoopHook(nullptr);
}

// The bare player's host: timers and still pictures go to the player.
CPreviewPlayer* g_hosted = nullptr;
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_hosted) {
    if (message == WM_TIMER) {
      g_hosted->OnTimer(static_cast<uint32_t>(wParam));
      return 0;
    }
    if (message == WM_PLAYER_FRAME_READY) {
      g_hosted->OnFrameReady();
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void BM_WizardPreview(benchmark::State& state) {
  if (!HaveCorpus()) {
    state.SkipWithError("no corpus: run ../shared/bench/make_corpus.sh (or set VR_BENCH_CORPUS)");
    return;
  }
  PinToCores();
  CSlideshowApp& app = App();
  const clockid_t uiClock = UiThreadClock();
  double wizardDropped = 0, wizardUi = 0, bareDropped = 0, bareUi = 0;
  RECT display{};
  for (auto _ : state) {
    // The wizard, on the Import Images page, in its full preview; the
    // watcher closes the preview and the wizard after the 60 s.
    MakeStandardShow(app);
    std::unique_ptr<PlayWatcher> watcher;
    bool previewed = false;
    RunWizard("", [&](CMainWizardDlg& dialog, HWND window) {
      dialog.SetActivePage(kImportStep, 0);
      watcher = std::make_unique<PlayWatcher>(dialog.GetPlayer(), uiClock, [window] {
        PostMessageA(window, WM_COMMAND, ID_CLOSE_PREVIEW, 0);
        PostMessageA(window, WM_CLOSE, 0, 0);
      });
      previewed = dialog.TogglePreview(1) && dialog.GetPreviewMode() == CMainWizardDlg::kFullPreview;
      // The bare player's display, framed the same way, gets the same
      // picture size in a host of the display window's size.
      if (previewed) GetWindowRect(dialog.GetPlayer().GetDisplayWindow(), &display);
      if (!previewed) PostMessageA(window, WM_CLOSE, 0, 0);
    });
    if (!previewed || !watcher || !watcher->Done()) {
      state.SkipWithError("the wizard did not play its full preview");
      return;
    }
    wizardDropped = watcher->DroppedPercent();
    wizardUi = watcher->UiMillisecondsPerFrame();
    watcher.reset();

    // The bare player, in a plain window of the display's size.
    MakeStandardShow(app);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "VrBenchWizardPeerHost";
    RegisterClassA(&wc);
    const int width = display.right - display.left, height = display.bottom - display.top;
    HWND host = CreateWindowExA(0, "VrBenchWizardPeerHost", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                nullptr, nullptr, nullptr);
    {
      CPreviewPlayer player(&app);
      player.SetHostWindow(host);
      g_hosted = &player;
      player.CreateDisplay(host, RECT{0, 0, width, height});
      player.EnablePresent();
      player.Redraw();
      PlayWatcher watcher(player, uiClock, [] {});
      player.TogglePlay();
      MSG msg;
      while (!watcher.Done() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (player.IsPlaying()) player.TogglePlay();
      bareDropped = watcher.DroppedPercent();
      bareUi = watcher.UiMillisecondsPerFrame();
      g_hosted = nullptr;
    }
    DestroyWindow(host);
  }
  state.counters["wizard_dropped_pct"] = wizardDropped;
  state.counters["bare_dropped_pct"] = bareDropped;
  state.counters["wizard_ui_ms_per_frame"] = wizardUi;
  state.counters["bare_ui_ms_per_frame"] = bareUi;
  state.counters["ui_time_ratio"] = bareUi > 0 ? wizardUi / bareUi : 0;
}
BENCHMARK(BM_WizardPreview)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_PageChange(benchmark::State& state) {
  const std::string sample = std::string(VR_BIN_DIR) + "/Sample.VXP";
  if (!std::filesystem::exists(sample)) {
    state.SkipWithError("no sample project: build the target sample_project_data");
    return;
  }
  App().ClProject::Clear();
  std::vector<double> times;
  bool unchanged = false;
  for (auto _ : state) {
    RunWizard(sample.c_str(), [&](CMainWizardDlg& dialog, HWND window) {
      VrPumpMessages();  // the first page painted
      for (int i = 0; i < kPageChanges; ++i) {
        const UINT button = i % 2 ? kTabPrevious : kTabNext;
        const int before = dialog.GetCurrentPage();
        const auto start = std::chrono::steady_clock::now();
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, static_cast<int>(button))));
        // Every message the change left, its paints among them.
        VrPumpMessages();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (dialog.GetCurrentPage() == before) unchanged = true;
      }
      PostMessageA(window, WM_CLOSE, 0, 0);
    });
  }
  if (unchanged) {
    state.SkipWithError("Next or Previous did not change the page");
    return;
  }
  if (times.empty()) return;
  double sum = 0;
  for (double t : times) sum += t;
  state.counters["page_change_ms"] = sum / static_cast<double>(times.size());
  state.counters["page_change_max_ms"] = *std::max_element(times.begin(), times.end());
}
BENCHMARK(BM_PageChange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  DeleteBenchApp();
  return 0;
}
