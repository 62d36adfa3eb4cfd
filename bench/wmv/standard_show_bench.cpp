// The standard show exported as a user exports it, against the floor timed
// in the same run: 20 photos of 4000 x 3000 (three portrait, two stored
// sideways with Exif orientations 6 and 8), each shown 5 s with 1-s
// dissolves and a Ken Burns motion on every second one, the music under
// them; 1280 x 720, 25 fps, 2 Mbit/s wmv2 and 128 kbit/s wmav2. The floor
// is FFmpeg alone encoding the show's own frames, drawn before (not timed)
// and already in the encoder's 4:2:0 planes, with the same rate control
// (peak rate = bit rate, 5-s buffer, a key frame every 125 frames). The run
// exports twice: with one encoder ("one_") and with encoders side by side
// on runs between key frames ("many_"); each reports its time, its ratio to
// the floor, the process's CPU seconds and resident peak during it, the
// time to its first frame (the one photo decode it waits for), the
// pictures it decoded (each photo once: a reload shows here), and its
// file's length, frames, bit rate and busiest five seconds against the
// profile's rate (the floor's stream its bit rate and busiest five seconds
// too), and per frame how far the side-by-side file's PSNR
// against the drawn frame falls below the one encoder's:
//   bench_wmv --benchmark_filter=StandardShow
// (under taskset -c 0,1 for two processors). The photos and music are the
// corpus that ../shared/bench/make_corpus.sh writes (folder in
// VR_BENCH_CORPUS); without it, a stand-in of the same shape is made once in
// the temporary folder.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/standard_show.h"
#include "bench/wmv/encode_only.h"
#include "bench/wmv/picture_reader.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/free_image.h"
#include "imaging/tpl/image.h"
#include "media/audio_track.h"
#include "media/res_image.h"
#include "platform/media_probe.h"
#include "platform/media_writer.h"
#include "platform/processors.h"
#include "platform/sound_decoder.h"
#include "playback/export_source.h"
#include "playback/project_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_presets.h"
#include "show/project.h"
#include "show/scene.h"
#include "tests/support/seconds_since.h"

