// GDI DIB sections made from a picture.
#include "imaging/bitmap.h"
#include "platform/win/gdi.h"

HBITMAP ClBitmap::CreateDIBSection() const {
  if (!HasPixels() || width <= 0 || height <= 0) return nullptr;
  const bool bgr = format == TPL_FORMAT_BGR;
  const int64_t rowBytes = bgr ? (int64_t{width} * 3 + 3) & ~int64_t{3} : int64_t{width} * 4;
  if (rowBytes * height > INT32_MAX) return nullptr;
  BITMAPINFO info = {};
  BITMAPINFOHEADER& header = info.bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  // The picture's row order is kept: top-down rows for a positive stride.
  header.biHeight = stride > 0 ? -height : height;
  header.biPlanes = 1;
  header.biBitCount = bgr ? 24 : 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(rowBytes * height);
  void* bits = nullptr;
  HBITMAP section = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) return section;
  TPLImage view;
  TPLInitImage(&view, width, height, bgr ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA, static_cast<int>(rowBytes), bits);
  if (header.biHeight > 0) {  // bottom-up rows, viewed from the last
    view.pixels += (height - 1) * rowBytes;
    view.stride = -view.stride;
  }
  if (TPLConvertImage(&view, this) != TPL_OK) {
    DeleteObject(section);
    return nullptr;
  }
  return section;
}
