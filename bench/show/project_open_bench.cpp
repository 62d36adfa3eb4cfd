// Opening a project of 20 photos and a 10-minute soundtrack (two clips of a
// five-minute MP3), as the program opens one: the time of one open of the
// file into a project that holds the show already. bench/open_project.sh
// runs this program built at two revisions in turn and reports the ratio.
// The music is VR_BENCH_MUSIC, else build/corpus/music-5min.mp3
// (bench/media/make_music.sh writes it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/free_image.h"
#include "media/audio_track.h"
#include "show/project.h"

namespace {

constexpr int kPhotos = 20;
constexpr int kPhotoWidth = 1600, kPhotoHeight = 1200;
constexpr int kJpegQuality = 90;
constexpr int kSoundtrackClips = 2;
constexpr double kSceneSeconds = 30.0;

std::string Music() {
  if (const char* given = std::getenv("VR_BENCH_MUSIC")) return given;
  return std::string(VR_TEST_DATA_DIR) + "/../../build/corpus/music-5min.mp3";
}

std::string Photo(const std::filesystem::path& folder, int index) {
  const std::string path = (folder / ("photo" + std::to_string(index) + ".jpg")).string();
  if (std::filesystem::exists(path)) return path;
  ClBitmap picture(kPhotoWidth, kPhotoHeight, TPL_FORMAT_BGRA);
  for (int y = 0; y < kPhotoHeight; ++y) {
    uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < kPhotoWidth; ++x) {
      row[x * 4 + 0] = static_cast<uint8_t>(x * 255 / kPhotoWidth + index * 11);
      row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / kPhotoHeight);
      row[x * 4 + 2] = static_cast<uint8_t>((x ^ y) >> 3);
      row[x * 4 + 3] = 255;
    }
  }
  picture.SaveFile(path.c_str(), FIF_JPEG, kJpegQuality);
  picture.Free();
  return path;
}

std::filesystem::path ProjectFolder() { return std::filesystem::temp_directory_path() / "vr_bench_project_open"; }

// The project file, made once per run.
std::string ProjectFile() {
  const std::filesystem::path folder = ProjectFolder();
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "show.vxp").string();
  ClProject show;
  for (int i = 0; i < kPhotos; ++i)
    show.InsertScene(Photo(folder, i).c_str(), ClTime(static_cast<int64_t>(kSceneSeconds * ClTime::kTicksPerSecond)), i,
                     nullptr);
  for (int i = 0; i < kSoundtrackClips; ++i) show.GetSoundtrack()->AddClip(Music().c_str(), i, nullptr, 0, false);
  show.SaveFile(path.c_str(), nullptr);
  return path;
}

// The show's file, opened once into `project`, as each timing starts from
// a project that holds the show; empty (the run skipped) without the music.
std::string OpenedOnce(benchmark::State& state, ClProject& project) {
  if (!std::filesystem::exists(Music())) {
    state.SkipWithError("no music: run bench/media/make_music.sh or set VR_BENCH_MUSIC");
    return {};
  }
  const std::string path = ProjectFile();
  project.Initialize(1);
  project.LoadFile(path.c_str(), nullptr);
  return path;
}

void OpenProject(benchmark::State& state) {
  ClProject project;
  const std::string path = OpenedOnce(state, project);
  if (path.empty()) return;
  for (auto _ : state) project.LoadFile(path.c_str(), nullptr);
  state.counters["scenes"] = project.GetSceneCount();
  state.counters["clips"] = project.GetSoundtrack()->GetClipCount();
}

BENCHMARK(OpenProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same with every photo written since the save (copied to another
// folder or machine gives them new file times): each is checked as the
// project opens.
void OpenProjectOfCopiedPhotos(benchmark::State& state) {
  ClProject project;
  const std::string path = OpenedOnce(state, project);
  if (path.empty()) return;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto written = std::filesystem::last_write_time(path) + std::chrono::seconds(++round);
    for (int i = 0; i < kPhotos; ++i) std::filesystem::last_write_time(Photo(ProjectFolder(), i), written);
    state.ResumeTiming();
    project.LoadFile(path.c_str(), nullptr);
  }
  state.counters["scenes"] = project.GetSceneCount();
}

BENCHMARK(OpenProjectOfCopiedPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
