/*
 * Converts pixel rows between stored DIB layouts and Format_RGB32 images, and works out where the
 * parts of a packed DIB lie. LocatePackedDib checks sizes and yields offsets; the block at
 * colorsAt is what the two converters take as `colors`, either a colour table or the three masks.
 * Both converters walk the rows through DibStride and get their channels from Masks, so reading
 * and writing agree on the layout. DibToImage widens channels with Expand or looks up the table,
 * while ImageToDib narrows them with Pack or searches the table with NearestColor. Nothing is kept
 * between calls.
 */
#include "platform/win/dib_convert.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vrwin {
namespace {

// Bytes of the three BI_BITFIELDS masks (red, green, blue).
constexpr size_t kMaskBytes = 3 * sizeof(uint32_t);

bool IsSupportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Only uncompressed rows pass; run-length layouts are refused because the converters address each
// pixel directly from its x.
bool IsSupportedLayout(const BITMAPINFOHEADER& h) {
  if (!IsSupportedDepth(h.biBitCount)) return false;
  return h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32));
}

// Shift and width of a bit mask, for 16- and 32-bit BI_BITFIELDS layouts.
struct Channel {
  uint32_t mask;
  int shift;
  int bits;
};

// The lowest run of set bits of a mask is the channel (a mask of all 32
// bits included).
Channel MakeChannel(uint32_t mask) {
  Channel c{mask, 0, 0};
  // A zero mask has to leave here: the loop below would find no set bit and shift past the word's
  // width.
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1)) ++c.bits;
  return c;
}

// The 64-bit shift keeps a 32-bit wide channel defined, giving 0xFFFFFFFF.
uint64_t ChannelMax(const Channel& c) { return (uint64_t{1} << c.bits) - 1; }

// Scales a channel to 0..255, rounding to nearest by adding half the divisor. A 5-bit 16 gives (16
// * 255 + 15) / 31 = 132. An absent channel reads as 0.
int Expand(uint32_t value, const Channel& c) {
  if (!c.bits) return 0;
  const uint64_t v = (value & c.mask) >> c.shift;
  const uint64_t max = ChannelMax(c);
  return static_cast<int>((v * 255 + max / 2) / max);
}

// The reverse of Expand, with the same rounding: 132 in a 5-bit channel gives (132 * 31 + 127) /
// 255 = 16 again, then moves to the channel's place.
uint32_t Pack(int value, const Channel& c) {
  if (!c.bits) return 0;
  const uint64_t max = ChannelMax(c);
  return static_cast<uint32_t>(((static_cast<uint64_t>(value) * max + 127) / 255) << c.shift);
}

// With BI_BITFIELDS, `colors` holds three 32-bit masks instead of palette entries. Without them,
// 16-bit pixels are taken as 5-5-5 and other depths as 8-8-8.
void Masks(const BITMAPINFOHEADER& h, const RGBQUAD* colors, Channel* r, Channel* g, Channel* b) {
  if (h.biCompression == BI_BITFIELDS && colors) {
    uint32_t m[3];
    std::memcpy(m, colors, sizeof m);
    *r = MakeChannel(m[0]);
    *g = MakeChannel(m[1]);
    *b = MakeChannel(m[2]);
  } else if (h.biBitCount == 16) {
    *r = MakeChannel(0x7C00);
    *g = MakeChannel(0x03E0);
    *b = MakeChannel(0x001F);
  } else {
    *r = MakeChannel(0xFF0000);
    *g = MakeChannel(0x00FF00);
    *b = MakeChannel(0x0000FF);
  }
}

// Picks the smallest squared RGB distance; on a tie the lower index wins, and an empty table gives
// 0. The starting distance exceeds the largest possible one, 3 * 255 * 255 = 195075.
int NearestColor(QRgb pixel, const RGBQUAD* colors, int count) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < count; ++i) {
    const int dr = qRed(pixel) - colors[i].rgbRed;
    const int dg = qGreen(pixel) - colors[i].rgbGreen;
    const int db = qBlue(pixel) - colors[i].rgbBlue;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (!d) break;
    }
  }
  return best;
}

}  // namespace

