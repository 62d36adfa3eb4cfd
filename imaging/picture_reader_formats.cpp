/*
 * Bounds the pixels an input can decode to before it is read, by the list of served formats.
 */
#include "imaging/picture_reader_formats.h"

#include <algorithm>
#include <iterator>

#include "imaging/decode_bounds.h"

bool IsReaderFormat(int format) {
  return std::find(std::begin(kPictureReaderFormats), std::end(kPictureReaderFormats), format) !=
         std::end(kPictureReaderFormats);
}

uint64_t MostPixelsOfInput(int format, uint64_t length, uint64_t maxPixels) {
  // Stays 0 for a format not served, whatever `maxPixels` is.
  uint64_t most = 0;
  if (format == FIF_UNKNOWN) {
    // The loosest bound, as the content may prove to be any of these.
    for (const FREE_IMAGE_FORMAT served : kPictureReaderFormats)
      most = std::max(most, MostPixelsHeldBy(served, length));
  } else if (IsReaderFormat(format)) {
    most = MostPixelsHeldBy(format, length);
  }
  return std::min(most, maxPixels);
}
