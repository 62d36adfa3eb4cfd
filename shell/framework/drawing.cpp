/*
 * Wraps the GDI calls for gradients, alpha blending and stretched pictures, and computes a centred
 * fit. The two CDC helpers pass a missing context on as a null handle. StretchPicture fills
 * whatever target it gets, so a caller that wants the proportions kept takes the target from
 * FittedRect.
 */
#include "shell/framework/drawing.h"

#include <cstdint>
#include <cstdlib>

#include "ui/classlib/dc.h"

namespace {

constexpr int kChannelShift = 8;  // 8-bit channels become the high byte of 16
constexpr COLOR16 kOpaque = 0xFF00;
constexpr BYTE kFullAlpha = 255;

TRIVERTEX Vertex(LONG x, LONG y, COLORREF color) {
  return TRIVERTEX{x,
                   y,
                   static_cast<COLOR16>(GetRValue(color) << kChannelShift),
                   static_cast<COLOR16>(GetGValue(color) << kChannelShift),
                   static_cast<COLOR16>(GetBValue(color) << kChannelShift),
                   kOpaque};
}

}  // namespace

BOOL GradientFillRect(CDC* dc, const RECT& rect, COLORREF from, COLORREF to, BOOL horizontal) {
  const TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.bottom, to)};
  // The mesh names the vertices by index: 0 is the upper left corner, 1 the lower right.
  const GRADIENT_RECT mesh{0, 1};
  return GradientFill(dc ? dc->GetSafeHdc() : nullptr, vertices, 2, &mesh, 1,
                      horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

BOOL AlphaBlendDC(CDC* dst, int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                  int srcHeight) {
  // A constant alpha of 255 leaves the per-pixel alpha alone in charge; GDI expects the source's
  // colours to be multiplied by it already.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, kFullAlpha, AC_SRC_ALPHA};
  return AlphaBlend(dst ? dst->GetSafeHdc() : nullptr, x, y, width, height, src ? src->GetSafeHdc() : nullptr, srcX,
                    srcY, srcWidth, srcHeight, blend);
}

BOOL StretchPicture(HDC dc, const TPLImage& picture, const RECT& target) {
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || picture.bitsPerPixel <= 0) return FALSE;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  // The width comes from the stride so that GDI steps through the rows correctly. A 24-bit picture
  // 100 wide with a stride of 304 gives 304 * 8 / 24 = 101, which GDI pads to 304 bytes; 100 would
  // give 300 and shear the picture.
  header.biWidth = picture.stride ? std::abs(picture.stride) * 8 / picture.bitsPerPixel : picture.width;
  // A negative height tells GDI that the top row comes first in memory.
  header.biHeight = picture.stride >= 0 ? -picture.height : picture.height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(picture.bitsPerPixel);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(picture.height * std::abs(picture.stride));
  // With a negative stride, pixels points at the top row, which is last in memory. GDI wants the
  // lowest address: for 4 rows of stride -16 that is 48 bytes lower.
  const uint8_t* bits = picture.stride >= 0
                            ? picture.pixels
                            : picture.pixels + static_cast<ptrdiff_t>(picture.height - 1) * picture.stride;
  ::SetStretchBltMode(dc, HALFTONE);
  return ::StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                         picture.width, picture.height, bits, reinterpret_cast<const BITMAPINFO*>(&header),
                         DIB_RGB_COLORS, SRCCOPY) != 0;
}

RECT FittedRect(int width, int height, const RECT& box) {
  const int64_t boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return RECT{box.left, box.top, box.left, box.top};
  int64_t w = boxWidth, h = boxHeight;
  // Compares the shapes by 64-bit products. A 400 x 200 picture in a 100 x 100 box gives 20000
  // against 40000, so the width stays 100, the height becomes 50 and the top moves down by 25.
  if (boxWidth * height > boxHeight * width)
    w = boxHeight * width / height;
  else
    h = boxWidth * height / width;
  const LONG left = box.left + static_cast<LONG>((boxWidth - w) / 2),
             top = box.top + static_cast<LONG>((boxHeight - h) / 2);
  return RECT{left, top, left + static_cast<LONG>(w), top + static_cast<LONG>(h)};
}
