// Scene frames of one 4000x3000 photo with each shipped picture-pass preset
// (glow, shimmering light, clouds, snow) beside the same scene without an
// effect, at 1280x720 in one run; and the glow's mask build on its own. The
// presets are the ones the build draws into the program folder. Run on one
// core: taskset -c 0 bench_effects.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/path_aliases.h"
#include "core/store/store_file.h"
#include "effects/levels_effect.h"
#include "effects/scene_effect_base.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/free_image.h"
#include "media/resource_manager.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

// Measures what a picture effect adds to rendering a scene of one large photo. SceneFrames builds
// a one-scene project, attaches the preset it is given and steps a frame through the scene's five
// seconds over and over; without a preset it yields the baseline for the others. The path aliases
// and the temporary folders are set up before the project is created. BM_GlowMaskBuild skips the
// project and drives the levels effect directly on a generated picture.
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kJpegQuality = 90;
constexpr int kFramesPerSecond = 25;
constexpr int kSceneSeconds = 5;

// The application's sky answer: white.
class AppProject : public ClProject {
 public:
  // Fills the whole mask with opaque white and ignores the pictures and both numbers. The result
  // is 0 if there is no mask or the fill fails, otherwise 1.
  int BuildCloudMask(const TPLImage*, const TPLImage*, TPLImage* mask, double, double) override {
    return mask && TPLFillImage(mask, 0xFFFFFFFFu, TPL_COLOR_RGBA) == TPL_OK;
  }
};

std::string Photo() {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vr_bench_preset_photo.jpg";
  // The photo is made once and then reused, so a change to the pattern below shows only after the
  // old file has been deleted.
  if (!std::filesystem::exists(path)) {
    ClBitmap picture(kPhotoWidth, kPhotoHeight, TPL_FORMAT_BGRA);
    for (int y = 0; y < kPhotoHeight; ++y) {
      uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
      for (int x = 0; x < kPhotoWidth; ++x) {
        // The upper half has a constant strong blue, while the lower half ramps from left to
        // right: x = 2000 gives 2000 * 255 / 4000 = 127.
        row[x * 4 + 0] = static_cast<uint8_t>(y < kPhotoHeight / 2 ? 230 : x * 255 / kPhotoWidth);
        row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / kPhotoHeight);
        // Both coordinates are below 4096, so the shifted value is at most 255 and fits the byte
        // without wrapping.
        row[x * 4 + 2] = static_cast<uint8_t>((x ^ y) >> 4);
        row[x * 4 + 3] = 255;
      }
    }
    picture.SaveFile(path.c_str(), FIF_JPEG, kJpegQuality);
    picture.Free();
  }
  return path.string();
}

void SceneFrames(benchmark::State& state, const char* preset) {
  RegisterEffectClasses();
  ClPathAliases::Get().Define("PRG", VR_BIN_DIR);
  // Generated masks live in the store's temporary folder.
  const std::filesystem::path temp = std::filesystem::temp_directory_path() / "vr_bench_preset_tmp";
  std::filesystem::create_directories(temp);
  ClPathAliases::Get().Define("TMP", temp.c_str());
  char storeFolder[MAX_PATH];
  ClResourceManager::GetTempFolder(storeFolder);
  // Creates the folder that the store reported; nothing happens if it is already there.
  std::filesystem::create_directories(storeFolder);
  AppProject project;
  project.InsertScene(Photo().c_str(), ClTime(kSceneSeconds * ClTime::kTicksPerSecond), 0, nullptr);
  ClScene* scene = project.GetScene(0);
  if (preset) {
    // The path is joined by literal concatenation, so VR_BIN_DIR must be defined as a quoted
    // string.
    CTAFStoreFile file((std::string(VR_BIN_DIR "/Presets/Effects/") + preset).c_str());
    // Without a root node there is no preset to measure, so the run is marked as failed instead of
    // timing a plain scene under the preset's name. The scene reference has to be released on this
    // early exit too.
    if (!file.GetRoot()) {
      state.SkipWithError("the presets are drawn by the build");
      scene->Release();
      return;
    }
    scene->SetEffect(file.GetRoot());
  }
  ClBitmap picture(1280, 720, TPL_FORMAT_BGRA);
  ClFrame frame(picture, ClTime(), FRAME_FULL, 1.0f);
  int64_t tick = 0;
  for (auto _ : state) {
    frame.SetTime(ClTime(tick));
    // Moves on by a 25th of a second and wraps at the scene's length, so the time stays below five
    // seconds and the sweep repeats after about 125 frames.
    tick = (tick + ClTime::kTicksPerSecond / kFramesPerSecond) % (kSceneSeconds * ClTime::kTicksPerSecond);
    ClSceneRenderRequest request;
    request.frame = &frame;
    project.RenderFrame(&request);
    benchmark::DoNotOptimize(picture.pixels[0]);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  picture.Free();
  scene->Release();
}

void BM_PlainScene(benchmark::State& state) { SceneFrames(state, nullptr); }
void BM_GlowScene(benchmark::State& state) { SceneFrames(state, "Glow.xml"); }
void BM_ShimmeringLightScene(benchmark::State& state) { SceneFrames(state, "ShimmeringLight.xml"); }
void BM_CloudDriftScene(benchmark::State& state) { SceneFrames(state, "CloudDrift.xml"); }
void BM_SnowScene(benchmark::State& state) { SceneFrames(state, "LightSnow.xml"); }

// The glow's mask build for a 2500-pixel picture (a new Limit every time).
void BM_GlowMaskBuild(benchmark::State& state) {
  ClResourceManager store;
  ClEffectLevels glow(&store);
  glow.GetFactor().SetStaticValue(0.6);
  ClBitmap source(2500, 1875, TPL_FORMAT_BGRA);
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      uint8_t* p = source.pixels + static_cast<ptrdiff_t>(y) * source.stride + x * 4;
      // All three colours get the same value, which makes a grey pattern: x = 40, y = 10 gives
      // 310, stored as 54. As 7 is odd, each row runs through all 256 levels, so there are pixels
      // on both sides of whatever limit is set.
      p[0] = p[1] = p[2] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
      p[3] = 255;
    }
  ClBitmap target(source.width, source.height, TPL_FORMAT_BGRA);
  double limit = 0.3;
  for (auto _ : state) {
    // The first pass uses 0.31; the limit then climbs by 0.01 until it has passed 0.6 and drops
    // back to 0.3. Two passes in a row therefore never share a value, and a mask kept from the
    // pass before would not fit.
    limit = limit > 0.6 ? 0.3 : limit + 0.01;
    glow.GetLimit().SetStaticValue(limit);
    const ClSceneEffect::RenderArgs args{&target, &source, 1.0, ClTime(0), 0, 0, 1, 1, 1280, 720, 0, 0};
    glow.RenderPicture(args);
  }
  source.Free();
  target.Free();
}

BENCHMARK(BM_PlainScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlowScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShimmeringLightScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudDriftScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnowScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlowMaskBuild)->Unit(benchmark::kMillisecond);

}  // namespace
