// Frames of a 20-photo show rendered one after another along the timeline:
// plain scenes (default camera and a Ken Burns motion) and the cross
// dissolves between them, at 1280x720 and 720x576, beside the peer of a
// plain scaling of a prepared picture to the same frame.
//
// The photos are the corpus that ../shared/bench/make_corpus.sh writes
// (folder in VR_BENCH_CORPUS); without it, 20 photos of 4000x3000 are made
// once in the temporary folder. Run on one core: taskset -c 0 bench_effects.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/standard_show.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/free_image.h"
#include "imaging/tpl/image.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

constexpr int kPhotos = 20;
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kJpegQuality = 90;
constexpr double kFramesPerSecond = 25.0;

using standardshow::Seconds;

std::vector<std::string> CorpusPhotos() {
  std::vector<std::string> photos;
  const char* given = std::getenv("VR_BENCH_CORPUS");
  if (given && std::filesystem::is_directory(given)) {
    for (const auto& entry : std::filesystem::directory_iterator(given))
      if (entry.path().extension() == ".jpg") photos.push_back(entry.path().string());
    std::sort(photos.begin(), photos.end());
    if (photos.size() >= kPhotos) {
      photos.resize(kPhotos);
      return photos;
    }
    photos.clear();
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vr_bench_show_corpus";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < kPhotos; ++i) {
    const std::string path = (folder / ("photo" + std::to_string(i) + ".jpg")).string();
    if (!std::filesystem::exists(path)) {
      ClBitmap picture(kPhotoWidth, kPhotoHeight, TPL_FORMAT_BGRA);
      for (int y = 0; y < kPhotoHeight; ++y) {
        uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
        for (int x = 0; x < kPhotoWidth; ++x) {
          row[x * 4 + 0] = static_cast<uint8_t>((x * 255 / kPhotoWidth + i * 13) & 0xFF);
          row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / kPhotoHeight);
          row[x * 4 + 2] = static_cast<uint8_t>(((x ^ y) >> 4) + i * 7);
          row[x * 4 + 3] = 255;
        }
      }
      picture.SaveFile(path.c_str(), FIF_JPEG, kJpegQuality);
      picture.Free();
    }
    photos.push_back(path);
  }
  return photos;
}

// The show: 20 scenes of 5 s with 1-s dissolves; every second scene moves.
ClProject& Show() {
  static ClProject* project = [] {
    RegisterEffectClasses();
    auto* show = new ClProject;
    const std::vector<std::string> photos = CorpusPhotos();
    standardshow::AddScenes(show, photos);
    return show;
  }();
  return *project;
}

// Where a scene's span on the timeline ends, in ticks.
int64_t SceneEnd(ClProject& show, int index) {
  ClScene* scene = show.GetScene(index);
  const int64_t end = show.GetSceneStart(index).GetTicks() + scene->GetDuration().GetTicks();
  scene->Release();
  return end;
}

// Frame times along the timeline, alone in their scene or inside a dissolve:
// a time is inside one when it lies before the end of the scene before the
// scene that started last.
std::vector<ClTime> FrameTimes(bool dissolves) {
  std::vector<ClTime> times;
  ClProject& show = Show();
  const int64_t end = show.GetDuration().GetTicks();
  const int64_t step = static_cast<int64_t>(ClTime::kTicksPerSecond / kFramesPerSecond);
  int scene = 0;
  for (int64_t t = 0; t < end; t += step) {
    while (scene + 1 < kPhotos && show.GetSceneStart(scene + 1).GetTicks() <= t) ++scene;
    const bool inDissolve = scene > 0 && t < SceneEnd(show, scene - 1);
    if (inDissolve == dissolves) times.push_back(ClTime(t));
  }
  return times;
}

void RenderFrames(benchmark::State& state, bool dissolves) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  ClProject& show = Show();
  const std::vector<ClTime> times = FrameTimes(dissolves);
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  ClFrame frame(picture, ClTime(), FRAME_FULL, 1.0f);
  size_t next = 0;
  for (auto _ : state) {
    frame.SetTime(times[next]);
    next = (next + 1) % times.size();
    ClSceneRenderRequest request;
    request.frame = &frame;
    show.RenderFrame(&request);
    benchmark::DoNotOptimize(picture.pixels[0]);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  picture.Free();
}

void BM_PlainSceneFrames(benchmark::State& state) { RenderFrames(state, false); }
void BM_DissolveFrames(benchmark::State& state) { RenderFrames(state, true); }

// The peer: one plain scaling of a picture already prepared at 1600x1200.
void BM_ScalePreparedPicturePeer(benchmark::State& state) {
  ClBitmap source(1600, 1200, TPL_FORMAT_BGRA);
  (void)TPLFillImage(&source, 0xFF804020u, TPL_COLOR_RGBA);
  ClBitmap target(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), TPL_FORMAT_BGRA);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TPLScalePixels(&target, &source));
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  source.Free();
  target.Free();
}

BENCHMARK(BM_ScalePreparedPicturePeer)->Args({1280, 720})->Args({720, 576})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSceneFrames)->Args({1280, 720})->Args({720, 576})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DissolveFrames)->Args({1280, 720})->Args({720, 576})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
