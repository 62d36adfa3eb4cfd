// Pictures of every format the program takes from outside, decoded by the
// picture reader process with its limits and its system-call filter set, as
// the program hands them over from memory; the first byte of the input
// chooses the format, the rest is the picture. Our header checks of the
// rarer formats run here as well. No picture may cost more than the
// format's bound for the input's bytes (MostPixelsHeldBy): a check that
// accepts a header claims no more, a picture the reader hands over has no
// more pixels, and the reader's memory stays within what such a picture
// needs. A reader that crashes on an input ends as a missing picture; one
// that reports a sanitizer's finding fails the run (scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/decode_bounds.h"
#include "imaging/free_image.h"
#include "imaging/isolated_load.h"
#include "imaging/picture_header.h"

namespace {

// A run of the fuzzer keeps its inputs below this (scripts/fuzz.sh), so an
// honest decode stays far below its memory limit.
constexpr uint32_t kMaxInput = 1 << 16;
constexpr int kFormats[] = {FIF_TARGA, FIF_PSD, FIF_CUT, FIF_WBMP, FIF_PCX, FIF_RAS, FIF_IFF, FIF_KOALA,
                            FIF_PCD,   FIF_MNG, FIF_JNG, FIF_JPEG, FIF_PNG, FIF_BMP, FIF_TIFF};
constexpr size_t kFormatCount = sizeof kFormats / sizeof kFormats[0];
// The formats whose own checks hold a header's claim to the data it names.
bool BoundsByItsData(int format) {
  return format == FIF_WBMP || format == FIF_IFF || format == FIF_MNG || format == FIF_JNG;
}
// A reader holds its libraries and a few copies of a picture: the picture
// as decoded (up to 16 bytes a pixel), the 32-bit copy and the rows it sends.
constexpr int64_t kReaderBaseKilobytes = 128 * 1024;
constexpr int64_t kReaderBytesPerPixel = 24;
// Generous: a reader that is only slow is no fault here.
constexpr int kSilenceMs = 20 * 1000;
constexpr int kDeadlineMs = 60 * 1000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FreeImage_Initialise(FALSE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const int format = kFormats[data[0] % kFormatCount];
  const uint8_t* picture = data + 1;
  const auto pictureSize = static_cast<uint32_t>(size - 1);
  const uint64_t bound = MostPixelsHeldBy(format, pictureSize);

  if (HasOwnHeaderCheck(format)) {
    ClBitmapMemoryHandle handle(picture, pictureSize, nullptr);
    FreeImageIO io = ClBitmapMemoryHandle::Procs();
    uint64_t pixels = 0;
    if (OwnHeaderPixels(io, &handle, format, &pixels) && BoundsByItsData(format) && pixels > bound) abort();
  }

  if (pictureSize == 0) return 0;
  ClBitmapIoHandle handle(nullptr);
  const ClIsolatedLoad load{format, kMaxBitmapPixels, kSilenceMs, kDeadlineMs, {}};
  ClReaderPicture decoded;
  if (ReadIsolatedMemory(load, picture, pictureSize, handle, &decoded) == PICTURE_LOADED &&
      uint64_t(decoded.Width()) * uint64_t(decoded.Height()) > bound)
    abort();
  const auto boundKilobytes = static_cast<int64_t>(bound) * kReaderBytesPerPixel / 1024;
  if (IsolatedLoadCounts().lastReaderKilobytes > kReaderBaseKilobytes + boundKilobytes) abort();
  return 0;
}
