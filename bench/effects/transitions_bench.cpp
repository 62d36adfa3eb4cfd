// Transition work alone at 1280x720, both scenes given as finished pictures
// (each scene's stage only copies its picture into the frame), progress swept
// over 100 frames: the additive dissolve, the colour fade, the page roll and
// the wipe's combine step, beside the peer of copying both pictures into
// their frames, which every two-scene transition does first, and the wipe's
// combine beside OpenCV's blendLinear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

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
// The sweep divides by kSweepFrames - 1, so a value of 1 here would divide by zero.
constexpr int kSweepFrames = 100;

// A smooth picture that differs per seed.
ClBitmap MakePicture(int seed) {
  // The pixels belong to the caller, who has to call Free on the returned bitmap; Scenes does so
  // in its destructor.
  ClBitmap picture(kWidth, kHeight, TPL_FORMAT_BGRA);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride;
    for (int x = 0; x < kWidth; ++x) {
      // The cast keeps the low eight bits, so a seeded gradient can wrap: at x = 1279 the ramp
      // gives 254, and seed 1 adds 40, which makes 294 and is stored as 38.
      row[4 * x + 0] = static_cast<uint8_t>(x * 255 / kWidth + seed * 40);
      row[4 * x + 1] = static_cast<uint8_t>(y * 255 / kHeight + seed * 90);
      row[4 * x + 2] = static_cast<uint8_t>((x + y + seed * 300) / 8);
      row[4 * x + 3] = 255;
    }
  }
  return picture;
}

// Copies row by row because the two strides may differ. The size comes from the target alone, so
// the picture must be at least as large, and both must hold four bytes per pixel.
void CopyInto(TPLImage* target, const ClBitmap& picture) {
  for (int y = 0; y < target->height; ++y) {
    std::memcpy(target->pixels + static_cast<ptrdiff_t>(y) * target->stride,
                picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride, static_cast<size_t>(target->width) * 4);
  }
}

// Stands in for a scene at the lowest cost, ignoring the request's progress. It keeps only a
// reference, so the picture must outlive the stage; in Sweep the Scenes object is declared first
// for that reason.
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

// Takes over the caller's new transition and ends it with Release. The callers keep their
// ClResourceManager as a local, so it is still alive when that happens.
void Sweep(benchmark::State& state, ClTransition* transition) {
  Scenes scenes;
  CopyStage a(scenes.a), b(scenes.b);
  ClFrame frame(scenes.target, ClTime(), FRAME_FULL, 1.0f);
  int index = 0;
  for (auto _ : state) {
    // A new request each time keeps anything a transition writes into it from reaching the next
    // frame.
    ClSceneRenderRequest request;
    request.frame = &frame;
    // Dividing by 99 rather than 100 lets the sweep reach both ends: index 0 gives 0.0, index 99
    // gives 1.0, and index 100 starts again at 0.0.
    request.progress = (index++ % kSweepFrames) / double(kSweepFrames - 1);
    transition->Render(&request, &a, &b);
    benchmark::DoNotOptimize(scenes.target.pixels[0]);
  }
  // The rate is taken over wall time, because the benchmarks that set it are registered with
  // UseRealTime.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  transition->Release();
}

// The peer: both scenes copied into their frames.
void BM_PeerCopyBothScenes(benchmark::State& state) {
  Scenes scenes;
  // A second destination, so that the two copies write to separate memory as two scene frames
  // would.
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
  // Linear keys from (0, 0) to (1, 1) are meant to pass the swept progress on unchanged, so the
  // page moves evenly over the frames.
  roll->GetProgress().SetType(ClKeyTrack::kTypeLinear);
  roll->GetProgress().InsertKey(ClKey1(0.0, 0.0));
  roll->GetProgress().InsertKey(ClKey1(1.0, 1.0));
  roll->GetProgress().ComputeTangents();
  // Radius and direction stay fixed over the sweep, which leaves progress as the one thing that
  // changes between frames.
  roll->GetRadius().SetStaticValue(0.5);
  roll->GetDirection().SetStaticValue(0.6);
  Sweep(state, roll);
}
BENCHMARK(BM_PageRollCurl)->UseRealTime();

