// A 60-s voice-over through the Recording dialog, from a fake microphone
// that feeds a voice-like sound in real time (the null sound mode), on a
// 70-s scene: the recording stops by itself at 60 s and ends with OK
// without a question. Each tick of the dialog's 10-ms timer is timed
// around its handler (level, meter, elapsed time, span bar). Counters:
// tick_cpu_p99_ms and tick_cpu_max_ms, the thread's processor time in a
// tick, against the 1-ms budget (work_max_ratio = max / 1 ms; the ticks
// above it in ticks_over_budget), tick_work_p99_ms and tick_work_max_ms the
// same in wall time (preemption on a busy machine included; worst_tick and
// worst_cpu_tick the indexes of the slowest), tick_gap_max_ms between two ticks against
// 50 ms (gap_max_ratio), ui_cpu_per_tick_ms (the user-interface thread's
// processor time from the first tick to the last, paints included, per
// tick), length_error_ms between the reported length and the file's
// samples / 22,050 against 50 ms (length_error_ratio), stop_ms (the last
// tick: stopping and joining the recorder, closing the file), ticks.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/wizard/bench_app.h"
#include "media/capture_settings.h"
#include "media/riff_wave_file.h"
#include "media/voice_recorder.h"
#include "platform/sound_capture.h"
#include "shell/app/slideshow_app.h"
#include "tests/wizard/support/voice_wave.h"
#include "wizard/dialogs/record_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSceneSeconds = 70.0;
constexpr double kVoiceSeconds = 65.0;
constexpr double kTickBudgetMs = 1.0;
constexpr double kTickGapLimitMs = 50.0;
constexpr double kLengthLimitMs = 50.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The dialog with its timer's ticks timed.
class TimedRecordDlg : public CRecordDlg {
 public:
  using CRecordDlg::CRecordDlg;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TIMER || wParam != kRecordTimer || !IsRecording())
      return CRecordDlg::WindowProc(message, wParam, lParam);
    const Clock::time_point arrived = Clock::now();
    const double cpu = ThreadCpuMs();
    const LRESULT result = CRecordDlg::WindowProc(message, wParam, lParam);
    const double work = Ms(Clock::now() - arrived);
    if (IsRecording()) {
      if (arrivals.empty()) firstCpuMs = cpu;
      lastCpuMs = cpu;
      arrivals.push_back(arrived);
      workMs.push_back(work);
      cpuMs.push_back(ThreadCpuMs() - cpu);
    } else {
      stopMs = work;
    }
    return result;
  }

  std::vector<Clock::time_point> arrivals;
  std::vector<double> workMs;
  std::vector<double> cpuMs;
  double firstCpuMs = 0, lastCpuMs = 0, stopMs = 0;
};

void BM_RecordSixtySeconds(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vr-record-bench";
  std::filesystem::create_directories(folder);
  setenv("VR_REGISTRY_USER", (folder / "user.reg").c_str(), 1);
  const std::string voice = (folder / "voice.wav").string();
  const std::string output = (folder / "recorded.wav").string();
  if (!testvoice::WriteWave(voice, kVoiceSeconds)) {
    state.SkipWithError("cannot write the voice");
    return;
  }
  VrAddFakeCaptureSource({VR_FAKE_WAVE_FILE, "Headset", 0, 0, voice.c_str()});
  SaveCaptureDevice(ClVoiceRecorder().GetDeviceGuid(1));

  CSlideshowApp* app = &BenchApp();
  app->ClProject::Clear();
  const std::string photo = std::string(VR_TEST_DATA_DIR) + "/photo_board_160x106.jpg";
  app->InsertScene(photo.c_str(), ClTime(kSceneSeconds), 0, nullptr);
  app->SelectScene(0, 0);

  for (auto _ : state) {
    double seconds = 0;
    TimedRecordDlg dialog(output.c_str(), &seconds);
    if (dialog.DoModal() != IDOK) {
      state.SkipWithError("the recording did not end with OK");
      break;
    }
    ClRiffWaveFile file;
    if (file.Open(output.c_str(), nullptr, WAVE_FILE_READ) != S_OK || dialog.workMs.size() < 2) {
      state.SkipWithError("no recording");
      break;
    }
    const double fileSeconds = static_cast<double>(file.GetDataSize() / 2) / testvoice::kRate;
    file.Close();

    std::vector<double> work = dialog.workMs;
    std::vector<double> cpu = dialog.cpuMs;
    const auto worst = std::max_element(work.begin(), work.end());
    state.counters["worst_tick"] = static_cast<double>(worst - work.begin());
    const auto worstCpu = std::max_element(cpu.begin(), cpu.end());
    state.counters["worst_cpu_tick"] = static_cast<double>(worstCpu - cpu.begin());
    state.counters["ticks_over_budget"] =
        static_cast<double>(std::count_if(cpu.begin(), cpu.end(), [](double ms) { return ms > kTickBudgetMs; }));
    std::sort(work.begin(), work.end());
    std::sort(cpu.begin(), cpu.end());
    double gapMax = 0;
    for (size_t i = 1; i < dialog.arrivals.size(); ++i)
      gapMax = std::max(gapMax, Ms(dialog.arrivals[i] - dialog.arrivals[i - 1]));
    const double lengthError = std::fabs(seconds - fileSeconds) * 1e3;
    const double ticks = static_cast<double>(work.size());
    state.counters["ticks"] = ticks;
    const size_t p99 = static_cast<size_t>(0.99 * (ticks - 1));
    state.counters["tick_work_p99_ms"] = work[p99];
    state.counters["tick_work_max_ms"] = work.back();
    state.counters["tick_cpu_p99_ms"] = cpu[p99];
    state.counters["tick_cpu_max_ms"] = cpu.back();
    state.counters["work_max_ratio"] = cpu.back() / kTickBudgetMs;
    state.counters["tick_gap_max_ms"] = gapMax;
    state.counters["gap_max_ratio"] = gapMax / kTickGapLimitMs;
    state.counters["ui_cpu_per_tick_ms"] = (dialog.lastCpuMs - dialog.firstCpuMs) / (ticks - 1);
    state.counters["reported_s"] = seconds;
    state.counters["file_s"] = fileSeconds;
    state.counters["length_error_ms"] = lengthError;
    state.counters["length_error_ratio"] = lengthError / kLengthLimitMs;
    state.counters["stop_ms"] = dialog.stopMs;
  }
  app->ClProject::Clear();
  VrRemoveFakeCaptureSources();
  unsetenv("VR_REGISTRY_USER");
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordSixtySeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
