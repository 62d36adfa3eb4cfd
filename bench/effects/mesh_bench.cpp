// The 3D transitions at 1280x720, progress swept over 100 frames, run on one
// core (taskset -c 0 bench_effects --benchmark_filter=Mesh):
// - each shipped 3D preset with both scenes given as finished pictures
//   (goal: 60 frames a second, alpha copy and mix included);
// - a flat warp of 59 strips covering the frame beside one MapPolygon of the
//   same quad and texture (goal: at most twice its time);
// - whole frames inside each preset, both scenes rendered by the show model
//   from 4000x3000 JPEGs (goal: the preview's 25 frames a second), beside
//   the cross dissolve's frames as the peer.
// The presets are read from the Presets folder beside the program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/standard_show.h"
#include "core/store/xml_store.h"
#include "effects/mesh/mesh_warp_kinds.h"
#include "effects/mesh/trns_3d.h"
#include "imaging/bitmap.h"
#include "imaging/compositor/compositor.h"
#include "imaging/frame.h"
#include "imaging/free_image.h"
#include "imaging/tpl/image.h"
#include "media/resource_manager.h"
#include "show/project.h"
#include "show/scene.h"

namespace {

// Sweeps 3D transitions through their progress and reports the frame rate, once with ready-made
// pictures and once with a whole two-photo show. Each preset text that Presets3D finds is
// registered under both SweepPictures and SweepShow by an initializer that runs before main.
// SweepPictures calls the transition directly with two CopyStage objects, while SweepShow renders
// through the project and so includes the scenes' own work. Two further benchmarks draw on a
// FlatScene to set a warp of many strips against a single polygon.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSweepFrames = 100;
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kJpegQuality = 90;
constexpr int kPackedHeightShift = 16;

using standardshow::kOverlapSeconds;
using standardshow::kSceneSeconds;
using standardshow::Seconds;

// Makes an opaque test picture whose colours are shifted by the seed, so that two seeds give two
// distinguishable pictures. Sums above 255 wrap in the cast: with seed 2, the blue at the right
// edge of a 1280-pixel row is 254 + 80 = 334, stored as 78. The caller has to free the result.
ClBitmap MakePicture(int width, int height, int seed) {
  ClBitmap picture(width, height, TPL_FORMAT_BGRA);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < width; ++x) {
      row[4 * x + 0] = static_cast<uint8_t>(x * 255 / width + seed * 40);
      row[4 * x + 1] = static_cast<uint8_t>(y * 255 / height + seed * 90);
      row[4 * x + 2] = static_cast<uint8_t>(((x ^ y) >> 3) + seed * 70);
      row[4 * x + 3] = 255;
    }
  }
  return picture;
}

std::filesystem::path ProgramFolder() {
  char path[4096] = {};
  // readlink adds no terminating zero, so the string is built from the returned length. If the
  // link cannot be read, the current folder is used instead.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::filesystem::path(std::string(path, static_cast<size_t>(length))).parent_path()
                    : std::filesystem::current_path();
}