// The wipe's combine step alone (a diagonal map, sharpness 0) beside
// OpenCV's blendLinear with the same per-pixel weights, at four progress
// values in turn.
constexpr int kWipeSteps = 4;

struct WipeSetup {
  ClBitmap map{kWidth, kHeight, TPL_FORMAT_GRAY};
  int offsets[kWipeSteps];
  WipeSetup() {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // The divisor 1998 is the largest x + y, so the map runs from 0 in the top left corner to
        // 255 in the bottom right.
        map.pixels[y * map.stride + x] = static_cast<uint8_t>((x + y) * 255 / (kWidth + kHeight - 2));
      }
    }
    // Takes the middle of each quarter of the wipe, which gives the offsets 192, 64, -64 and -192.
    // At 192 a map value of 0 weighs A at 0.75 and values from 64 up give it fully; at -192 values
    // up to 192 give A nothing.
    for (int i = 0; i < kWipeSteps; ++i) offsets[i] = static_cast<int>((1 - 2 * (i + 0.5) / kWipeSteps) * 256);
  }
  ~WipeSetup() { map.Free(); }
  // The weight of A (0..1) at a map value, as the ramp gives it.
  float WeightOfA(int step, int m) const { return std::clamp(offsets[step] + m, 0, 256) / 256.0f; }
};

void BM_WipeCombine(benchmark::State& state) {
  Scenes scenes;
  WipeSetup wipe;
  int index = 0;
  for (auto _ : state) {
    const int step = index++ % kWipeSteps;
    benchmark::DoNotOptimize(RampBlend(&scenes.target, &scenes.a, &scenes.b, &wipe.map, wipe.offsets[step], 256));
  }
}
BENCHMARK(BM_WipeCombine)->UseRealTime();

void BM_WipeCombineOpenCvPeer(benchmark::State& state) {
  Scenes scenes;
  WipeSetup wipe;
  // The three Mats wrap the pixels of scenes without copying them, so scenes has to outlive them.
  const cv::Mat a(kHeight, kWidth, CV_8UC4, scenes.a.pixels, static_cast<size_t>(scenes.a.stride));
  const cv::Mat b(kHeight, kWidth, CV_8UC4, scenes.b.pixels, static_cast<size_t>(scenes.b.stride));
  // Size and type match what blendLinear produces, so it writes into this memory. With a mismatch
  // it would allocate its own, and the target would stay untouched.
  cv::Mat out(kHeight, kWidth, CV_8UC4, scenes.target.pixels, static_cast<size_t>(scenes.target.stride));
  std::vector<cv::Mat> weightsA, weightsB;
  for (int step = 0; step < kWipeSteps; ++step) {
    // Must be created inside the loop: push_back shares a Mat's data instead of copying it, so a
    // single pair reused for all steps would leave every entry with the last step's weights.
    cv::Mat wa(kHeight, kWidth, CV_32FC1), wb(kHeight, kWidth, CV_32FC1);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        wa.at<float>(y, x) = wipe.WeightOfA(step, wipe.map.pixels[y * wipe.map.stride + x]);
        wb.at<float>(y, x) = 1.0f - wa.at<float>(y, x);
      }
    }
    weightsA.push_back(wa);
    weightsB.push_back(wb);
  }
  int index = 0;
  for (auto _ : state) {
    const size_t step = static_cast<size_t>(index++ % kWipeSteps);
    // The weights were built before the timed loop, so only the blend itself is measured.
    cv::blendLinear(a, b, weightsA[step], weightsB[step], out);
    benchmark::DoNotOptimize(scenes.target.pixels[0]);
  }
}
BENCHMARK(BM_WipeCombineOpenCvPeer)->UseRealTime();

}  // namespace