namespace {

constexpr int kPhotos = 20;
constexpr int kPhotoLong = 4000;
constexpr int kPhotoShort = 3000;
constexpr int kJpegQuality = 90;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 25;
constexpr int64_t kBitRate = 2000000;
constexpr int64_t kAudioBitRate = 128000;
constexpr int kRate = 44100;
constexpr int kKeyFrameSeconds = 5;
constexpr int kBufferSeconds = 5;
constexpr double kMusicSeconds = 110.0;
constexpr int kMusicBitRate = 192000;
constexpr double kKiBPerMiB = 1024.0;
// The floor's frames are drawn this many at a time (1.4 MB each as planes).
constexpr int kFloorStretch = 125;
// Display orientation of the stand-in photos, by number (1-based as the corpus).
constexpr int kPortraits[] = {4, 11, 17};
constexpr int kTurnedRightPhoto = 8;  // stored sideways, Exif 6
constexpr int kTurnedLeftPhoto = 14;  // stored sideways, Exif 8, shows portrait
constexpr uint16_t kExifTurnedRight = 6;
constexpr uint16_t kExifTurnedLeft = 8;

const char16_t kProfile[] =
    u"profile Standard show\n"
    u"video codec=wmv2 width=1280 height=720 fps=25 bitrate=2000000 buffer=5000 keyframe=5000\n"
    u"audio codec=wmav2 rate=44100 channels=2 bitrate=128000\n";

using standardshow::Seconds;

bool IsPortrait(int n) { return std::find(std::begin(kPortraits), std::end(kPortraits), n) != std::end(kPortraits); }

// An Exif segment that holds only an orientation, little-endian.
std::vector<uint8_t> OrientationSegment(uint16_t orientation) {
  const uint8_t low = static_cast<uint8_t>(orientation & 0xFF), high = static_cast<uint8_t>(orientation >> 8);
  return {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I',  42, 0, 8, 0, 0, 0,
          1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, low, high, 0,  0, 0, 0, 0, 0};
}

// A photo of the stand-in corpus: colour fields, shapes, lines and grain,
// stored as the corpus stores it (sideways photos with their orientation).
void WritePhoto(const std::string& path, int n) {
  const bool sideways = n == kTurnedRightPhoto || n == kTurnedLeftPhoto;
  const bool tall = IsPortrait(n) != sideways;
  const int width = tall ? kPhotoShort : kPhotoLong, height = tall ? kPhotoLong : kPhotoShort;
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  uint32_t grain = 12345u + static_cast<uint32_t>(n);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < width; ++x) {
      grain = grain * 1664525u + 1013904223u;
      const int noise = static_cast<int>(grain >> 28) - 8;
      const double u = double(x) / width, v = double(y) / height;
      const bool shape = std::hypot(u - 0.3 - 0.02 * n, v - 0.6) < 0.15 || ((x + 3 * y) % 1499) < 4;
      row[x * 4 + 0] =
          static_cast<uint8_t>(std::clamp(shape ? 240 : int(120 + 90 * std::sin(u * 7 + n)) + noise, 0, 255));
      row[x * 4 + 1] =
          static_cast<uint8_t>(std::clamp(shape ? 220 : int(110 + 80 * std::cos(v * 5 - n)) + noise, 0, 255));
      row[x * 4 + 2] = static_cast<uint8_t>(std::clamp(int(100 + 70 * std::sin((u + v) * 11)) + noise, 0, 255));
      row[x * 4 + 3] = 255;
    }
  }
  const std::string plain = path + ".plain";
  picture.SaveFile(plain.c_str(), FIF_JPEG, kJpegQuality);
  picture.Free();
  if (!sideways) {
    std::filesystem::rename(plain, path);
    return;
  }
  // The orientation goes right after the JFIF segment.
  std::vector<uint8_t> bytes(std::filesystem::file_size(plain));
  FILE* in = std::fopen(plain.c_str(), "rb");
  const size_t read = in ? std::fread(bytes.data(), 1, bytes.size(), in) : 0;
  if (in) std::fclose(in);
  const std::vector<uint8_t> exif = OrientationSegment(n == kTurnedRightPhoto ? kExifTurnedRight : kExifTurnedLeft);
  const size_t at = bytes.size() > 6 && bytes[3] == 0xE0 ? 4 + ((bytes[4] << 8) | bytes[5]) : 2;
  bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), exif.begin(), exif.end());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out && read) std::fwrite(bytes.data(), 1, bytes.size(), out);
  if (out) std::fclose(out);
  std::filesystem::remove(plain);
}

// Music-like sound: a chord that changes every 2.5 s over a plucked bass.
void WriteMusic(const std::string& path) {
  const auto frames = static_cast<int64_t>(kMusicSeconds * kRate);
  std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
  const double roots[] = {220.0, 174.6, 261.6, 196.0};
  for (int64_t f = 0; f < frames; ++f) {
    const double t = double(f) / kRate;
    const double root = roots[static_cast<int>(t / 2.5) % 4];
    const double pad = std::sin(2 * M_PI * root * t) + 0.6 * std::sin(2 * M_PI * root * 1.25 * t) +
                       0.5 * std::sin(2 * M_PI * root * 1.5 * t);
    const double pluck = std::exp(-6 * std::fmod(t, 0.625)) * std::sin(2 * M_PI * root / 2 * t);
    samples[static_cast<size_t>(f) * 2] = static_cast<int16_t>(6000 * pad + 5000 * pluck);
    samples[static_cast<size_t>(f) * 2 + 1] = static_cast<int16_t>(5000 * pad + 7000 * pluck);
  }
  VrWriteSoundFile(path.c_str(), samples.data(), frames, 2, kRate, kMusicBitRate);
}

struct Corpus {
  std::vector<std::string> photos;
  std::string music;
};

