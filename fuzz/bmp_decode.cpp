// Our BMP reader over arbitrary bytes, bounded as the picture reader
// bounds it (the header's cost within the decode bounds first): it returns
// a picture or none without a trap, and a picture it gives has the size its
// header claims, no more pixels than the format's bound for the input's
// bytes, and 24 or 32 bits a pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decode_bound_check.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/bmp_decode.h"
#include "imaging/decode_bounds.h"
#include "imaging/free_image.h"

namespace {

constexpr uint32_t kMaxInput = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FreeImage_Initialise(FALSE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const auto fileSize = static_cast<uint32_t>(size);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  ClDecodeCost cost;
  {
    ClBitmapMemoryHandle handle(data, fileSize, nullptr);
    if (!ReadDecodeCost(io, &handle, FIF_BMP, &cost) || !IsDecodeWithinBounds(cost, kMaxBitmapPixels)) return 0;
  }
  ClBitmapMemoryHandle handle(data, fileSize, nullptr);
  FIBITMAP* picture = DecodeBmp(io, &handle, cost.pixels);
  if (!picture) return 0;
  const unsigned width = FreeImage_GetWidth(picture), height = FreeImage_GetHeight(picture);
  const unsigned bpp = FreeImage_GetBPP(picture);
  if (uint64_t{width} * height != cost.pixels || (bpp != 24 && bpp != 32)) abort();
  fuzz::CheckDecodeBound(FIF_BMP, data, size, static_cast<int>(width), static_cast<int>(height));
  FreeImage_Unload(picture);
  return 0;
}
