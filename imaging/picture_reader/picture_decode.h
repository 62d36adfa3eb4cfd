// The picture reader's decode of one request: the format told by the
// content when the request does not name it, the header read and bounded
// (imaging/decode_bounds.h for JPEG, PNG, BMP and TIFF, with what the
// decoder must not see hidden from it; imaging/picture_header.h and the
// format's reader without pixels for the rarer formats), its size sent
// (the program lowers the reader's limits to what that picture needs), then
// the picture decoded and made a plain 24- or 32-bit bitmap.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"
#include "imaging/picture_reader/reader_input.h"

struct ClDecodedPicture {
  FIBITMAP* bitmap;
  // A reduced JPEG's own size; else the picture's.
  uint32_t fullWidth;
  uint32_t fullHeight;
};

// Starts FreeImage with the readers of the formats served here alone.
void StartReaderFormats();

// The picture; no picture (a null bitmap) when the header refused it, the
// reader's state untouched by any decoder; or the request refused and the
// reader ended, once a decoder ran.
ClDecodedPicture DecodeRequest(ClReaderInput& input, const ClPictureRequest& request);
