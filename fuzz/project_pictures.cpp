// Project files whose pictures are read without a progress display, as a
// frame of the preview or the export reads them: the project is loaded,
// each scene's picture is asked for its pixels, its file's bytes and a
// private copy, and frames of the first scenes are drawn, each of them
// twice (a picture that cannot be read must not be read again for every
// frame). Whatever the file holds, all of it ends within a few seconds: a
// hostile picture (a header claiming gigabytes of pixels, a reader that
// never answers) must give a missing picture quickly, not freeze the show.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "decode_bound_check.h"
#include "media/res_image_thumb.h"
#include "memory_file.h"
#include "show_setup.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
// Pictures read and frames drawn for the first few scenes only.
constexpr int kScenesRead = 3;
constexpr int kFrameWidth = 40;
constexpr int kFrameHeight = 30;
// Far beyond what any load and its frames take, far below "frozen".
constexpr auto kMaxInputTime = std::chrono::seconds(10);

void ReadPicture(ClScene* scene) {
  ClResImageThumb* image = scene->GetImage();
  if (!image) return;
  try {
    ClResourceLock hold(image, nullptr);
  } catch (const ClException&) {
  }
  ClDataBuffer bytes;
  try {
    (void)scene->GetOriginalImageData(bytes);
  } catch (const ClException&) {
  }
  ClBitmap copy;
  try {
    scene->LoadImageCopy(copy);
  } catch (const ClException&) {
  }
  if (copy.HasPixels()) fuzz::CheckDecodeBound(FIF_UNKNOWN, bytes.GetData(), bytes.GetCount(), copy.width, copy.height);
  copy.Free();
}

void ReadScenes(ClProject& project) {
  ClBitmap picture(kFrameWidth, kFrameHeight, TPL_FORMAT_BGRA);
  const int scenes = std::min(project.GetSceneCount(), kScenesRead);
  for (int i = 0; i < scenes; ++i) {
    ClScene* scene = project.GetScene(i);
    ReadPicture(scene);
    const int64_t start = scene->GetStart().GetTicks();
    const int64_t length = scene->GetDuration().GetTicks();
    scene->Release();
    if (!picture.HasPixels()) continue;
    for (const int64_t at : {start, start, start + length / 2}) fuzz::RenderFrameAt(project, picture, at);
  }
  picture.Free();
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
  const auto start = std::chrono::steady_clock::now();
  {
    ClProject project;
    try {
      project.LoadFile(input.GetPath().c_str(), nullptr);
    } catch (const ClException&) {
    }
    ReadScenes(project);
  }
  if (std::chrono::steady_clock::now() - start > kMaxInputTime) __builtin_trap();
  return 0;
}
