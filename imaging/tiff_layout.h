// What the first directory of a TIFF file (classic or BigTIFF) says about
// the picture the picture library decodes from it, read by the TIFF
// library the picture library decodes with, over the same bytes and read
// procedures: the size, the samples, the coding, the library's own figures
// for a row, a strip or a tile, and how many of the file's bytes its
// strips or tiles really hold (each one's byte count, cut at the file's
// end). Also the entries of that directory that make the picture library
// decode or parse more than the picture: a sub-directory, an Exif
// directory (the picture library then decodes the file's second picture
// as a thumbnail) and Photoshop resources.
// FreeImage and the TIFF library only, for the picture reader.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "imaging/free_image.h"
#include "imaging/masked_stream.h"

struct ClTiffLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samplesPerPixel = 1;
  uint32_t bitsPerSample = 1;
  uint32_t sampleFormat = 1;  // unsigned integers
  uint32_t compression = 1;   // none
  uint32_t photometric = 0;
  uint32_t planarConfig = 1;  // samples of a pixel together
  bool tiled = false;
  // Subsampled YCbCr: the pixels of a block, which store a luma sample
  // each and two chroma samples between them; 1 for every other picture.
  uint32_t subsampledBlockPixels = 1;
  // One decoded row, strip or tile, in bytes, as the library counts them.
  uint64_t rowBytes = 0;
  uint64_t blockBytes = 0;
  // The pixels the decoder decodes: the picture's, or more when its tiles
  // run past its edges.
  uint64_t decodedPixels = 0;
  // The pixels of one coded row: the picture's width, or a tile's.
  uint32_t codedRowPixels = 0;
  // The coded bytes of the strips or tiles present in the file.
  uint64_t codedBytes = 0;
  // Renames the directory entries above to a tag nobody reads.
  std::vector<ClByteEdit> hiddenEntries;
};

// The handle the TIFF library reads a file through, by the picture
// library's procedures.
struct ClTiffClient {
  FreeImageIO* io;
  fi_handle handle;
};

// The TIFF the client's handle holds, opened by the TIFF library at its
// first directory (from the handle's first byte), no allocation of the
// directory's above 64 MB and the library's messages dropped; null when
// the library refuses it. The client outlives it; TIFFClose ends it.
TIFF* OpenTiffQuietly(ClTiffClient* client);

// Reads the layout of the TIFF the handle holds (from its first byte, as
// the picture library's reader does). False when the library refuses the
// file, or its first directory holds a field outside what the format and
// its reader allow (no size, samples of no or more than 64 bits). The
// position is left anywhere.
bool ReadTiffLayout(FreeImageIO& io, fi_handle handle, ClTiffLayout* layout);
