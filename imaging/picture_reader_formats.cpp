#include "imaging/picture_reader_formats.h"

#include <algorithm>
#include <iterator>

#include "imaging/decode_bounds.h"
#include "imaging/free_image.h"

namespace {

// Every format the program takes from outside. JPEG, PNG, BMP and TIFF have
// header reads of their own (imaging/decode_bounds.h); the others are read
// as their FreeImage readers read them, after our checks of their headers.
constexpr FREE_IMAGE_FORMAT kServedFormats[] = {FIF_JPEG, FIF_PNG,   FIF_BMP,  FIF_TIFF, FIF_TARGA,
                                                FIF_PSD,  FIF_CUT,   FIF_WBMP, FIF_PCX,  FIF_RAS,
                                                FIF_IFF,  FIF_KOALA, FIF_PCD,  FIF_MNG,  FIF_JNG};

}  // namespace

bool IsReaderFormat(int format) {
  return std::find(std::begin(kServedFormats), std::end(kServedFormats), format) != std::end(kServedFormats);
}

uint64_t MostPixelsOfInput(int format, uint64_t length, uint64_t maxPixels) {
  uint64_t most = 0;
  if (format == FIF_UNKNOWN) {
    for (const FREE_IMAGE_FORMAT served : kServedFormats) most = std::max(most, MostPixelsHeldBy(served, length));
  } else if (IsReaderFormat(format)) {
    most = MostPixelsHeldBy(format, length);
  }
  return std::min(most, maxPixels);
}
