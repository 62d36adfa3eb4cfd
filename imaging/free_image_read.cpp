#include "imaging/free_image_read.h"

#include <cstdio>

#include "imaging/decode_bounds.h"
#include "imaging/masked_stream.h"
#include "imaging/picture_header.h"

int PictureLoadFlags(int format) { return format == FIF_JPEG ? JPEG_ACCURATE : 0; }

bool PictureHeaderPixels(FreeImageIO& io, fi_handle handle, int format, uint64_t* pixels) {
  const long start = io.tell_proc(handle);
  if (start < 0) return false;
  bool read = false;
  ClDecodeCost cost;
  if (HasOwnHeaderCheck(format)) {
    read = OwnHeaderPixels(io, handle, format, pixels);
  } else if (HasDecodeCost(format)) {
    read = ReadDecodeCost(io, handle, format, &cost);
    *pixels = cost.pixels;
  } else if (FreeImage_FIFSupportsNoPixels(static_cast<FREE_IMAGE_FORMAT>(format))) {
    FIBITMAP* header = FreeImage_LoadFromHandle(static_cast<FREE_IMAGE_FORMAT>(format), &io, handle,
                                                PictureLoadFlags(format) | FIF_LOAD_NOPIXELS);
    if (header) {
      *pixels = uint64_t{FreeImage_GetWidth(header)} * FreeImage_GetHeight(header);
      FreeImage_Unload(header);
      read = true;
    }
  }
  return io.seek_proc(handle, start, SEEK_SET) == 0 && read;
}

bool ReadBoundedCost(FreeImageIO& io, fi_handle handle, int format, uint64_t maxPixels, ClDecodeCost* cost) {
  const long start = io.tell_proc(handle);
  if (start < 0 || !HasDecodeCost(format)) return false;
  const bool read = ReadDecodeCost(io, handle, format, cost);
  return io.seek_proc(handle, start, SEEK_SET) == 0 && read && IsDecodeWithinBounds(*cost, maxPixels);
}

FIBITMAP* LoadCostedPicture(FreeImageIO& io, fi_handle handle, int format, int flags, ClDecodeCost* cost) {
  const auto fif = static_cast<FREE_IMAGE_FORMAT>(format);
  try {
    if (cost->hidden.empty()) return FreeImage_LoadFromHandle(fif, &io, handle, flags);
    ClMaskedStream masked(io, handle, std::move(cost->hidden));
    FreeImageIO maskedIo = ClMaskedStream::Io();
    return FreeImage_LoadFromHandle(fif, &maskedIo, &masked, flags);
  } catch (...) {
    // The picture library's readers raise on damage they do not expect
    // (an allocation a resource's size asks for): no picture.
    return nullptr;
  }
}

FIBITMAP* PictureToStandard(FIBITMAP* bitmap) {
  FIBITMAP* standard = bitmap;
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
      break;
    case FIT_RGB16:
    case FIT_RGBF:
      standard = FreeImage_ConvertTo24Bits(bitmap);
      break;
    case FIT_RGBA16:
    case FIT_RGBAF:
      standard = FreeImage_ConvertTo32Bits(bitmap);
      break;
    default:
      standard = FreeImage_ConvertToStandardType(bitmap, TRUE);
      break;
  }
  if (standard != bitmap) FreeImage_Unload(bitmap);
  if (!standard || FreeImage_GetBPP(standard) >= 24) return standard;
  FIBITMAP* widened = FreeImage_ConvertTo32Bits(standard);
  FreeImage_Unload(standard);
  return widened;
}
