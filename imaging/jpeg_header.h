// The header of a JPEG file as the JPEG library the picture library
// decodes with reads it (its own header read, over the same bytes, read
// the way the picture library's source reads them), and what the library
// does not tell: where the coded data ends (the end-of-image marker; bytes
// after it are never read) and which blocks make the picture library
// decode another picture beside this one (an Exif block, whose thumbnail
// it decodes unbounded, and a JFIF extension thumbnail).
// The header read starts no decompressor: a header that claims a huge
// picture costs nothing to read.
// FreeImage and the JPEG library only, for the picture reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/free_image.h"

// The application marker a hidden block is renamed to: one the JPEG
// library skips and the picture library keeps no data of.
constexpr uint8_t kJpegHiddenMarker = 0xEF;

struct ClJpegHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  // Coded in more than one scan (progressive, or the first scan holding
  // fewer components than the frame): the decoder keeps every block's
  // coefficients until the last scan ...
  bool multiScan = false;
  // ... in this many bytes, as the library allocates them (each
  // component's blocks padded to whole MCUs); 0 for a single scan.
  uint64_t coefficientBytes = 0;
  // Arithmetic-coded, which puts far more pixels in a byte than Huffman
  // coding.
  bool arithmetic = false;
  // The coded data, from the end of the first scan's header to the end
  // of the image (or of the file), as handle positions.
  uint64_t scanStart = 0;
  uint64_t scanEnd = 0;
  // The handle positions of the marker codes of the blocks the picture
  // library must not see (each becomes kJpegHiddenMarker).
  std::vector<uint64_t> thumbnailMarkers;
  // The application and comment blocks, which the picture library keeps.
  uint32_t keptBlocks = 0;
};

// Reads the header of the JPEG at the handle's position, then walks its
// coded data to the end of the image (or of the file). False when the
// library refuses the header (the decoder would too), the file holds more
// application and comment blocks or scans than any encoder writes, or the
// coded data holds a marker the walk does not follow (one the library
// stops at, or a block shorter than its length field). The markers the
// library steps over go by. The position is left anywhere.
bool ReadJpegHeader(FreeImageIO& io, fi_handle handle, ClJpegHeader* header);

// The size the header of the JPEG in the bytes gives, read by the library;
// false when it refuses the header.
bool ReadJpegSize(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height);