// Rounds the row's bits up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, so 3 words or
// 12 bytes.
size_t DibStride(int width, int bitsPerPixel) {
  return ((static_cast<size_t>(std::abs(width)) * bitsPerPixel + 31) / 32) * 4;
}

// A biClrUsed of 0 means a full table, and a larger count than the depth can index is cut down: at
// 4 bits both 0 and 300 give 16.
int DibColorCount(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  return h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount)) : 1 << h.biBitCount;
}

bool LocatePackedDib(const BITMAPINFOHEADER& h, size_t size, int rows, PackedDibLayout* layout) {
  if (size < sizeof(BITMAPINFOHEADER) || h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return false;
  if (h.biWidth <= 0 || rows <= 0 || !IsSupportedLayout(h)) return false;
  PackedDibLayout l;
  l.colorsAt = h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    l.colorCount = 3;
    if (h.biSize >= sizeof(BITMAPINFOHEADER) + kMaskBytes) {
      l.colorsAt = sizeof(BITMAPINFOHEADER);  // inside a V4/V5 header
      l.bitsAt = h.biSize;
    } else if (h.biSize == sizeof(BITMAPINFOHEADER)) {
      l.bitsAt = h.biSize + kMaskBytes;
    } else {
      return false;  // a header of 41 to 51 bytes holds no masks
    }
  } else {
    l.colorCount = DibColorCount(h);
    l.bitsAt = h.biSize + static_cast<size_t>(l.colorCount) * sizeof(RGBQUAD);
  }
  // Must come before the subtraction below, which would wrap around for an offset past the end.
  if (l.bitsAt > size) return false;
  const size_t stride = DibStride(h.biWidth, h.biBitCount);
  // Dividing the space left avoids overflow in rows * stride; the stride is at least 4 because the
  // width is positive. Once this passes, the product below fits in the block.
  if (static_cast<size_t>(rows) > (size - l.bitsAt) / stride) return false;
  l.bitsSize = stride * static_cast<size_t>(rows);
  *layout = l;
  return true;
}

