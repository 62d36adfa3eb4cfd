// The sizes that the headers of the rarer picture formats claim, read by us
// where FreeImage's reader of the format reads no header alone (it
// allocates what the header says before it looks at the pixels), and the
// damage those readers do not survive, found before they run:
//   IFF       the "BMHD" chunks before "BODY" (each one allocates); a
//             "BODY" too short for their rows, even run-length coded
//   MNG, JNG  the "IHDR" and "JHDR" chunks, and the size of the JPEG that
//             the "JDAT" chunks hold; a chunk that runs past the file
//             (its reader allocates a chunk's claimed length first), a
//             size more than the "IDAT" or "JDAT" chunks can hold
//   WBMP      its width and height, after its type and extension headers;
//             rows that are not all there
//   CUT       its width and height, and a run that would land below the
//             picture's last row (its reader writes outside the picture)
//   KOALA     always 320 x 200
// FreeImage and the libraries it decodes with only, for the picture reader.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"

// The most pixels `bytes` bytes of a picture in one of the rarer formats
// can hold: what the format's best compression makes of them at its
// fewest bits a pixel (run-length packets, deflate, a bit a JPEG block).
// A header claiming more is refused before its reader decodes "pixels"
// that are not in the file. 0 for a format not read this way.
uint64_t ReaderPixelsHeldBy(int format, uint64_t bytes);

// Whether the format's size is read by these checks rather than by
// FreeImage's reader without pixels.
bool HasOwnHeaderCheck(int format);

// The pixels the header at the handle's position claims. False when the
// header cannot be read or the file is damaged as above. The position is
// left anywhere.
bool OwnHeaderPixels(FreeImageIO& io, fi_handle handle, int format, uint64_t* pixels);
