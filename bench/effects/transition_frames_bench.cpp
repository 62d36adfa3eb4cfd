// Whole frames inside a transition at 1280x720: both scenes rendered by the
// show model from 4000x3000 JPEGs (made once in the temporary folder) while
// the progress sweeps the overlap in 100 frames; the page roll and the image
// wipe beside the peer of the cross dissolve in the same run. The preview's
// budget is 25 frames a second. Run on one core: taskset -c 0 bench_effects.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/standard_show.h"
#include "core/store/xml_store.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/free_image.h"
#include "imaging/tpl/image.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kJpegQuality = 90;
constexpr int kSweepFrames = 100;

using standardshow::kOverlapSeconds;
using standardshow::kSceneSeconds;
using standardshow::Seconds;

std::string Folder() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vr_bench_transition_frames";
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string Photo(int index) {
  const std::string path = Folder() + "/photo" + std::to_string(index) + ".jpg";
  if (!std::filesystem::exists(path)) {
    ClBitmap picture(kPhotoWidth, kPhotoHeight, TPL_FORMAT_BGRA);
    for (int y = 0; y < kPhotoHeight; ++y) {
      uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
      for (int x = 0; x < kPhotoWidth; ++x) {
        row[x * 4 + 0] = static_cast<uint8_t>((x * 255 / kPhotoWidth + index * 60) & 0xFF);
        row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / kPhotoHeight);
        row[x * 4 + 2] = static_cast<uint8_t>(((x ^ y) >> 4) + index * 7);
        row[x * 4 + 3] = 255;
      }
    }
    picture.SaveFile(path.c_str(), FIF_JPEG, kJpegQuality);
    picture.Free();
  }
  return path;
}

std::string WipeMap() {
  const std::string path = Folder() + "/diagonal.png";
  if (!std::filesystem::exists(path)) {
    ClBitmap map(kWidth, kHeight, TPL_FORMAT_GRAY);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        map.pixels[y * map.stride + x] = static_cast<uint8_t>((x + y) * 255 / (kWidth + kHeight - 2));
      }
    }
    map.SaveFile(path.c_str(), FIF_PNG, 0);
    map.Free();
  }
  return path;
}

// Two photo scenes overlapping by one second, ending with the transition.
std::unique_ptr<ClProject> TwoPhotos(const std::string& transitionXml) {
  RegisterEffectClasses();
  auto show = std::make_unique<ClProject>();
  for (int i = 0; i < 2; ++i) show->InsertScene(Photo(i).c_str(), Seconds(kSceneSeconds), i, nullptr);
  ClScene* first = show->GetScene(0);
  first->SetOverlapLength(Seconds(kOverlapSeconds));
  if (!transitionXml.empty()) {
    CTAFXmlStore* node = new CTAFXmlStore(1);
    if (node->OpenText(transitionXml.c_str(), 0, nullptr)) first->SetTransition(node);
    node->Release();
  }
  first->Release();
  return show;
}

void Sweep(benchmark::State& state, const std::string& transitionXml) {
  std::unique_ptr<ClProject> show = TwoPhotos(transitionXml);
  ClBitmap picture(kWidth, kHeight, TPL_FORMAT_BGRA);
  ClFrame frame(picture, ClTime(), FRAME_FULL, 1.0f);
  const double start = kSceneSeconds;  // the first scene's own length, then the overlap
  // The photos and the map are decoded before the timing starts.
  for (double at : {start + 0.5, start + 0.5}) {
    frame.SetTime(Seconds(at));
    ClSceneRenderRequest request;
    request.frame = &frame;
    show->RenderFrame(&request);
  }
  int index = 0;
  for (auto _ : state) {
    const double into = kOverlapSeconds * ((index++ % kSweepFrames) + 0.5) / kSweepFrames;
    frame.SetTime(Seconds(start + into));
    ClSceneRenderRequest request;
    request.frame = &frame;
    show->RenderFrame(&request);
    benchmark::DoNotOptimize(picture.pixels[0]);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  picture.Free();
}

void BM_FramesCrossDissolvePeer(benchmark::State& state) { Sweep(state, ""); }
BENCHMARK(BM_FramesCrossDissolvePeer)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FramesPageRoll(benchmark::State& state) {
  Sweep(state,
        "<SceneTrns hkID=\"15003\" Name=\"Curl\"><Radius Type=\"Static\" Value=\"0.5\"/>"
        "<Progress Type=\"Linear\"><Key0 Time=\"0\" Value=\"0\"/><Key1 Time=\"1\" Value=\"1\"/></Progress>"
        "</SceneTrns>");
}
BENCHMARK(BM_FramesPageRoll)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FramesImageWipe(benchmark::State& state) {
  Sweep(state, "<SceneTrns hkID=\"15002\" Name=\"Wipe\"><ResImage ResImgName=\"" + WipeMap() +
                   "\" ResourceType=\"4\"/></SceneTrns>");
}
BENCHMARK(BM_FramesImageWipe)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
