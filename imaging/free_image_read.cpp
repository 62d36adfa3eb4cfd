#include "imaging/free_image_read.h"

#include <algorithm>
#include <cstdio>

#include "imaging/bmp_decode.h"
#include "imaging/decode_bounds.h"
#include "imaging/masked_stream.h"
#include "imaging/picture_header.h"
#include "imaging/tiff_grey_alpha.h"

int PictureLoadFlags(int format) {
  switch (format) {
    case FIF_JPEG:
      return JPEG_ACCURATE;
    case FIF_PNG:
      // A PNG shows its stored levels, as the common decoders and browsers
      // show it: its gamma chunk does not brighten or darken it.
      return PNG_IGNOREGAMMA;
    default:
      return 0;
  }
}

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
  // BMPs are read by our own reader: the library's refuses the headers and
  // codings that image editors write.
  if (format == FIF_BMP) return DecodeBmp(io, handle, std::max<uint64_t>(cost->pixels, 1));
  // So is TIFF grey with alpha: the library's takes 16-bit samples for
  // 8-bit colour and drops the alpha of 8-bit ones.
  if (format == FIF_TIFF && cost->greyAlphaTiff) return DecodeTiffGreyAlpha(io, handle, cost->pixels);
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

namespace {

constexpr int kHighByteShift = 8;
constexpr int kGreyLevels = 256;

// 16-bit grey at its own levels: the high byte of each sample, as viewers
// show it (FreeImage's conversion stretches the picture's own darkest and
// lightest samples to black and white). Null when it cannot be allocated.
FIBITMAP* GreyHighBytes(FIBITMAP* bitmap) {
  const unsigned width = FreeImage_GetWidth(bitmap);
  const unsigned height = FreeImage_GetHeight(bitmap);
  FIBITMAP* grey = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8);
  if (!grey) return nullptr;
  RGBQUAD* palette = FreeImage_GetPalette(grey);
  for (int i = 0; i < kGreyLevels; ++i) palette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  for (unsigned y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
    BYTE* out = FreeImage_GetScanLine(grey, static_cast<int>(y));
    for (unsigned x = 0; x < width; ++x) out[x] = static_cast<BYTE>(in[x] >> kHighByteShift);
  }
  return grey;
}

}  // namespace

FIBITMAP* PictureToStandard(FIBITMAP* bitmap) {
  FIBITMAP* standard = bitmap;
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
      break;
    case FIT_UINT16:
      standard = GreyHighBytes(bitmap);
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
