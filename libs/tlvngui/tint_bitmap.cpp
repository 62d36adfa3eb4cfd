/*
 * Recolours a bitmap by writing straight into its pixel memory, which needs a DIB section of 24 or
 * 32 bits; other bitmaps are left untouched.
 */
#include "libs/tlvngui/tint_bitmap.h"

#include "platform/win/gdi.h"

namespace tlvn {

bool TintBitmap(HBITMAP bitmap, COLORREF color) {
  DIBSECTION section{};
  // GetObjectA fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
  // smaller size.
  if (!bitmap || GetObjectA(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return false;
  const BITMAP& bm = section.dsBm;
  const int bytesPerPixel = bm.bmBitsPixel / 8;
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return false;
  // DIB pixels are stored blue, green, red.
  const BYTE red = GetRValue(color), green = GetGValue(color), blue = GetBValue(color);
  // Rows of a DIB section are DWORD-aligned.
  const size_t stride = (static_cast<size_t>(bm.bmWidth) * bm.bmBitsPixel + 31) / 32 * 4;
  auto* rows = static_cast<BYTE*>(bm.bmBits);
  for (LONG y = 0; y < (bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight); ++y) {
    BYTE* pixel = rows + static_cast<size_t>(y) * stride;
    for (LONG x = 0; x < bm.bmWidth; ++x, pixel += bytesPerPixel) {
      // This is kTintKey spelled out in stored byte order, so the two must change together. The
      // fourth byte of a 32-bit pixel stays as it was.
      if (pixel[0] == 0xFF && pixel[1] == 0x00 && pixel[2] == 0xFF) {
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
      }
    }
  }
  return true;
}

}  // namespace tlvn