Corpus FindCorpus() {
  Corpus corpus;
  namespace fs = std::filesystem;
  const char* given = std::getenv("VR_BENCH_CORPUS");
  if (given && fs::is_directory(given)) {
    for (const auto& entry : fs::directory_iterator(given))
      if (entry.path().extension() == ".jpg") corpus.photos.push_back(entry.path().string());
    std::sort(corpus.photos.begin(), corpus.photos.end());
    corpus.music = (fs::path(given) / "music.mp3").string();
    if (corpus.photos.size() >= kPhotos && fs::exists(corpus.music)) {
      corpus.photos.resize(kPhotos);
      return corpus;
    }
    std::fprintf(stderr, "VR_BENCH_CORPUS holds no standard show; a stand-in is used\n");
    corpus = {};
  }
  const fs::path folder = fs::temp_directory_path() / "vr_bench_standard_show";
  fs::create_directories(folder);
  for (int n = 1; n <= kPhotos; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "photo%02d.jpg", n);
    const std::string path = (folder / name).string();
    if (!fs::exists(path)) WritePhoto(path, n);
    corpus.photos.push_back(path);
  }
  corpus.music = (folder / "music.mp3").string();
  if (!fs::exists(corpus.music)) WriteMusic(corpus.music);
  return corpus;
}

// The show, made once: the project keeps its pictures loaded between runs
// only as far as its memory budget lets it.
ClProject& Show() {
  static ClProject* project = [] {
    RegisterEffectClasses();
    const Corpus corpus = FindCorpus();
    auto* show = new ClProject;
    show->SetAspectRatio(1);
    standardshow::AddScenes(show, corpus.photos);
    show->GetSoundtrack()->AddClip(corpus.music.c_str(), 0, nullptr, 0, false);
    show->UpdateTiming(0);
    return show;
  }();
  return *project;
}

// The show's export source timed as the exporter calls it: what the
// encoder's thread spends getting frames and sound rather than encoding.
class TimedSource : public PLGExportSource {
 public:
  explicit TimedSource(CExportSource& source) : m_source(source) {}
  int GetAudio(PLGAudioRequest* request) override {
    return Timed(audioSeconds, [&] { return m_source.GetAudio(request); });
  }
  int GetVideoFrame(PLGVideoRequest* request) override {
    const int result = Timed(frameSeconds, [&] { return m_source.GetVideoFrame(request); });
    if (firstFrameSeconds < 0)
      firstFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_made).count();
    return result;
  }
  int GetProjectName(PLGString* name) override { return m_source.GetProjectName(name); }
  int64_t GetDuration() override { return m_source.GetDuration(); }
  double GetAspectRatio() override { return m_source.GetAspectRatio(); }
  void SetPasses(int passIndex, int passCount) override { m_source.SetPasses(passIndex, passCount); }
  PLGInterface* GetInterface(int id) override { return m_source.GetInterface(id); }

  double frameSeconds = 0;
  double audioSeconds = 0;
  // From the source's making to the first frame in the exporter's hands:
  // the one photo decode an export waits for (later ones load ahead).
  double firstFrameSeconds = -1;

 private:
  template <typename Call>
  int Timed(double& total, Call call) {
    const auto start = std::chrono::steady_clock::now();
    const int result = call();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
  }

  CExportSource& m_source;
  const std::chrono::steady_clock::time_point m_made = std::chrono::steady_clock::now();
};

// The process's resident peak since the last reset, in MiB.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / kKiBPerMiB;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / kKiBPerMiB;
}

// Starts the resident peak again from the present size.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMiB = 0;
  double aheadShare = 0;
  double frameWait = 0;
  double firstFrame = 0;
  int decodes = 0;
};

