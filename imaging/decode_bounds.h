// What decoding a picture of a format read in the program (JPEG, PNG, BMP,
// TIFF) will cost, read from its header before its decoder runs, and the
// bounds that cost must keep. A header may claim any size: a picture is
// decoded only when the file's coded bytes can hold it, at the format's
// highest compression:
//   JPEG  its scan bytes, at most kJpegPixelsPerScanByte pixels a byte
//         (a flat progressive colour picture, the most a JPEG encoder
//         compresses, gives about 170 and a grey one 255; photos
//         give 1 to 25)
//   PNG   its image data at deflate's limit of 1,032 bytes a byte
//   BMP   its pixel data: exactly when uncompressed, 255 pixels a run of
//         two bytes when run-length coded
//   TIFF  its strips' or tiles' bytes present in the file, at the
//         compression's limit
// and when the memory its decoder takes is bounded too: its picture at the
// decoder's own depth (16-bit and floating-point samples take 2 to 4 times
// a plain picture's bytes) and a multi-scan JPEG's coefficients.
// Plain FreeImage and the standard library only, for the picture reader.
#pragma once

#include <cstdint>

#include "imaging/free_image.h"

constexpr uint64_t kJpegPixelsPerScanByte = 1024;
// The decoder's picture: the pixel bound's pictures at 48 bits a pixel, so
// 16,384 x 16,384 at 64 or 128 bits (2 or 4 GiB before it is converted) is
// refused while any picture of 8-bit samples within the pixel bound loads.
constexpr uint64_t kMaxDecodedPictureBytes = uint64_t{3} << 29;
// A multi-scan JPEG's coefficients: 1.5 GiB for a 4:4:4 colour picture of
// the pixel bound, with room for its padding to whole MCUs.
constexpr uint64_t kMaxJpegCoefficientBytes = uint64_t{2} << 30;

struct ClDecodeCost {
  uint64_t pixels = 0;        // what the header claims
  uint64_t heldPixels = 0;    // the most the file's coded bytes can hold
  uint64_t pictureBytes = 0;  // the decoder's picture at its own depth
  uint64_t workBytes = 0;     // what the decoder holds beside it
};

// JPEG, PNG, BMP and TIFF.
bool HasDecodeCost(int format);

// The cost of decoding the picture at the handle's position. False when its
// header cannot be read (the decoder would refuse it too). The position is
// left anywhere.
bool ReadDecodeCost(FreeImageIO& io, fi_handle handle, int format, ClDecodeCost* cost);

// Whether the picture may be decoded: at most `maxPixels`, held by the
// file's bytes, its decoder's memory within the bounds above.
bool IsDecodeWithinBounds(const ClDecodeCost& cost, uint64_t maxPixels);

// The most pixels any file of the format of `bytes` bytes can decode to
// under these bounds, whatever its header says: the formats read in the
// program here, the picture reader's by ReaderPixelsHeldBy. 0 for a format
// read by neither.
uint64_t MostPixelsHeldBy(int format, uint64_t bytes);
