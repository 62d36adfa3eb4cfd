// Pictures decoded from memory by their content, into a new buffer and
// fitted into an existing one of another shape.
#include <cstddef>
#include <cstdint>

#include "decode_bound_check.h"
#include "imaging/bitmap.h"
#include "imaging/free_image.h"

namespace {

// Pictures larger than this are refused by the fuzzer's memory limit, not
// by the program; their headers are still read.
constexpr uint32_t kMaxInput = 1 << 20;
// Fitting a huge picture (a small file may claim 50 million pixels) is only
// slow under the fuzzer's instrumentation: pictures up to this are fitted.
constexpr int64_t kMaxFittedPixels = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FreeImage_Initialise(FALSE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  ClBitmap picture;
  if (picture.LoadMemory(data, uint32_t(size), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 0, 255))) {
    fuzz::CheckDecodeBound(FIF_UNKNOWN, data, size, picture.width, picture.height);
    if (int64_t{picture.width} * picture.height <= kMaxFittedPixels) {
      ClBitmap fitted(7, 5, TPL_FORMAT_BGR);
      if (fitted.HasPixels())
        fitted.LoadMemory(data, uint32_t(size), BITMAP_FILE_UNKNOWN, nullptr, ClRgb(0, 0, 255, 255));
      fitted.Free();
    }
    picture.Free();
  }
  return 0;
}
