// Conversion between device-independent bitmaps (any of the stored
// layouts: 1, 4, 8 bits with a colour table, 16, 24, 32 bits, top-down or
// bottom-up) and 32-bit toolkit images.
#pragma once

#include <QImage>

#include "platform/dib.h"

namespace vrwin {

// Bytes per row of a DIB: rows are padded to 4 bytes.
size_t DibStride(int width, int bitsPerPixel);
// Entries in the colour table that follows the header (masks not counted).
int DibColorCount(const BITMAPINFOHEADER& header);
// Where the parts of a packed DIB (header, then masks or colour table, then
// pixel rows) lie in a block of `size` bytes. The three BI_BITFIELDS masks
// follow a 40-byte header and lie inside a larger one (from byte 40 on).
struct PackedDibLayout {
  size_t colorsAt = 0;  // the masks or the colour table
  int colorCount = 0;   // 4-byte entries there (3 for the masks)
  size_t bitsAt = 0;
  size_t bitsSize = 0;  // `rows` rows of the header's width and depth
};
// False when the header is shorter than 40 bytes or too short to hold its
// masks, its width, height or depth are not supported, or the parts run
// past the end of the block.
bool LocatePackedDib(const BITMAPINFOHEADER& header, size_t size, int rows, PackedDibLayout* layout);

// The pixels, top row first, as Format_RGB32; a null image when the layout
// is not supported.
QImage DibToImage(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount, const void* bits);
// Writes an image of the DIB's size into its pixels (nearest colour for
// palette layouts).
void ImageToDib(const QImage& image, const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount, void* bits);

}  // namespace vrwin
