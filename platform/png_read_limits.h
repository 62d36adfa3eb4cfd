// The limits every PNG read of our own sets on the PNG library (the window
// layer's bitmaps and icons, the header read that bounds a picture's
// decode): a few kilobytes of text chunks may inflate to gigabytes, and a
// chunk's length may claim as much.
// The PNG library only, for the picture reader.
#pragma once

#include <png.h>

// No chunk but the image data, and no chunk's inflated data, above this:
// the PNG library's own default, set here so that no build of it reads
// more (the picture library decodes with that default too, so a file
// refused for it is one the picture library refuses).
constexpr png_alloc_size_t kPngMostChunkBytes = png_alloc_size_t{8} << 20;
// The most ancillary chunks the library keeps of one file.
constexpr png_uint_32 kPngMostKeptChunks = 64;

// Sets the limits on a read structure before its first read. Every
// ancillary chunk but transparency (text, compressed text, colour
// profiles, palettes of suggestions...) is skipped unread, never
// allocated or inflated: our reads need the size, the samples, the
// palette and the transparency only.
inline void LimitPngRead(png_structp png) {
  png_set_chunk_malloc_max(png, kPngMostChunkBytes);
  png_set_chunk_cache_max(png, kPngMostKeptChunks);
  // A negative count names every chunk the library knows but the image
  // header, palette, transparency, image data and end.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}
