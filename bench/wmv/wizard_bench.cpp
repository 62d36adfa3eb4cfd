// The export wizard's cost over the engine's: five photos of the standard
// show at 1280 x 720 (25 fps, 2 Mbit/s wmv2, 128 kbit/s wmav2), exported
// alternately by the engine run on a plain thread and through the wizard
// driven by messages (Next to the worker's end, the progress timer posted
// every 50 ms), five runs each. Reports the medians, their ratio (goal:
// at most 1.05) and how long after the worker's end the tick that sees it
// comes. Run headless:
//   QT_QPA_PLATFORM=offscreen VR_SOUND_DEVICE=null bench_wmv --benchmark_filter=Wizard
// The photos and music are the corpus of ../shared/bench/make_corpus.sh
// (folder in VR_BENCH_CORPUS); without it, plain pictures stand in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/standard_show.h"
#include "core/path_aliases.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/free_image.h"
#include "media/audio_track.h"
#include "platform/win/common_controls.h"
#include "platform/win/message_loop.h"
#include "platform/win/test_support.h"
#include "platform/win/window.h"
#include "playback/export_source.h"
#include "playback/project_export.h"
#include "plugins/wmv/plg_module.h"
#include "plugins/wmv/wmv_export_wizard.h"
#include "plugins/wmv/wmv_presets.h"
#include "resources/Vidmarrow/resource_ids.h"
#include "show/project.h"

namespace {

constexpr int kPhotos = 5;
constexpr int kRuns = 5;
constexpr auto kTickPeriod = std::chrono::milliseconds(50);
const char16_t kProfile[] =
    u"profile Standard show\n"
    u"video codec=wmv2 width=1280 height=720 fps=25 bitrate=2000000 buffer=5000 keyframe=5000\n"
    u"audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n";

using Clock = std::chrono::steady_clock;

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

class QuietHost : public PLGHost {
 public:
  HWND GetWindow() override { return nullptr; }
  int MessageBox(unsigned, const char* text) override {
    std::fprintf(stderr, "box: %s\n", text ? text : "");
    return 1;
  }
};

std::vector<std::string> Photos() {
  namespace fs = std::filesystem;
  std::vector<std::string> photos;
  const char* given = std::getenv("VR_BENCH_CORPUS");
  if (given && fs::is_directory(given)) {
    for (const auto& entry : fs::directory_iterator(given))
      if (entry.path().extension() == ".jpg") photos.push_back(entry.path().string());
    std::sort(photos.begin(), photos.end());
  }
  if (photos.size() >= kPhotos) {
    photos.resize(kPhotos);
    return photos;
  }
  std::fprintf(stderr, "VR_BENCH_CORPUS holds no standard show; plain pictures stand in\n");
  photos.clear();
  const fs::path folder = fs::temp_directory_path() / "vr_bench_wizard_show";
  fs::create_directories(folder);
  for (int n = 0; n < kPhotos; ++n) {
    const std::string path = (folder / ("photo" + std::to_string(n) + ".jpg")).string();
    if (!fs::exists(path)) {
      ClBitmap picture(1600, 1200, TPL_FORMAT_BGRA);
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
          uint8_t* p = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride + x * 4;
          p[0] = static_cast<uint8_t>(x * 7 + n * 40), p[1] = static_cast<uint8_t>(y * 3), p[2] = 128, p[3] = 255;
        }
      picture.SaveFile(path.c_str(), FIF_JPEG, 90);
      picture.Free();
    }
    photos.push_back(path);
  }
  return photos;
}

ClProject& Show() {
  static ClProject* project = [] {
    // The settings page lists the presets of the installation folder.
    DefinePathAliases();
    RegisterEffectClasses();
    auto* show = new ClProject;
    show->SetAspectRatio(1);
    standardshow::AddScenes(show, Photos());
    if (const char* corpus = std::getenv("VR_BENCH_CORPUS")) {
      const std::string music = std::string(corpus) + "/music.mp3";
      if (std::filesystem::exists(music)) show->GetSoundtrack()->AddClip(music.c_str(), 0, nullptr, 0, false);
    }
    show->UpdateTiming(0);
    return show;
  }();
  return *project;
}

