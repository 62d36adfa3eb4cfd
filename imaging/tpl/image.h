// The processing library's picture record and its image functions.
//
// A TPLImage describes a block of pixels in one of five formats; it never owns
// anything by itself (whoever called TPLCreateImage frees the pixels with
// TPLFreeImage). Every function returns a TPL result code and never throws.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "plugin_api/picture.h"

VR_DECLARE_HANDLE(HBITMAP);

// Colour kinds: how the four bytes of a packed colour value read, low byte first.
enum {
  TPL_COLOR_YUY2 = 0,  // Y0, U, Y1, V
  TPL_COLOR_RGBA = 1,  // R, G, B, A
  TPL_COLOR_YUVA = 2,  // Y, U, V, A
  TPL_COLOR_RGB = 3,   // R, G, B; alpha counts as 255
  TPL_COLOR_GRAY = 4   // grey in the low byte
};

// Result codes.
enum {
  TPL_OK = 0,
  TPL_ERR_GDI = 1,
  TPL_ERR_NOT_READY = 2,
  TPL_ERR_PARAM = 3,
  TPL_ERR_FORMAT = 4,
  TPL_ERR_SIZE = 5,
  TPL_ERR_NULL = 6,
  TPL_ERR_MEMORY = 7
};

// Alpha-weighted operations take weights in 1/4096 units.
enum { TPL_WEIGHT_FULL = 4096 };

// A packed colour value together with its kind.
struct TPLColor {
  uint32_t value;
  int32_t kind;
};

extern "C" {

[[nodiscard]] int TPLInitImage(TPLImage* image, int width, int height, int format, int stride, void* pixels);
[[nodiscard]] int TPLCreateImage(TPLImage* image, int width, int height, int format);
[[nodiscard]] int TPLFreeImage(TPLImage* image);
[[nodiscard]] int TPLCopyImage(TPLImage* dst, const TPLImage* src);
[[nodiscard]] int TPLFillImage(TPLImage* image, uint32_t color, int kind);
[[nodiscard]] int TPLBlendImage(TPLImage* dst, const TPLImage* src, int weight);
[[nodiscard]] int TPLMixImages(TPLImage* out, const TPLImage* a, const TPLImage* b, int weight, int alphaFlag);
[[nodiscard]] int TPLConvertImage(TPLImage* dst, const TPLImage* src);
[[nodiscard]] int TPLImageFromBitmap(TPLImage* image, HBITMAP bitmap);

// Writes the colour as the four pixel bytes of a format.
[[nodiscard]] int TPLConvertColor(uint8_t* out, int format, uint32_t color, int kind);
[[nodiscard]] int TPLYuvToRgb(TPLColor* out, uint32_t yuva);
[[nodiscard]] int TPLRgbToYuv(TPLColor* out, uint32_t rgba);

// Converts src into dst's format at src's size.
[[nodiscard]] int TPLConvertPixels(TPLImage* dst, const TPLImage* src);
// Resamples src into dst's size; both images have one format.
[[nodiscard]] int TPLScalePixels(TPLImage* dst, const TPLImage* src);
[[nodiscard]] int TPLScaleGray8(uint8_t* dst, int dstWidth, int dstHeight, int dstStride, const uint8_t* src,
                                int srcWidth, int srcHeight, int srcStride);

}  // extern "C"

// Bits per pixel of a format (0 for an unknown format).
int TPLBitsPerPixel(int format);
// Bytes one row of an image occupies: whole pixel pairs for YUY2.
int64_t TPLRowBytes(int format, int width);
// Default stride: the row's bytes padded to whole 32-bit words.
int64_t TPLDefaultStride(int format, int width);
