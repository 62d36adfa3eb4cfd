// Reading a GDI DIB section into an image.
#include "imaging/tpl/dib_import.h"
#include "imaging/tpl/image.h"
#include "platform/win/gdi.h"

extern "C" int TPLImageFromBitmap(TPLImage* image, HBITMAP bitmap) {
  if (!image) return TPL_ERR_NULL;
  DIBSECTION dib{};
  if (!bitmap || GetObjectA(bitmap, sizeof dib, &dib) != static_cast<int>(sizeof dib)) return TPL_ERR_PARAM;
  // Palette depths: the colour table is read through a memory context the
  // bitmap is selected into.
  RGBQUAD colors[256];
  unsigned colorCount = 0;
  const int depth = dib.dsBm.bmBitsPixel;
  if (depth == 1 || depth == 4 || depth == 8) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return TPL_ERR_GDI;
    HGDIOBJ previous = SelectObject(dc, bitmap);
    colorCount = GetDIBColorTable(dc, 0, 1u << depth, colors);
    SelectObject(dc, previous);
    DeleteDC(dc);
  }
  return tpl::ImageFromDibSection(image, dib, colors, colorCount);
}
