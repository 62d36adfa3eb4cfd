// 1-bit bitmaps: black and white pixels, read back as packed bits.
#include <algorithm>
#include <cstring>

#include "platform/win/gdi_objects.h"

namespace vrwin {
namespace {

// Rows of packed pixels are padded to a multiple of this many bits.
constexpr int kBitsPerRowUnit = 16;
constexpr int kBitsPerByte = 8;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// Nearer white than black: the channel sum is above the middle.
bool IsNearerWhite(QRgb pixel) {
  // Integer division makes this 382, so a grey of 127 (sum 381) becomes black and one of 128 (sum
  // 384) becomes white.
  constexpr int kMiddleSum = 3 * 255 / 2;
  return qRed(pixel) + qGreen(pixel) + qBlue(pixel) > kMiddleSum;
}

}  // namespace

// Rounds up to whole 16-bit units: 16 pixels take 2 bytes, 17 pixels take (17 + 15) / 16 * 2 = 4.
LONG MonochromeStride(int width) {
  return (width + kBitsPerRowUnit - 1) / kBitsPerRowUnit * (kBitsPerRowUnit / kBitsPerByte);
}

QRgb MonochromeOf(QRgb color) { return IsNearerWhite(color) ? kWhite : kBlack; }

// Each row is read as QRgb values, so the image must already be in a 32-bit format.
void KeepMonochrome(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = IsNearerWhite(row[x]) ? kWhite : kBlack;
  }
}

}  // namespace vrwin

using namespace vrwin;

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  BitmapObject* b = AsObject<BitmapObject>(bitmap, GdiKind::Bitmap);
  if (!b || size < 0) return 0;
  const QImage image = b->dibSection ? b->ToImage() : b->image;
  const int width = image.width(), height = image.height();
  const LONG stride = b->monochrome ? MonochromeStride(width) : static_cast<LONG>(width) * 4;
  const LONG total = stride * height;
  // With no buffer the call reports the bytes needed and copies nothing.
  if (!bits) return total;
  // Only whole rows are copied: with a stride of 4 and a size of 10, two rows fit and 8 is
  // returned.
  const LONG rows = std::min<LONG>(height, size / stride);
  auto* out = static_cast<unsigned char*>(bits);
  for (LONG y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
    unsigned char* dst = out + y * stride;
    if (!b->monochrome) {
      std::memcpy(dst, row, static_cast<size_t>(stride));
      continue;
    }
    // The pixels are black or white already: the low bit tells them apart.
    std::memset(dst, 0, static_cast<size_t>(stride));
    for (int x = 0; x < width; x += kBitsPerByte) {
      const int n = std::min(kBitsPerByte, width - x);
      unsigned bits8 = 0;
      // The leftmost pixel goes into the highest bit. At width 10 the second byte has n = 2 and
      // fills bits 7 and 6, and the rest stay 0.
      for (int k = 0; k < n; ++k) bits8 |= (row[x + k] & 1u) << (kBitsPerByte - 1 - k);
      dst[x / kBitsPerByte] = static_cast<unsigned char>(bits8);
    }
  }
  return rows * stride;
}
