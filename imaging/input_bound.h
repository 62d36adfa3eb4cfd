// What the program knows itself of an outside picture before a reader sees
// it, so that it sizes and times the load by that and never by a number
// the reader sends: the format (the load's, else the one its signature
// tells), the size its header gives as the program's own reads of a few
// fixed fields take it (JPEG's frame, PNG's IHDR, BMP's info header, the
// first directory of a TIFF, Targa's and Photoshop's headers), and the most
// pixels its bytes can hold in that format. Nothing here decodes: each
// field is read with pread from the input and checked where it stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/free_image.h"

struct ClInputBound {
  int format = FIF_UNKNOWN;   // the load's, or told by the signature; FIF_UNKNOWN: the reader tells it
  uint64_t headerPixels = 0;  // width x height as the header gives them; 0 when not read
  bool arithmetic = false;    // a JPEG frame of arithmetic coding, whose bytes bound nothing
  uint64_t mostPixels = 0;    // the most pixels a picture the reader hands over may have
};

// The bound of `length` bytes of the descriptor from `offset` on, for a
// load of `format` (FIF_UNKNOWN: the reader tells it) and pictures of at
// most `maxPixels`. A header that cannot be read bounds by the bytes alone.
ClInputBound ReadInputBound(int format, int descriptor, uint64_t offset, uint64_t length, uint64_t maxPixels);
