// What decoding a picture of a format read in the program (JPEG, PNG, BMP,
// TIFF) will cost, read from its header before its decoder runs, and the
// bounds that cost must keep. The headers are read by the libraries the
// picture library decodes with (JPEG, TIFF and PNG; BMP's few fields by
// us, each checked against what the format allows). A header may claim
// any size: a picture is decoded only when the file's coded bytes can hold
// it, at the format's highest compression:
//   JPEG  its scan bytes up to the end of the image, at most
//         kJpegPixelsPerScanByte pixels a byte (unless arithmetic-coded)
//   PNG   its image data at deflate's limit (kDeflateBytesPerByte,
//         platform/picture_coding.h)
//   BMP   its pixel data: exactly when uncompressed, kBmpRunPixels a run
//         when run-length coded
//   TIFF  its strips' or tiles' bytes present in the file, at the
//         compression's limit, for every pixel its tiles decode (LZMA at
//         8,192 bytes a byte, Zstandard at 32,768); fax coding at 8 rows
//         a byte, of a page no scanner exceeds (A3 at 1,200 dots an inch:
//         a blank page of any size codes in a few hundred bytes, 3300 x
//         4700 in 762)
// and when the memory its decoder takes is bounded too: its picture at the
// decoder's own depth (16-bit and floating-point samples take 2 to 12
// times a plain picture's bytes) and what the decoder holds beside it (a
// multi-scan JPEG's coefficients, a TIFF's strip or tile buffers).
// What the picture library would decode beside the picture (thumbnails in
// Exif blocks and sub-directories, Photoshop resources, a PNG's compressed
// texts) is hidden from it.
// FreeImage and the libraries it decodes with, for the picture reader.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/free_image.h"
#include "imaging/masked_stream.h"
#include "platform/picture_coding.h"

// A JPEG's coded byte: a flat progressive colour picture, the most a JPEG
// encoder compresses, gives about 170 pixels and a grey one 255; photos
// give 1 to 25. That is Huffman coding's. Arithmetic coding puts off runs
// of zero bytes and drops those left at the end: a flat picture of any
// size codes in a few bytes (3 to 8 from 64 x 48 to 16,384 x 16,384), so
// the bytes of an arithmetic-coded JPEG bound nothing; the pixel bound and
// the decoder's memory bound it.
constexpr uint64_t kJpegPixelsPerScanByte = 1024;
// The decoder's picture: the pixel bound's pictures at 48 bits a pixel, so
// 16,384 x 16,384 at 64 or 128 bits (2 or 4 GiB before it is converted) is
// refused while any picture of 8-bit samples within the pixel bound loads.
constexpr uint64_t kMaxDecodedPictureBytes = uint64_t{3} << 29;
// What the decoder holds beside the picture: 1.5 GiB of coefficients for a
// 4:4:4 multi-scan JPEG of the pixel bound, with room for its padding to
// whole MCUs.
constexpr uint64_t kMaxDecoderWorkBytes = uint64_t{2} << 30;

struct ClDecodeCost {
  uint64_t pixels = 0;         // what the header claims
  uint64_t decodedPixels = 0;  // what the decoder decodes, when more
  uint64_t heldPixels = 0;     // the most the file's coded bytes can hold
  uint64_t pictureBytes = 0;   // the decoder's picture at its own depth
  uint64_t workBytes = 0;      // what the decoder holds beside it
  // The bytes the decoder is shown changed (imaging/masked_stream.h).
  std::vector<ClByteEdit> hidden;
  // A TIFF of grey with an extra sample, read by our own reader
  // (imaging/tiff_grey_alpha.h), not the picture library's.
  bool greyAlphaTiff = false;
};

// JPEG, PNG, BMP and TIFF.
bool HasDecodeCost(int format);

// The cost of decoding the picture at the handle's position. False when its
// header cannot be read (the decoder would refuse it too) or holds a field
// outside what the format allows. The position is left anywhere.
bool ReadDecodeCost(FreeImageIO& io, fi_handle handle, int format, ClDecodeCost* cost);

// Whether the picture may be decoded: at most `maxPixels`, held by the
// file's bytes, its decoder's memory within the bounds above.
bool IsDecodeWithinBounds(const ClDecodeCost& cost, uint64_t maxPixels);

// The most pixels a TIFF of `bytes` bytes in the coding decodes to under
// these bounds, whatever its header says.
uint64_t TiffPixelsHeldBy(uint32_t compression, uint64_t bytes);

// The most pixels any file of the format of `bytes` bytes can decode to
// under these bounds, whatever its header says: the formats read in the
// program here (all a JPEG's header may claim, for arithmetic coding; a
// TIFF's by the coding that gives the most, Zstandard's 262,144 one-bit
// pixels a byte), the picture reader's by ReaderPixelsHeldBy. 0 for a
// format read by neither.
uint64_t MostPixelsHeldBy(int format, uint64_t bytes);