// One export of the show as a user starts it, with the writer's encoders
// side by side (0: as many as the processors allow) or one (1).
Run Export(ClProject& show, const std::string& path, int frames, int encoders) {
  WmvPreset preset;
  std::memcpy(preset.GetProfileData(), kProfile, sizeof kProfile);
  VrMediaWriter::SetDefaultParallelEncoders(encoders);
  Run run;
  ResetPeak();
  const int decodes = ClResImage::GetDecodeCount();
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  {
    ClProjectExport adapter(show);
    CExportSource source(adapter, nullptr);
    TimedSource timed(source);
    CWmvExporter exporter;
    WmvExportJob job;
    WmvExportStatus status;
    std::snprintf(job.outputPath, sizeof job.outputPath, "%s", path.c_str());
    job.exporter = &exporter;
    job.source = &timed;
    job.status = &status;
    run.ok = exporter.RunExport(&timed, job, &preset, status) != 0;
    run.aheadShare = double(source.GetFramesServedAhead()) / frames;
    run.frameWait = timed.frameSeconds;
    run.firstFrame = timed.firstFrameSeconds;
  }
  run.seconds = vrtest::SecondsSince(start);
  run.cpuSeconds = CpuSeconds() - cpu;
  run.peakMiB = PeakMiB();
  run.decodes = ClResImage::GetDecodeCount() - decodes;
  VrMediaWriter::SetDefaultParallelEncoders(1);
  return run;
}

// How far the side-by-side file's pictures fall below the one encoder's,
// each weighed by its PSNR against the drawn frame.
struct QualityLoss {
  double worstDb = 0;
  double meanDb = 0;
  int framesOver = 0;  // frames more than kMostLossDb below
};
constexpr double kMostLossDb = 0.3;

// The floor: the show's own frames, drawn (not timed) a stretch at a time
// and turned into the encoder's 4:2:0 planes, then encoded by FFmpeg alone
// with the export's settings; only the encoding is timed. The drawn frames
// also weigh the two exported files' pictures.
Run Floor(ClProject& show, int frames, std::vector<int>* packetBytes, const std::string& onePath,
          const std::string& manyPath, QualityLoss* loss) {
  const benchwmv::EncodeSettings settings{kWidth, kHeight,          kFps,          kBitRate, kAudioBitRate,
                                          kRate,  kKeyFrameSeconds, kBufferSeconds};
  Run run;
  benchwmv::FloorEncoder encoder(settings);
  benchwmv::PictureReader oneFile(onePath), manyFile(manyPath);
  std::vector<uint8_t> fromOne, fromMany;
  double lossSum = 0;
  int weighed = 0;
  ClProjectExport adapter(show);
  CExportSource source(adapter, nullptr);
  TPLImage picture{};
  (void)TPLCreateImage(&picture, kWidth, kHeight, TPL_FORMAT_BGRA);
  std::vector<std::vector<uint8_t>> stretch;
  for (int first = 0; first < frames; first += kFloorStretch) {
    stretch.clear();
    for (int f = first; f < std::min(frames, first + kFloorStretch); ++f) {
      PLGVideoRequest request{};
      request.image = picture;
      request.fieldKind = PLG_FIELD_FRAME;
      request.scale = 1.0;
      request.time = request.secondTime = Seconds(double(f) / kFps).GetTicks();
      if (!source.GetVideoFrame(&request)) break;
      stretch.push_back(benchwmv::ToPlanes(picture.pixels, kWidth, kHeight));
      if (oneFile.Next(&fromOne) && manyFile.Next(&fromMany)) {
        const double lost =
            benchwmv::PlanesPsnr(fromOne, stretch.back()) - benchwmv::PlanesPsnr(fromMany, stretch.back());
        loss->worstDb = std::max(loss->worstDb, lost);
        loss->framesOver += lost > kMostLossDb;
        lossSum += lost;
        ++weighed;
      }
    }
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<uint8_t>& planes : stretch) encoder.Encode(planes.data());
    if (first + kFloorStretch >= frames) encoder.Finish();
    run.seconds += vrtest::SecondsSince(start);
    run.cpuSeconds += CpuSeconds() - cpu;
  }
  (void)TPLFreeImage(&picture);
  *packetBytes = encoder.GetVideoPacketBytes();
  loss->meanDb = weighed ? lossSum / weighed : 0;
  run.ok = true;
  return run;
}