QImage DibToImage(const BITMAPINFOHEADER& h, const RGBQUAD* colors, int colorCount, const void* bits) {
  const int width = h.biWidth;
  // INT_MIN is refused because its absolute value does not fit an int.
  if (!bits || width <= 0 || h.biHeight == 0 || h.biHeight == INT_MIN || !IsSupportedLayout(h)) return QImage();
  const int height = std::abs(h.biHeight);
  const int bpp = h.biBitCount;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return QImage();  // more than the toolkit allocates
  const size_t stride = DibStride(width, bpp);
  Channel cr, cg, cb;
  Masks(h, colors, &cr, &cg, &cb);
  // An index beyond the table, or a missing table, gives black instead of a read past the entries.
  auto paletteColor = [&](int index) -> QRgb {
    if (!colors || index >= colorCount) return qRgb(0, 0, 0);
    return qRgb(colors[index].rgbRed, colors[index].rgbGreen, colors[index].rgbBlue);
  };
  for (int y = 0; y < height; ++y) {
    // A positive height means the bottom row is stored first: with 10 rows, image row 0 comes from
    // stored row 9.
    const int sourceRow = h.biHeight > 0 ? height - 1 - y : y;
    const auto* row = static_cast<const unsigned char*>(bits) + sourceRow * stride;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    switch (bpp) {
      case 1:
        // The leftmost pixel sits in the highest bit of each byte.
        for (int x = 0; x < width; ++x) out[x] = paletteColor((row[x >> 3] >> (7 - (x & 7))) & 1);
        break;
      case 4:
        // Even x takes the high half of the byte, odd x the low half.
        for (int x = 0; x < width; ++x) out[x] = paletteColor((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
        break;
      case 8:
        for (int x = 0; x < width; ++x) out[x] = paletteColor(row[x]);
        break;
      case 16:
        for (int x = 0; x < width; ++x) {
          const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
          out[x] = qRgb(Expand(v, cr), Expand(v, cg), Expand(v, cb));
        }
        break;
      case 24:
        // Bytes are stored blue, green, red, hence the reversed indexes.
        for (int x = 0; x < width; ++x) out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
      case 32:
        if (h.biCompression == BI_RGB) {
          for (int x = 0; x < width; ++x) out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        } else {
          for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            out[x] = qRgb(Expand(v, cr), Expand(v, cg), Expand(v, cb));
          }
        }
        break;
    }
  }
  return image;
}

// Only the area common to both is written; rows and columns beyond the image keep their old
// contents. The caller's buffer must hold the full stride for every row of the header's height.
void ImageToDib(const QImage& source, const BITMAPINFOHEADER& h, const RGBQUAD* colors, int colorCount, void* bits) {
  const int width = h.biWidth;
  const int height = std::abs(h.biHeight);
  const int bpp = h.biBitCount;
  if (!bits || width <= 0 || height <= 0) return;
  // Brings any source format to 32-bit pixels, so that the scan lines can be read as QRgb.
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const size_t stride = DibStride(width, bpp);
  Channel cr, cg, cb;
  Masks(h, colors, &cr, &cg, &cb);
  for (int y = 0; y < std::min(height, image.height()); ++y) {
    const int targetRow = h.biHeight > 0 ? height - 1 - y : y;
    auto* row = static_cast<unsigned char*>(bits) + targetRow * stride;
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const int w = std::min(width, image.width());
    for (int x = 0; x < w; ++x) {
      const QRgb p = in[x];
      switch (bpp) {
        case 1: {
          const int bit = 7 - (x & 7);
          // Clears and sets just this pixel's bit, so the other seven pixels sharing the byte
          // survive.
          row[x >> 3] =
              static_cast<unsigned char>((row[x >> 3] & ~(1 << bit)) | (NearestColor(p, colors, colorCount) << bit));
          break;
        }
        case 4: {
          const int shift = (x & 1) ? 0 : 4;
          // The neighbour in the other half of the byte is kept; x = 3 changes the low half of
          // byte 1.
          row[x >> 1] = static_cast<unsigned char>((row[x >> 1] & ~(15 << shift)) |
                                                   (NearestColor(p, colors, colorCount) << shift));
          break;
        }
        case 8:
          row[x] = static_cast<unsigned char>(NearestColor(p, colors, colorCount));
          break;
        case 16: {
          const uint32_t v = Pack(qRed(p), cr) | Pack(qGreen(p), cg) | Pack(qBlue(p), cb);
          row[2 * x] = v & 0xFF;
          row[2 * x + 1] = (v >> 8) & 0xFF;
          break;
        }
        case 24:
          row[3 * x] = static_cast<unsigned char>(qBlue(p));
          row[3 * x + 1] = static_cast<unsigned char>(qGreen(p));
          row[3 * x + 2] = static_cast<unsigned char>(qRed(p));
          break;
        case 32:
          if (h.biCompression == BI_RGB) {
            // The fourth byte is the picture's own (alpha); drawing leaves it.
            row[4 * x] = static_cast<unsigned char>(qBlue(p));
            row[4 * x + 1] = static_cast<unsigned char>(qGreen(p));
            row[4 * x + 2] = static_cast<unsigned char>(qRed(p));
          } else {
            // Bits outside the three masks are written as zero here, as the whole word is
            // replaced.
            const uint32_t v = Pack(qRed(p), cr) | Pack(qGreen(p), cg) | Pack(qBlue(p), cb);
            std::memcpy(row + 4 * x, &v, 4);
          }
          break;
      }
    }
  }
}

}  // namespace vrwin
