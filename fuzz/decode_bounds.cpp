// The header reads that bound every picture decode, alone over arbitrary
// bytes: each returns, whatever the bytes say (no division by a size the
// file sets, no product that wraps, no allocation the file asks for), for
// every format read in the program and the rarer formats' own checks; a
// cost within the bounds claims no more than its format's bound for the
// file's bytes; our reader of TIFF grey with alpha decodes what its header
// allows. The first byte chooses the format, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decode_bound_check.h"
#include "imaging/bitmap_io.h"
#include "imaging/decode_bounds.h"
#include "imaging/free_image.h"
#include "imaging/picture_header.h"
#include "imaging/tiff_grey_alpha.h"

namespace {

constexpr uint32_t kMaxInput = 1 << 16;
// Pictures decoded here are kept to this (the header reads see any size).
constexpr uint64_t kMaxDecodedPixels = 1 << 22;
constexpr int kFormats[] = {FIF_JPEG, FIF_PNG, FIF_BMP, FIF_TIFF,  FIF_WBMP, FIF_IFF,
                            FIF_MNG,  FIF_JNG, FIF_CUT, FIF_KOALA, FIF_PCX};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FreeImage_Initialise(FALSE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const int format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  const uint8_t* file = data + 1;
  const auto fileSize = static_cast<uint32_t>(size - 1);
  ClBitmapMemoryHandle handle(file, fileSize, nullptr);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  if (HasDecodeCost(format)) {
    ClDecodeCost cost;
    if (ReadDecodeCost(io, &handle, format, &cost)) {
      // What is hidden from the decoder lies in the file.
      for (const ClByteEdit& edit : cost.hidden) {
        if (edit.offset >= fileSize) abort();
      }
      // A cost within the bounds is one the file's bytes can hold.
      if (IsDecodeWithinBounds(cost, UINT64_MAX) && cost.pixels > fuzz::MostPixelsHeldByFile(format, file, fileSize))
        abort();
      // TIFF grey with alpha is decoded by our own reader: a picture it
      // gives has the header's size, at 32 bits a pixel.
      if (cost.greyAlphaTiff && IsDecodeWithinBounds(cost, kMaxDecodedPixels)) {
        ClBitmapMemoryHandle again(file, fileSize, nullptr);
        FIBITMAP* picture = DecodeTiffGreyAlpha(io, &again, cost.pixels);
        if (picture) {
          if (uint64_t{FreeImage_GetWidth(picture)} * FreeImage_GetHeight(picture) != cost.pixels ||
              FreeImage_GetBPP(picture) != 32)
            abort();
          FreeImage_Unload(picture);
        }
      }
    }
  } else {
    uint64_t pixels = 0;
    (void)OwnHeaderPixels(io, &handle, format, &pixels);
  }
  (void)MostPixelsHeldBy(format, fileSize);
  return 0;
}