struct Run {
  double seconds = 0;
  double doneTickLatency = 0;
};

// One export of the engine on a plain thread.
Run PlainExport(WmvExportJob& job) {
  const Clock::time_point start = Clock::now();
  std::thread worker([&job] { job.exporter->RunExport(job.source, job, job.presets[0], *job.status); });
  worker.join();
  return {SecondsBetween(start, Clock::now()), 0};
}

// Pumps this thread's messages for a while, noting when the worker ended
// and when the last tick was taken.
void PumpFor(std::chrono::milliseconds time, const char* target, Clock::time_point& ended,
             Clock::time_point& lastTick) {
  const Clock::time_point end = Clock::now() + time;
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_TIMER) lastTick = Clock::now();
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // The worker's last step: its file takes the target's name.
    if (ended == Clock::time_point{} && access(target, F_OK) == 0) ended = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (Clock::now() < end);
}

HWND ProgressPage(HWND wizard) {
  HWND page = nullptr;
  EnumChildWindows(
      wizard,
      [](HWND child, LPARAM found) -> BOOL {
        if (!GetDlgItem(child, IDC_WMV_PROGRESS)) return TRUE;
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&page));
  return page;
}

// One export through the wizard, driven as a user would with ticks posted
// every 50 ms: from Next on the file page to the worker's end.
Run WizardExport(WmvExportJob& job) {
  Run run;
  VrSetModalLoopHook([&](HWND wizard) {
    VrSetModalLoopHook(nullptr);
    SendMessageA(wizard, WM_COMMAND, kTabNext, 0);
    Clock::time_point ended{}, lastTick{};
    const Clock::time_point start = Clock::now();
    SendMessageA(wizard, WM_COMMAND, kTabNext, 0);
    HWND page = ProgressPage(wizard);
    HWND next = GetDlgItem(wizard, kTabNext);
    while (!IsWindowEnabled(next)) {
      PostMessageA(page, WM_TIMER, TIMER_EXPORT_PROGRESS, 0);
      PumpFor(kTickPeriod, job.outputPath, ended, lastTick);
    }
    // The tick that saw the end began after it (the tone it sounds is not counted).
    run.seconds = SecondsBetween(start, ended);
    run.doneTickLatency = SecondsBetween(ended, lastTick);
    PostMessageA(wizard, WM_COMMAND, kTabOk, 0);
  });
  CWmvExportWizard wizard(job);
  wizard.Run();
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_WizardExportAgainstPlainThread(benchmark::State& state) {
  ClProject& show = Show();
  QuietHost host;
  CPlgModuleBase module;
  module.SetHost(&host);
  const std::string path = "/tmp/wizard_bench_" + std::to_string(getpid()) + ".wmv";
  std::vector<double> plain, wizard, latency;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      for (bool throughWizard : {false, true}) {
        ClProjectExport adapter(show);
        CExportSource source(adapter, nullptr);
        CWmvExporter exporter;
        WmvExportStatus status;
        WmvExportJob job;
        std::snprintf(job.outputPath, sizeof job.outputPath, "%s", path.c_str());
        job.exporter = &exporter;
        job.source = &source;
        job.status = &status;
        job.presets[0] = new WmvPreset;
        std::memcpy(job.presets[0]->GetProfileData(), kProfile, sizeof kProfile);
        job.selectedPreset = 0;
        std::remove(path.c_str());
        const Run result = throughWizard ? WizardExport(job) : PlainExport(job);
        (throughWizard ? wizard : plain).push_back(result.seconds);
        if (throughWizard) latency.push_back(result.doneTickLatency);
        WmvFreePresets(job.presets);
      }
    }
    state.SetIterationTime(Median(wizard));
  }
  std::remove(path.c_str());
  module.Release();
  state.counters["plain_s"] = Median(plain);
  state.counters["wizard_s"] = Median(wizard);
  state.counters["ratio"] = Median(plain) > 0 ? Median(wizard) / Median(plain) : 0;
  state.counters["done_tick_ms"] = Median(latency) * 1000;
  state.counters["done_tick_max_ms"] = latency.empty() ? 0 : *std::max_element(latency.begin(), latency.end()) * 1000;
}
BENCHMARK(BM_WizardExportAgainstPlainThread)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
