/*
 * Copies the pixels of a DIB section into an image, converting format and size where needed.
 * ImageFromDibSection checks the record and allocates a buffer if the image has none, then ReadDib
 * works out the row layout. Depths of 24 and 32 bits go straight to TPLConvertImage; palette
 * depths are first expanded to BGRA, directly into the destination when format and size already
 * match.
 */
#include "imaging/tpl/dib_import.h"

#include <cstring>

namespace tpl {
namespace {

// Expands palette indices of 1, 4 or 8 bits (most significant bits first)
// into BGRA rows.
void ExpandPalette(const TPLImage& dst, const uint8_t* bits, int rowStride, int depth, const uint32_t* palette) {
  const int perByte = 8 / depth, mask = (1 << depth) - 1;
  for (int y = 0; y < dst.height; ++y) {
    const uint8_t* in = bits + static_cast<ptrdiff_t>(rowStride) * y;
    uint8_t* out = dst.pixels + static_cast<ptrdiff_t>(dst.stride) * y;
    for (int x = 0; x < dst.width; ++x) {
      // At depth 4, pixel 0 takes shift 4 and pixel 1 shift 0; at depth 1, pixel 0 takes shift 7.
      const int shift = 8 - depth * (x % perByte + 1);
      const uint32_t color = palette[(in[x / perByte] >> shift) & mask];
      std::memcpy(out + x * 4, &color, 4);
    }
  }
}

int ReadDib(TPLImage* image, const DIBSECTION& dib, const RGBQUAD* colors, unsigned colorCount) {
  const int width = dib.dsBm.bmWidth;
  const LONG rawHeight = dib.dsBmih.biHeight;
  const int depth = dib.dsBm.bmBitsPixel;
  // Widened before negating, since the lowest 32-bit value has no positive counterpart.
  const int64_t height = rawHeight < 0 ? -int64_t{rawHeight} : rawHeight;
  // Rounds the row length up to a multiple of four: 10 becomes 12.
  const int64_t rowBytes = (int64_t{dib.dsBm.bmWidthBytes} + 3) & ~int64_t{3};
  if (width <= 0 || height <= 0 || height > INT32_MAX) return TPL_ERR_SIZE;
  // The record's row length must hold the row it describes.
  if (rowBytes < (int64_t{width} * depth + 7) / 8 || rowBytes > INT32_MAX) return TPL_ERR_SIZE;
  const int stride = static_cast<int>(rawHeight > 0 ? -rowBytes : rowBytes);
  // A positive biHeight means the bottom row is stored first. The walk then starts at the last
  // stored row with a negative stride: three rows of 12 bytes start at offset 24 and step by -12.
  uint8_t* top = static_cast<uint8_t*>(dib.dsBm.bmBits) + (rawHeight > 0 ? rowBytes * (height - 1) : 0);

  if (depth == 24 || depth == 32) {
    TPLImage source;
    const int sourceFormat = depth == 24 ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA;
    if (const int r = TPLInitImage(&source, width, static_cast<int>(height), sourceFormat, stride, top)) return r;
    return TPLConvertImage(image, &source);
  }
  if (depth != 1 && depth != 4 && depth != 8) return TPL_ERR_FORMAT;

  uint32_t palette[256] = {};
  for (unsigned i = 0; i < (1u << depth); ++i) {
    const RGBQUAD c = i < colorCount && colors ? colors[i] : RGBQUAD{0, 0, 0, 0};
    // Alpha is set here because the colour table's fourth byte is not an alpha value.
    palette[i] = c.rgbBlue | (c.rgbGreen << 8) | (c.rgbRed << 16) | 0xFF000000u;
  }
  if (image->format == TPL_FORMAT_BGRA && image->width == width && image->height == height) {
    ExpandPalette(*image, top, stride, depth, palette);
    return TPL_OK;
  }
  TPLImage expanded;
  if (const int r = TPLCreateImage(&expanded, width, static_cast<int>(height), TPL_FORMAT_BGRA)) return r;
  ExpandPalette(expanded, top, stride, depth, palette);
  const int r = TPLConvertImage(image, &expanded);
  (void)TPLFreeImage(&expanded);  // made above: freeing cannot fail
  return r;
}

}  // namespace

int ImageFromDibSection(TPLImage* image, const DIBSECTION& dib, const RGBQUAD* colors, unsigned colorCount) {
  if (!image) return TPL_ERR_NULL;
  if (!dib.dsBm.bmBits) return TPL_ERR_PARAM;
  if (dib.dsBmih.biPlanes != 1 || (dib.dsBmih.biCompression != BI_RGB && dib.dsBmih.biCompression != BI_BITFIELDS))
    return TPL_ERR_FORMAT;
  bool allocated = false;
  // The caller must have set image->format even when there are no pixels, as the new buffer is
  // made in that format.
  if (!image->pixels || image->width == 0) {
    const int64_t h = dib.dsBmih.biHeight;
    if (h == INT32_MIN) return TPL_ERR_SIZE;
    if (const int r = TPLCreateImage(image, dib.dsBm.bmWidth, static_cast<int>(h < 0 ? -h : h), image->format))
      return r;
    allocated = true;
  }
  const int r = ReadDib(image, dib, colors, colorCount);
  // Only a buffer allocated in this call is freed; one the caller brought stays, whatever the
  // result.
  if (r != TPL_OK && allocated) (void)TPLFreeImage(image);  // made above: cannot fail
  return r;
}

}  // namespace tpl