std::vector<std::pair<std::string, std::string>> Presets3D() {
  std::vector<std::pair<std::string, std::string>> presets;
  const std::filesystem::path folder = ProgramFolder() / "Presets" / "Transitions";
  // Without the folder the list stays empty, so no preset benchmarks are registered and the others
  // still run.
  if (!std::filesystem::is_directory(folder)) return presets;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().stem().string();
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    if (name.rfind("3D", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    presets.emplace_back(name, text.str());
  }
  // Directory iteration has no defined order; sorting by name keeps the benchmarks in the same
  // order from run to run.
  std::sort(presets.begin(), presets.end());
  return presets;
}

// Plays the part of a scene by copying a finished picture into the frame, which keeps scene
// rendering out of the measurement. It holds only a reference, so the bitmap must outlive the
// stage.
class CopyStage : public ClSceneStage {
 public:
  explicit CopyStage(const ClBitmap& picture) : m_picture(picture) {}
  void Render(ClSceneRenderRequest* request) override {
    TPLImage& target = request->frame->GetImage();
    // Copies row by row because the two strides may differ. The size comes from the target, so the
    // picture must be at least as wide and as high, with four bytes per pixel.
    for (int y = 0; y < target.height; ++y) {
      std::memcpy(target.pixels + static_cast<ptrdiff_t>(y) * target.stride,
                  m_picture.pixels + static_cast<ptrdiff_t>(y) * m_picture.stride,
                  static_cast<size_t>(target.width) * 4);
    }
  }
  int GetStageId() override { return STAGE_ID_SCENE; }

 private:
  const ClBitmap& m_picture;
};

void SweepPictures(benchmark::State& state, const std::string& xml) {
  RegisterEffectClasses();
  ClProject project;  // the background of the presets drawn over it
  CTAFXmlStore* node = new CTAFXmlStore(1);
  node->OpenText(xml.c_str(), 0, nullptr);
  ClTransition* transition = CreateTransition(node, project.GetResourceManager());
  node->Release();
  ClBitmap a = MakePicture(kWidth, kHeight, 0), b = MakePicture(kWidth, kHeight, 1);
  ClBitmap target(kWidth, kHeight, TPL_FORMAT_BGRA);
  CopyStage stageA(a), stageB(b);
  ClFrame frame(target, ClTime(), FRAME_FULL, 1.0f);
  int index = 0;
  for (auto _ : state) {
    ClSceneRenderRequest request;
    request.frame = &frame;
    // Dividing by 99 rather than 100 makes the sweep reach both ends: index 0 gives 0.0, index 99
    // gives 1.0, and index 100 starts again at 0.0.
    request.progress = (index++ % kSweepFrames) / double(kSweepFrames - 1);
    transition->Render(&request, &stageA, &stageB);
    benchmark::DoNotOptimize(target.pixels[0]);
  }
  // The rate flag divides the iteration count by the elapsed time, which turns it into frames per
  // second.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  transition->Release();
  a.Free();
  b.Free();
  target.Free();
}

std::string Photo(int index) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vr_bench_mesh_frames";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / ("photo" + std::to_string(index) + ".jpg")).string();
  // An existing file is reused as it is, so after a change to the size, the quality or the pattern
  // the old files must be deleted before the change takes effect.
  if (!std::filesystem::exists(path)) {
    ClBitmap picture = MakePicture(kPhotoWidth, kPhotoHeight, index);
    picture.SaveFile(path.c_str(), FIF_JPEG, kJpegQuality);
    picture.Free();
  }
  return path;
}

