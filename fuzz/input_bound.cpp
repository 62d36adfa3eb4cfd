// The program's own read of an outside picture's header (imaging/input_bound.h)
// over arbitrary bytes, as the load names them (each format whose header the
// program reads, and none, when the signature tells): it reads within the
// input and never bounds a picture above the pixel bound, nor above the size
// its header gives once it read one.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/bitmap_limits.h"
#include "imaging/free_image.h"
#include "imaging/input_bound.h"

namespace {

constexpr int kNamedFormats[] = {FIF_UNKNOWN, FIF_JPEG, FIF_PNG, FIF_BMP, FIF_TIFF, FIF_TARGA, FIF_PSD, FIF_PCX};
// Bytes before the picture, as a project's embedded entry has them.
constexpr uint64_t kOffset = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int file = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (file < 0) return 0;
  const uint8_t before[kOffset] = {0xFF, 0xD8, 0xFF};
  if (write(file, before, sizeof before) != static_cast<ssize_t>(sizeof before) ||
      (size > 0 && write(file, data, size) != static_cast<ssize_t>(size))) {
    close(file);
    return 0;
  }
  for (const int format : kNamedFormats) {
    const ClInputBound bound = ReadInputBound(format, file, kOffset, size, kMaxBitmapPixels);
    if (bound.mostPixels > kMaxBitmapPixels) abort();
    if (bound.headerPixels > 0 && bound.mostPixels > bound.headerPixels) abort();
  }
  close(file);
  return 0;
}
