// The formats the picture reader (imaging/picture_reader) serves, and what
// an input's bytes can hold in them: the program sets the reader's first
// limits of a request from it before the reader reads a byte.
#pragma once

#include <cstdint>

// Whether the reader decodes pictures of this FreeImage format.
bool IsReaderFormat(int format);

// The most pixels `length` bytes can decode to in the format (in any format
// the reader serves, for -1: the reader tells it by the content), at most
// `maxPixels`.
uint64_t MostPixelsOfInput(int format, uint64_t length, uint64_t maxPixels);
