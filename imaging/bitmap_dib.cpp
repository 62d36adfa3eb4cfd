// GDI DIB sections made from a picture and read into one; bitmap resources.
#include "core/module.h"
#include "core/progress.h"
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
  const int viewFormat = bgr ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA;
  const bool viewed = TPLInitImage(&view, width, height, viewFormat, static_cast<int>(rowBytes), bits) == TPL_OK;
  if (viewed && header.biHeight > 0) {  // bottom-up rows, viewed from the last
    view.pixels += (height - 1) * rowBytes;
    view.stride = -view.stride;
  }
  if (!viewed || TPLConvertImage(&view, this) != TPL_OK) {
    DeleteObject(section);
    return nullptr;
  }
  return section;
}

bool ClBitmap::FromHBITMAP(HBITMAP bitmap, int newFormat, int newBitsPerPixel) {
  format = newFormat;
  bitsPerPixel = newBitsPerPixel;
  if (pixels == kNoBuffer) pixels = nullptr;  // a layout without a buffer receives a new one
  return TPLImageFromBitmap(this, bitmap) == TPL_OK;
}

namespace {

// Deletes the bitmap on every way out.
struct BitmapHolder {
  explicit BitmapHolder(HBITMAP b) : bitmap(b) {}
  ~BitmapHolder() {
    if (bitmap) DeleteObject(bitmap);
  }
  BitmapHolder(const BitmapHolder&) = delete;
  BitmapHolder& operator=(const BitmapHolder&) = delete;
  HBITMAP bitmap;
};

}  // namespace

bool ClBitmap::LoadFileOrResource(const char* nameOrId, ClProgress* progress, ClRgb fill) {
  if (!nameOrId) return false;
  if (!IS_INTRESOURCE(nameOrId)) {
    // The file reader counts in bytes; the resource steps below in percent.
    const double scale = progress ? progress->GetScale() : 0;
    if (LoadFile(nameOrId, BITMAP_FILE_UNKNOWN, progress, fill)) return true;
    if (progress) progress->SetScale(scale);
  }
  if (progress) progress->Set(10);
  BitmapHolder resource(ClModule::LoadBitmap(nameOrId));
  if (!resource.bitmap) return false;
  if (progress && !progress->Set(90)) return false;
  const bool loaded = FromHBITMAP(resource.bitmap, TPL_FORMAT_BGRA, 32);
  if (progress) progress->Set(100);
  return loaded;
}