// The most bits in any five seconds of video packets against the profile's
// rate.
double BusiestFiveSeconds(const std::vector<int>& packetBytes) {
  const size_t window = static_cast<size_t>(kBufferSeconds * kFps);
  double bits = 0, most = 0;
  for (size_t i = 0; i < packetBytes.size(); ++i) {
    bits += packetBytes[i] * 8.0;
    if (i >= window) bits -= packetBytes[i - window] * 8.0;
    most = std::max(most, bits);
  }
  return most / (double(kBitRate) * kBufferSeconds);
}

// Reads the written file back: its length, frames, video bit rate and its
// busiest five seconds.
void ReportFile(benchmark::State& state, const std::string& path, const std::string& name) {
  VrMediaFileInfo info;
  std::vector<VrVideoPacket> packets;
  if (!VrProbeMediaFile(path.c_str(), &info) || !VrReadVideoPackets(path.c_str(), &packets)) return;
  state.counters[name + "_length_s"] = info.durationSeconds;
  state.counters[name + "_frames"] = double(packets.size());
  state.counters[name + "_kbit_s"] = info.durationSeconds > 0 ? info.videoBits / info.durationSeconds / 1000 : 0;
  std::vector<int> bytes;
  for (const VrVideoPacket& packet : packets) bytes.push_back(packet.bytes);
  state.counters[name + "_peak5s_ratio"] = BusiestFiveSeconds(bytes);
}

void ReportRun(benchmark::State& state, const Run& run, const Run& floor, const std::string& name) {
  state.counters[name + "_s"] = run.seconds;
  state.counters[name + "_ratio"] = run.seconds / floor.seconds;
  state.counters[name + "_cpu_s"] = run.cpuSeconds;
  state.counters[name + "_peak_MiB"] = run.peakMiB;
  state.counters[name + "_ahead_share"] = run.aheadShare;
  // Time the exporter's thread spent in the source's frame calls.
  state.counters[name + "_frames_s"] = run.frameWait;
  state.counters[name + "_first_frame_s"] = run.firstFrame;
  state.counters[name + "_decodes"] = run.decodes;
}

// Step 1 (one encoder) and step 2 (encoders side by side) against the floor
// in one run.
void BM_StandardShowExport(benchmark::State& state) {
  ClProject& show = Show();
  const double showSeconds = double(show.GetDuration().GetTicks()) / ClTime::kTicksPerSecond;
  const int frames = static_cast<int>(showSeconds * kFps);
  const std::string base = "/tmp/standard_show_bench_" + std::to_string(getpid());
  const std::string onePath = base + "_one.wmv", manyPath = base + "_many.wmv";
  for (auto _ : state) {
    const Run one = Export(show, onePath, frames, 1);
    const Run many = Export(show, manyPath, frames, 0);
    if (!one.ok || !many.ok) state.SkipWithError("export failed");
    std::vector<int> floorPackets;
    QualityLoss loss;
    const Run floor = Floor(show, frames, &floorPackets, onePath, manyPath, &loss);
    int64_t floorBytes = 0;
    for (const int bytes : floorPackets) floorBytes += bytes;
    state.SetIterationTime(many.seconds);
    state.counters["processors"] = VrUsableProcessors();
    state.counters["show_s"] = showSeconds;
    state.counters["frames"] = frames;
    state.counters["floor_s"] = floor.seconds;
    state.counters["floor_cpu_s"] = floor.cpuSeconds;
    state.counters["floor_kbit_s"] = double(floorBytes) * 8 / showSeconds / 1000;
    state.counters["floor_peak5s_ratio"] = BusiestFiveSeconds(floorPackets);
    ReportRun(state, one, floor, "one");
    ReportRun(state, many, floor, "many");
    ReportFile(state, onePath, "one");
    ReportFile(state, manyPath, "many");
    // Per frame, the side-by-side file's PSNR below the one encoder's.
    state.counters["many_worst_loss_dB"] = loss.worstDb;
    state.counters["many_mean_loss_dB"] = loss.meanDb;
    state.counters["many_frames_over_0.3dB"] = loss.framesOver;
  }
  std::remove(onePath.c_str());
  std::remove(manyPath.c_str());
}
BENCHMARK(BM_StandardShowExport)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