// Renders frames from the overlap of two photo scenes through the whole show. An empty xml sets no
// transition, which is how the cross dissolve peer is measured.
void SweepShow(benchmark::State& state, const std::string& xml) {
  RegisterEffectClasses();
  ClProject show;
  for (int i = 0; i < 2; ++i) show.InsertScene(Photo(i).c_str(), Seconds(kSceneSeconds), i, nullptr);
  ClScene* first = show.GetScene(0);
  first->SetOverlapLength(Seconds(kOverlapSeconds));
  if (!xml.empty()) {
    CTAFXmlStore* node = new CTAFXmlStore(1);
    // The transition is set only if the text could be opened; the local node reference is released
    // either way.
    if (node->OpenText(xml.c_str(), 0, nullptr)) first->SetTransition(node);
    node->Release();
  }
  first->Release();
  ClBitmap picture(kWidth, kHeight, TPL_FORMAT_BGRA);
  ClFrame frame(picture, ClTime(), FRAME_FULL, 1.0f);
  const double start = kSceneSeconds;
  for (double at : {start + 0.5, start + 0.5}) {  // the photos decoded before the timing
    frame.SetTime(Seconds(at));
    ClSceneRenderRequest request;
    request.frame = &frame;
    show.RenderFrame(&request);
  }
  int index = 0;
  for (auto _ : state) {
    // Adding 0.5 samples the middle of each hundredth of the overlap, from 0.005 to 0.995 of its
    // length, so each frame lies strictly inside it and neither end is hit.
    frame.SetTime(Seconds(start + kOverlapSeconds * ((index++ % kSweepFrames) + 0.5) / kSweepFrames));
    ClSceneRenderRequest request;
    request.frame = &frame;
    show.RenderFrame(&request);
    benchmark::DoNotOptimize(picture.pixels[0]);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  picture.Free();
}

// A compositor over a frame, with a texture of the frame's size.
struct FlatScene {
  ClBitmap target{kWidth, kHeight, TPL_FORMAT_BGRA};
  ClBitmap texture = MakePicture(kWidth, kHeight, 2);
  ClCompositorBitmap targetRecord, textureRecord;
  ClCompositor compositor;
  FlatScene() {
    compositor.SetCameraDistance(4.0f * kWidth);
    // The size is packed into one integer with the width in the low 16 bits and the height above
    // them: 1280 + 720 * 65536 = 47187200. A width of 65536 or more would spill into the height.
    compositor.Create(kWidth | (kHeight << kPackedHeightShift), 1, 0);
    targetRecord.Attach(target, 0);
    textureRecord.Attach(texture, 0);
    compositor.SetTarget(targetRecord, 0);
  }
  ~FlatScene() {
    textureRecord.Release();
    target.Free();
    texture.Free();
  }
};

void BM_MeshPeerOnePolygon(benchmark::State& state) {
  FlatScene scene;
  for (auto _ : state) {
    // The corners are set up again in every pass, so Project starts from the same coordinates each
    // time. They run around the outline, and each frame corner is paired with the same corner of
    // the texture.
    ClMeshVertex quad[4] = {
        {0, 0, 0, 0, 0}, {kWidth, 0, 0, kWidth, 0}, {kWidth, kHeight, 0, kWidth, kHeight}, {0, kHeight, 0, 0, kHeight}};
    scene.compositor.Project(4, quad);
    scene.compositor.MapPolygon(quad, 4, &scene.textureRecord);
    benchmark::DoNotOptimize(scene.target.pixels[0]);
  }
}
BENCHMARK(BM_MeshPeerOnePolygon)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MeshFlatWarpOf59Strips(benchmark::State& state) {
  FlatScene scene;
  // The corners go row by row here, with bottom left before bottom right, unlike the outline order
  // of the quad in the peer benchmark.
  const ClTexRect whole{0, 0, kWidth, 0, 0, kHeight, kWidth, kHeight};
  for (auto _ : state) {
    // A flag whose wave has not reached the surface: flat, sixty points.
    ClMeshWarpFlag warp;
    // Setup is part of the timed pass, so the comparison with the single polygon covers building
    // the strips as well as drawing them.
    warp.Setup(scene.compositor, {kWidth / 2, kHeight / 2, 0, kWidth, kHeight, 0, 0, 0}, {0, 0, 0, 1, 1, 10, 1, 1});
    warp.Draw(scene.compositor, &scene.textureRecord, &scene.textureRecord, whole, whole, true);
    benchmark::DoNotOptimize(scene.target.pixels[0]);
  }
}
BENCHMARK(BM_MeshFlatWarpOf59Strips)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MeshFramesCrossDissolvePeer(benchmark::State& state) { SweepShow(state, ""); }
BENCHMARK(BM_MeshFramesCrossDissolvePeer)->UseRealTime()->Unit(benchmark::kMillisecond);

// One benchmark per shipped preset, each way.
const bool kRegistered = [] {
  for (const auto& [name, xml] : Presets3D()) {
    // The lambda keeps its own copy of the text, because the preset list is gone by the time the
    // benchmark runs.
    benchmark::RegisterBenchmark(("BM_MeshPictures/" + name).c_str(),
                                 [xml = xml](benchmark::State& state) { SweepPictures(state, xml); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_MeshFrames/" + name).c_str(),
                                 [xml = xml](benchmark::State& state) { SweepShow(state, xml); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
