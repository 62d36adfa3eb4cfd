// PNG pictures of the layer's bitmaps, icons and cursors, decoded by the
// PNG library under our read limits (platform/png_read_limits.h): text and
// the other ancillary chunks are skipped unread, never inflated, and a
// picture larger than its bytes can code, or than the toolkit allows a
// picture read from a file, is refused before its rows are decoded.
#pragma once

#include <QImage>

#include <cstddef>

namespace vrwin {

// The picture, as Format_ARGB32 when it has transparency and Format_RGB32
// when not; a null image when the bytes hold no whole picture or it is
// refused.
QImage PngImage(const unsigned char* data, size_t size);

}  // namespace vrwin
