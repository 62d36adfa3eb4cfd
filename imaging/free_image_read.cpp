#include "imaging/free_image_read.h"

#include <cstdio>

namespace {

// The pixels a wireless bitmap's header claims: a type and a header byte,
// then width and height as numbers of 7-bit groups (0 when it is cut short,
// the most there is when a side has more groups than any picture needs).
uint64_t WbmpPixels(FreeImageIO& io, fi_handle handle) {
  uint8_t head[2];
  if (io.read_proc(head, 1, 2, handle) != 2) return 0;
  uint64_t sides[2] = {0, 0};
  for (uint64_t& side : sides) {
    // Four groups give sides up to 2^28, more than any picture's.
    constexpr int kMaxGroups = 4;
    for (int i = 0;; ++i) {
      uint8_t byte = 0;
      if (i == kMaxGroups) return UINT64_MAX;
      if (io.read_proc(&byte, 1, 1, handle) != 1) return 0;
      side = side << 7 | (byte & 0x7Fu);
      if (!(byte & 0x80u)) break;
    }
  }
  return sides[0] * sides[1];
}

}  // namespace

int PictureLoadFlags(int format) { return format == FIF_JPEG ? JPEG_ACCURATE : 0; }

bool PictureHeaderWithinBound(FreeImageIO& io, fi_handle handle, int format, uint64_t maxPixels) {
  const long start = io.tell_proc(handle);
  if (start < 0) return false;
  if (format == FIF_WBMP) {
    // Its reader reads no header alone, but the header is two numbers.
    const uint64_t pixels = WbmpPixels(io, handle);
    io.seek_proc(handle, start, SEEK_SET);
    return pixels <= maxPixels;
  }
  if (!FreeImage_FIFSupportsNoPixels(static_cast<FREE_IMAGE_FORMAT>(format))) return true;
  FIBITMAP* header = FreeImage_LoadFromHandle(static_cast<FREE_IMAGE_FORMAT>(format), &io, handle,
                                              PictureLoadFlags(format) | FIF_LOAD_NOPIXELS);
  io.seek_proc(handle, start, SEEK_SET);
  // Without a header the full load decides (and its result is bounded too).
  if (!header) return true;
  const uint64_t pixels = uint64_t{FreeImage_GetWidth(header)} * FreeImage_GetHeight(header);
  FreeImage_Unload(header);
  return pixels <= maxPixels;
}

FIBITMAP* PictureTo32Bits(FIBITMAP* bitmap) {
  FIBITMAP* standard = bitmap;
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_RGBAF:
      break;
    case FIT_RGBF:
      standard = FreeImage_ConvertTo24Bits(bitmap);
      break;
    default:
      standard = FreeImage_ConvertToStandardType(bitmap, TRUE);
      break;
  }
  FIBITMAP* converted = standard ? FreeImage_ConvertTo32Bits(standard) : nullptr;
  if (standard && standard != bitmap) FreeImage_Unload(standard);
  FreeImage_Unload(bitmap);
  return converted;
}
