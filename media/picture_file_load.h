// The one route by which a picture resource reads a picture file: the
// bitmap's own load, which says why it gave no picture. A test stands in
// for it to meet the failures a machine gives only now and then (a reader
// that does not start, memory that runs short).
#pragma once

#include "imaging/bitmap.h"
#include "imaging/picture_failure.h"

class ClProgress;

// Decodes the file into the target (over opaque black); PICTURE_LOADED or
// why not.
ClPictureFailure LoadPictureFile(ClBitmap& target, const char* path, ClProgress* progress);

// A stand-in for LoadPictureFile; null restores the bitmap's own load.
using ClPictureFileLoader = ClPictureFailure (*)(ClBitmap& target, const char* path, ClProgress* progress);
void SetPictureFileLoader(ClPictureFileLoader loader);
