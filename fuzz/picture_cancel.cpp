// Pictures loaded with a progress display that cancels after some of its
// reports, in each format the program reads (by the file's extension, as a
// picture file is loaded) and from memory or from a file. The first byte of
// the input says after how many reports (up to 15) the load is cancelled, the second
// the format (its top bit: from a file); the rest is the picture. The load
// must end, with a picture or without one, cancelled or not.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/progress.h"
#include "decode_bound_check.h"
#include "imaging/bitmap.h"
#include "imaging/free_image.h"

namespace {

constexpr uint32_t kMaxInput = 1 << 20;
constexpr uint8_t kFromFileBit = 0x80;
constexpr int kHeaderBytes = 2;
// The display is let run every tenth of a second while a reader process
// works: a reader that hangs is cancelled after at most this many reports.
constexpr int kMostReports = 16;

// The formats the program reads; unknown: found by the content.
constexpr int kFormats[] = {BITMAP_FILE_UNKNOWN,
                            FIF_JPEG,
                            FIF_PNG,
                            FIF_BMP,
                            FIF_TIFF,
                            FIF_TARGA,
                            FIF_WBMP,
                            FIF_PSD,
                            FIF_CUT,
                            FIF_PCX,
                            FIF_RAS,
                            FIF_IFF,
                            FIF_KOALA,
                            FIF_PCD,
                            FIF_MNG,
                            FIF_JNG};
constexpr size_t kFormatCount = sizeof kFormats / sizeof kFormats[0];

class CancellingProgress : public ClProgress {
 public:
  explicit CancellingProgress(int reports) : m_reports(reports) {}
  void SetText(const char*) override {}
  void GetText(ClString& out) override { out = ""; }
  void OnUpdate() override {
    if (++m_seen > m_reports) SetCancelled(true);
  }

 private:
  int m_reports;
  int m_seen = 0;
};

std::string TempFile() {
  const char* folder = getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/picture_cancel_" + std::to_string(getpid());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FreeImage_Initialise(FALSE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes || size > kMaxInput) return 0;
  CancellingProgress progress(data[0] % kMostReports);
  const int format = kFormats[(data[1] & ~kFromFileBit) % kFormatCount];
  const bool fromFile = data[1] & kFromFileBit;
  const uint8_t* picture = data + kHeaderBytes;
  const auto pictureSize = static_cast<uint32_t>(size - kHeaderBytes);

  ClBitmap loaded;
  bool ok;
  if (fromFile) {
    const std::string path = TempFile();
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return 0;
    fwrite(picture, 1, pictureSize, file);
    fclose(file);
    ok = loaded.LoadFile(path.c_str(), format, &progress, ClRgb(0, 0, 0, 255));
    remove(path.c_str());
  } else {
    ok = loaded.LoadMemory(picture, pictureSize, format, &progress, ClRgb(0, 0, 0, 255));
  }
  if (ok != loaded.HasPixels()) abort();
  if (ok && progress.IsCancelled()) abort();  // a cancelled load gives no picture
  if (ok) fuzz::CheckDecodeBound(format, picture, pictureSize, loaded.width, loaded.height);
  loaded.Free();
  return 0;
}
