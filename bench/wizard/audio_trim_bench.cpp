// The Audio Trimming dialog on a clip of music-5min.mp3 (the sound
// benchmark's music, bench/media/make_music.sh; VR_BENCH_MUSIC names
// another file).
//
// BM_TrimDialogOpen times the dialog from its construction to its strip
// painted (the first paint forced at the start of its modal loop), against
// FFmpeg's own open of the same file in the same run: the container opened,
// its stream information read, the decoder opened and the first frame
// decoded. Counters, medians of 20 rounds: open_ms, ffmpeg_open_ms,
// open_vs_ffmpeg (their ratio), bare_open_ms (the same template on the
// framework's plain gradient dialog: no strip, no clip) and private_clip_ms
// (the copy of the clip the dialog makes when it is first played: a project
// and the clip opened on the file); first_open_ms is the process's first
// opening, which starts the toolkit.
//
// BM_TrimCursorDrag drags the cursor across the strip in 300 moves, one
// every 10 ms, on the null sound device (the drag scrubs): each move is a
// WM_MOUSEMOVE handled on the user-interface thread (hit test, Scrub, the
// strip drawn again), timed from its send to its return. Counters:
// move_p50_ms, move_p99_ms, move_max_ms.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/wizard/bench_app.h"
#include "media/audio_scene.h"
#include "media/audio_track.h"
#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/project.h"
#include "wizard/dialogs/audio_trim_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOpenRounds = 20;
constexpr int kMoves = 300;
constexpr auto kMovePeriod = std::chrono::milliseconds(10);
constexpr int kCursorBandY = 5;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string MusicPath() {
  if (const char* named = std::getenv("VR_BENCH_MUSIC")) return named;
  const std::string root = VR_SOURCE_DIR;
  for (const std::string& c : {root + "/../shared/bench/corpus/music-5min.mp3", root + "/build/corpus/music-5min.mp3"})
    if (std::filesystem::exists(c)) return c;
  return {};
}

// The show's soundtrack holds the music alone, as the trimming dialog's caller has it.
bool PrepareSoundtrack(benchmark::State& state) {
  const std::string music = MusicPath();
  if (music.empty()) {
    state.SkipWithError("no music-5min.mp3: run bench/media/make_music.sh");
    return false;
  }
  ClAudioTrack* track = BenchApp().GetSoundtrack();
  if (track->GetClipCount() != 1) {
    track->RemoveAll();
    track->AddClip(music.c_str(), 0, nullptr, 0.0, false);
  }
  return true;
}

// FFmpeg alone: open, stream information, decoder, first decoded frame.
bool FfmpegOpen(const std::string& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
  bool decoded = false;
  const AVCodec* codec = nullptr;
  AVCodecContext* context = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int stream = avformat_find_stream_info(format, nullptr) >= 0
                         ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                         : -1;
  if (stream >= 0 && (context = avcodec_alloc_context3(codec)) &&
      avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0 &&
      avcodec_open2(context, codec, nullptr) >= 0) {
    while (!decoded && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
        decoded = avcodec_receive_frame(context, frame) >= 0;
      av_packet_unref(packet);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return decoded;
}

// The middle of the timings: a loaded machine's spikes do not move it.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Opens the dialog on `make` and returns the milliseconds to its strip painted.
template <typename Make>
double TimeToPaintedStrip(Make make) {
  Clock::time_point painted{};
  const Clock::time_point start = Clock::now();
  auto dialog = make();
  VrSetModalLoopHook([&painted](HWND window) {
    VrSetModalLoopHook(nullptr);
    ::UpdateWindow(::GetDlgItem(window, IDC_TRIM_STRIP));
    painted = Clock::now();
    ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  });
  dialog->DoModal();
  return Milliseconds(painted - start);
}

void BM_TrimDialogOpen(benchmark::State& state) {
  if (!PrepareSoundtrack(state)) return;
  const std::string music = MusicPath();
  ClAudioTrack* track = BenchApp().GetSoundtrack();
  std::vector<double> open, ffmpeg, clip, bare;
  double first = 0;
  AudioTrimRecord record{};
  for (auto _ : state) {
    // The process's first window pays the toolkit's start: counted apart.
    first = TimeToPaintedStrip([&record] { return std::make_unique<CAudioTrimDlg>(&record, 0); });
    for (int round = 0; round < kOpenRounds; ++round) {
      const Clock::time_point ffmpegStart = Clock::now();
      if (!FfmpegOpen(music)) {
        state.SkipWithError("FFmpeg could not open the music");
        return;
      }
      ffmpeg.push_back(Milliseconds(Clock::now() - ffmpegStart));
      // The copy of the clip the dialog makes when it first plays, alone.
      const Clock::time_point clipStart = Clock::now();
      ClProject* copy = new ClProject;
      copy->EnableNotify(0);
      copy->GetSoundtrack()->AddClip(music.c_str(), 0, nullptr, track->GetClip(0)->GetPeakLevel(), false);
      copy->Release();
      clip.push_back(Milliseconds(Clock::now() - clipStart));
      open.push_back(TimeToPaintedStrip([&record] { return std::make_unique<CAudioTrimDlg>(&record, 0); }));
      bare.push_back(TimeToPaintedStrip([] { return std::make_unique<CGradientDialog>(IDD_AUDIO_TRIM); }));
    }
  }
  state.counters["open_ms"] = Median(open);
  state.counters["ffmpeg_open_ms"] = Median(ffmpeg);
  state.counters["open_vs_ffmpeg"] = Median(open) / Median(ffmpeg);
  state.counters["bare_open_ms"] = Median(bare);
  state.counters["private_clip_ms"] = Median(clip);
  state.counters["first_open_ms"] = first;
}
BENCHMARK(BM_TrimDialogOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrimCursorDrag(benchmark::State& state) {
  if (!PrepareSoundtrack(state)) return;
  std::vector<double> moves;
  for (auto _ : state) {
    AudioTrimRecord record{};
    CAudioTrimDlg dialog(&record, 0);
    VrSetModalLoopHook([&moves](HWND window) {
      VrSetModalLoopHook(nullptr);
      HWND strip = ::GetDlgItem(window, IDC_TRIM_STRIP);
      RECT client{};
      ::GetClientRect(strip, &client);
      // Back and forth across the middle of the strip, clear of the in and out points.
      const int left = client.right / 10, span = client.right * 8 / 10;
      ::SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left, kCursorBandY));
      Clock::time_point next = Clock::now();
      for (int i = 0; i < kMoves; ++i) {
        next += kMovePeriod;
        while (Clock::now() < next) {
          VrPumpMessages();
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const int phase = i % 100;
        const int x = left + span * (phase < 50 ? phase : 100 - phase) / 50;
        const Clock::time_point sent = Clock::now();
        ::SendMessageA(strip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, kCursorBandY));
        moves.push_back(Milliseconds(Clock::now() - sent));
      }
      ::SendMessageA(strip, WM_LBUTTONUP, 0, MAKELPARAM(left, kCursorBandY));
      ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    });
    dialog.DoModal();
  }
  std::sort(moves.begin(), moves.end());
  auto at = [&moves](double q) { return moves[std::min(moves.size() - 1, static_cast<size_t>(q * moves.size()))]; };
  state.counters["move_p50_ms"] = at(0.50);
  state.counters["move_p99_ms"] = at(0.99);
  state.counters["move_max_ms"] = moves.back();
}
BENCHMARK(BM_TrimCursorDrag)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
