// Transition work alone at 1280x720, both scenes given as finished pictures
// (each scene's stage only copies its picture into the frame), progress swept
// over 100 frames: the additive dissolve, the colour fade, the page roll and
// the wipe's combine step, beside the peer of copying both pictures into
// their frames, which every two-scene transition does first.
#include <benchmark/benchmark.h>

#include <cstring>

#include "effects/blend_transitions.h"
#include "effects/page_roll.h"
#include "imaging/bitmap.h"
#include "imaging/frame.h"
#include "imaging/pixel_ops.h"
#include "imaging/tpl/image.h"
#include "media/resource_manager.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSweepFrames = 100;

// A smooth picture that differs per seed.
ClBitmap MakePicture(int seed) {
  ClBitmap picture(kWidth, kHeight, TPL_FORMAT_BGRA);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < kWidth; ++x) {
      row[4 * x + 0] = static_cast<uint8_t>(x * 255 / kWidth + seed * 40);
      row[4 * x + 1] = static_cast<uint8_t>(y * 255 / kHeight + seed * 90);
      row[4 * x + 2] = static_cast<uint8_t>((x + y + seed * 300) / 8);
      row[4 * x + 3] = 255;
    }
  }
  return picture;
}

void CopyInto(TPLImage* target, const ClBitmap& picture) {
  for (int y = 0; y < target->height; ++y) {
    std::memcpy(target->pixels + static_cast<ptrdiff_t>(y) * target->stride,
                picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride, static_cast<size_t>(target->width) * 4);
  }
}

class CopyStage : public ClSceneStage {
 public:
  explicit CopyStage(const ClBitmap& picture) : m_picture(picture) {}
  void Render(ClSceneRenderRequest* request) override { CopyInto(&request->frame->GetImage(), m_picture); }
  int GetStageId() override { return STAGE_ID_SCENE; }

 private:
  const ClBitmap& m_picture;
};

struct Scenes {
  ClBitmap a = MakePicture(0);
  ClBitmap b = MakePicture(1);
  ClBitmap target{kWidth, kHeight, TPL_FORMAT_BGRA};
  ~Scenes() {
    a.Free();
    b.Free();
    target.Free();
  }
};

void Sweep(benchmark::State& state, ClTransition* transition) {
  Scenes scenes;
  CopyStage a(scenes.a), b(scenes.b);
  ClFrame frame(scenes.target, ClTime(), FRAME_FULL, 1.0f);
  int index = 0;
  for (auto _ : state) {
    ClSceneRenderRequest request;
    request.frame = &frame;
    request.progress = (index++ % kSweepFrames) / double(kSweepFrames - 1);
    transition->Render(&request, &a, &b);
    benchmark::DoNotOptimize(scenes.target.pixels[0]);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  transition->Release();
}

// The peer: both scenes copied into their frames.
void BM_PeerCopyBothScenes(benchmark::State& state) {
  Scenes scenes;
  ClBitmap second(kWidth, kHeight, TPL_FORMAT_BGRA);
  for (auto _ : state) {
    CopyInto(&scenes.target, scenes.a);
    CopyInto(&second, scenes.b);
    benchmark::DoNotOptimize(second.pixels[0]);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  second.Free();
}
BENCHMARK(BM_PeerCopyBothScenes)->UseRealTime();

void BM_AdditiveDissolve(benchmark::State& state) {
  ClResourceManager resources;
  Sweep(state, new ClTrnsAddDissolve(&resources));
}
BENCHMARK(BM_AdditiveDissolve)->UseRealTime();

void BM_ColorFade(benchmark::State& state) {
  ClResourceManager resources;
  Sweep(state, new ClTrnsColorFade(&resources));
}
BENCHMARK(BM_ColorFade)->UseRealTime();

void BM_PageRollCurl(benchmark::State& state) {
  ClResourceManager resources;
  auto* roll = new ClTrnsPageRoll(&resources);
  roll->GetProgress().SetType(ClKeyTrack::kTypeLinear);
  roll->GetProgress().InsertKey(ClKey1(0.0, 0.0));
  roll->GetProgress().InsertKey(ClKey1(1.0, 1.0));
  roll->GetProgress().ComputeTangents();
  roll->GetRadius().SetStaticValue(0.5);
  roll->GetDirection().SetStaticValue(0.6);
  Sweep(state, roll);
}
BENCHMARK(BM_PageRollCurl)->UseRealTime();

// The wipe's combine step alone: a diagonal map, sharpness 0.
void BM_WipeCombine(benchmark::State& state) {
  Scenes scenes;
  ClBitmap map(kWidth, kHeight, TPL_FORMAT_GRAY);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) map.pixels[y * map.stride + x] = static_cast<uint8_t>((x + y) * 255 / 1999);
  }
  int index = 0;
  for (auto _ : state) {
    const double progress = (index++ % kSweepFrames) / double(kSweepFrames - 1);
    const int offset = static_cast<int>((1 - 2 * progress) * 256);
    benchmark::DoNotOptimize(RampBlend(&scenes.target, &scenes.a, &scenes.b, &map, offset, 256));
  }
  map.Free();
}
BENCHMARK(BM_WipeCombine)->UseRealTime();

}  // namespace
