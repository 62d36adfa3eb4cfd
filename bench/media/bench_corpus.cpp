/*
 * Creates the benchmark photo and its linked copies on demand in a temporary folder named after
 * the process id. Asking for a copy creates the photo if needed, which in turn creates the folder,
 * so callers need no setup order. The folder and photo path are function statics, so each is made
 * once, and the folder goes with its contents at normal process exit.
 */
#include "bench/media/bench_corpus.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "imaging/free_image.h"

namespace benchmedia {
namespace {

constexpr int kJpegQuality = 90;

struct CorpusFolder {
  CorpusFolder() {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vr_media_bench_" + std::to_string(getpid());
    std::filesystem::create_directories(path);
  }
  ~CorpusFolder() { std::filesystem::remove_all(path); }
  std::string path;
};

// A photo-like picture: gradients and waves, discs, thin lines and grain.
void WritePhoto(const std::string& path) {
  FIBITMAP* bitmap = FreeImage_Allocate(kPhotoWidth, kPhotoHeight, 24);
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> grain(-6, 6);
  for (int y = 0; y < kPhotoHeight; ++y) {
    // FreeImage stores scan lines bottom-up, so the row index is flipped to make y = 0 the top of
    // the picture.
    BYTE* row = FreeImage_GetScanLine(bitmap, kPhotoHeight - 1 - y);
    for (int x = 0; x < kPhotoWidth; ++x) {
      const double fx = x / double(kPhotoWidth);
      const double fy = y / double(kPhotoHeight);
      double r = 120 + 90 * std::sin(fx * 7.1 + fy * 2.3);
      double g = 110 + 80 * std::cos(fy * 5.7 - fx * 1.9);
      double b = 100 + 70 * std::sin((fx + fy) * 11.0);
      const double dx = fx - 0.6, dy = fy - 0.4;
      if (dx * dx + dy * dy < 0.02) r = 230, g = 200, b = 40;
      if ((x + 3 * y) % 997 < 3) r = g = b = 250;
      const int n = grain(random);
      row[x * 3 + 0] = static_cast<BYTE>(std::clamp(b + n, 0.0, 255.0));
      row[x * 3 + 1] = static_cast<BYTE>(std::clamp(g + n, 0.0, 255.0));
      row[x * 3 + 2] = static_cast<BYTE>(std::clamp(r + n, 0.0, 255.0));
    }
  }
  FreeImage_Save(FIF_JPEG, bitmap, path.c_str(), kJpegQuality);
  FreeImage_Unload(bitmap);
}

}  // namespace

const std::string& Folder() {
  static CorpusFolder folder;
  return folder.path;
}

const std::string& Photo() {
  static const std::string path = [] {
    std::string p = Folder() + "/photo.jpg";
    WritePhoto(p);
    return p;
  }();
  return path;
}

std::string PhotoCopy(int index) {
  const std::string path = Folder() + "/photo_" + std::to_string(index) + ".jpg";
  // An index asked for again reuses its link, since creating an existing one would throw.
  if (!std::filesystem::exists(path)) std::filesystem::create_hard_link(Photo(), path);
  return path;
}

}  // namespace benchmedia
