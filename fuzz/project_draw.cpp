// Project files in either stored form, drawn: small frames at the start,
// the middle and the end of each of the first scenes (the end overlaps the
// next scene, so transitions are drawn too), and an interlaced frame whose
// two fields are drawn by two threads as the export draws them. Hostile
// effect, mask, title, motion and transition values reach the drawing code
// this way. Then the project is saved and loaded again, as project_file
// checks it: drawing must not cost the saved copy any of its pictures.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "memory_file.h"
#include "project_round_trip.h"
#include "show_setup.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
// Frames of each scene are drawn for the first few scenes only.
constexpr int kScenesDrawn = 3;
constexpr int kFrameWidth = 40;
constexpr int kFrameHeight = 30;
// An odd height: the two fields differ by a row.
constexpr int kInterlacedWidth = 48;
constexpr int kInterlacedHeight = 27;
// The second field half a frame (at 25 frames a second) after the first.
constexpr int64_t kFieldTicks = ClTime::kTicksPerSecond / 50;

void DrawInterlacedFrame(ClProject& project, int64_t at) {
  ClBitmap picture(kInterlacedWidth, kInterlacedHeight, TPL_FORMAT_BGRA);
  if (!picture.HasPixels()) return;
  ClFieldFrame frame(picture, ClTime(at), FRAME_FULL, 1.0f);
  frame.SetSecondTime(ClTime(at + kFieldTicks));
  try {
    (void)project.ServeFrameRequest(&frame);
  } catch (const ClException&) {
  }
  picture.Free();
}

void DrawScenes(ClProject& project) {
  ClBitmap picture(kFrameWidth, kFrameHeight, TPL_FORMAT_BGRA);
  if (!picture.HasPixels()) return;
  const int scenes = std::min(project.GetSceneCount(), kScenesDrawn);
  for (int i = 0; i < scenes; ++i) {
    ClScene* scene = project.GetScene(i);
    const int64_t start = scene->GetStart().GetTicks();
    const int64_t length = scene->GetDuration().GetTicks();
    scene->Release();
    for (const int64_t at : {start, start + length / 2, start + std::max<int64_t>(length - 1, 0)})
      fuzz::RenderFrameAt(project, picture, at);
  }
  picture.Free();
  DrawInterlacedFrame(project, project.GetDuration().GetTicks() / 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartShow();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  fuzz::MemoryFile input(data, size);
  if (input.GetPath().empty()) return 0;
  ClProject project;
  try {
    project.LoadFile(input.GetPath().c_str(), nullptr);
  } catch (const ClException&) {
    return 0;
  }
  DrawScenes(project);
  fuzz::CheckSavedCopy(project);
  return 0;
}
