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
// The pixels, top row first, as Format_RGB32; a null image when the layout
// is not supported.
QImage DibToImage(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount, const void* bits);
// Writes an image of the DIB's size into its pixels (nearest colour for
// palette layouts).
void ImageToDib(const QImage& image, const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount, void* bits);

}  // namespace vrwin
