#include "imaging/decode_bounds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "imaging/handle_stream.h"
#include "imaging/jpeg_frame.h"
#include "imaging/picture_header.h"
#include "imaging/tiff_layout.h"

namespace {

// Deflate codes a match of 258 bytes in two bits at best; a stream's
// headers and its last block may add a match's worth.
constexpr uint64_t kDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 258;
// A run-length BMP codes up to 255 pixels in a count and a value.
constexpr uint64_t kBmpRunPixels = 255;
constexpr uint64_t kBmpRunBytes = 2;
// TIFF codings: PackBits repeats a byte 128 times in two bytes; LZW's codes
// of a flat picture grow to about 1,360 bytes each 1.5 bytes; the fax and
// JPEG codings are held to the same. Uncompressed strips hold their bytes.
constexpr uint64_t kTiffPackBitsRatio = 64;
constexpr uint64_t kTiffCodedRatio = 2048;
constexpr uint32_t kTiffUncompressed = 1;
constexpr uint32_t kTiffPackBits = 32773;
constexpr uint32_t kTiffDeflate = 8;
constexpr uint32_t kTiffAdobeDeflate = 32946;
constexpr uint32_t kTiffOldJpeg = 6;
constexpr uint32_t kTiffJpeg = 7;

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// A product that saturates instead of wrapping (hostile sizes).
uint64_t Times(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// The frame of the JPEG at the handle's position. Its markers are read from
// one block of its first bytes, which holds them in any usual file (a read
// of a file with a progress display reports each seek); when they run on,
// from the handle.
bool JpegCost(FreeImageIO& io, fi_handle handle, ClDecodeCost* cost) {
  constexpr unsigned kHeadBytes = 128 * 1024;
  const long start = io.tell_proc(handle);
  if (start < 0) return false;
  std::vector<uint8_t> head(kHeadBytes);
  head.resize(io.read_proc(head.data(), 1, kHeadBytes, handle));
  // A file that ends within the block is the block; only a longer one is
  // measured.
  uint64_t total = head.size();
  if (head.size() == kHeadBytes) {
    if (io.seek_proc(handle, 0, SEEK_END) != 0) return false;
    const long end = io.tell_proc(handle);
    if (end < start) return false;
    total = static_cast<uint64_t>(end - start);
  }
  ClHandleStream inHead(head.data(), head.size());
  ClJpegFrame frame;
  bool read = ReadJpegFrame(inHead, &frame);
  if (!read && total > head.size()) {
    if (io.seek_proc(handle, start, SEEK_SET) != 0) return false;
    ClHandleStream in(&io, handle);
    frame = ClJpegFrame{};
    read = ReadJpegFrame(in, &frame);
  }
  if (!read) return false;
  cost->pixels = uint64_t{frame.width} * frame.height;
  cost->heldPixels = Times(total - frame.scanOffset, kJpegPixelsPerScanByte);
  // Grey pictures decode to 8 bits, all others to 24.
  cost->pictureBytes = cost->pixels * (frame.components == 1 ? 1 : 3);
  cost->workBytes = frame.coefficientBytes;
  return true;
}

// PNG: the signature, then chunks of a big-endian length, a name, the data
// and a checksum; "IHDR" first.
bool PngCost(ClHandleStream& in, ClDecodeCost* cost) {
  constexpr uint32_t kSignatureBytes = 8;
  constexpr uint32_t kHeaderBytes = 13;
  constexpr uint32_t kChecksumBytes = 4;
  if (!in.Skip(kSignatureBytes) || in.Be32() != kHeaderBytes) return false;
  char name[4];
  uint8_t header[kHeaderBytes];
  if (!in.Read(name, 4) || memcmp(name, "IHDR", 4) != 0 || !in.Read(header, kHeaderBytes)) return false;
  const uint32_t width = uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 | uint32_t{header[2]} << 8 | header[3];
  const uint32_t height = uint32_t{header[4]} << 24 | uint32_t{header[5]} << 16 | uint32_t{header[6]} << 8 | header[7];
  const uint32_t depth = header[8];
  const uint32_t colour = header[9];
  // Samples a pixel by colour type: grey, -, RGB, palette, grey and alpha, -, RGBA.
  constexpr uint32_t kSamples[] = {1, 0, 3, 1, 2, 0, 4};
  if (width == 0 || height == 0 || colour >= std::size(kSamples) || kSamples[colour] == 0 || depth == 0 || depth > 16)
    return false;
  in.Skip(kChecksumBytes);
  uint64_t data = 0;
  while (in.ok() && in.left() > 0) {
    const uint32_t length = in.Be32();
    if (!in.Read(name, 4)) break;
    const uint64_t present = std::min<uint64_t>(length, in.left());
    if (memcmp(name, "IDAT", 4) == 0) data += present;
    if (memcmp(name, "IEND", 4) == 0 || !in.Skip(present)) break;
    in.Skip(std::min<uint64_t>(kChecksumBytes, in.left()));
  }
  // Each row holds a filter byte and its samples.
  const uint64_t bitsPerPixel = uint64_t{kSamples[colour]} * depth;
  const uint64_t rowBytes = 1 + CeilDiv(uint64_t{width} * bitsPerPixel, 8);
  cost->pixels = uint64_t{width} * height;
  cost->heldPixels = Times((data * kDeflateRatio + kDeflateSlack) / rowBytes, width);
  // 16-bit samples decode to 16 bits a grey pixel or up to 64 a colour one;
  // 8 bits and less to at most 32 (alpha added by transparency).
  const uint64_t decodedBits = depth == 16 ? (colour == 0 ? 16 : 64) : 32;
  cost->pictureBytes = cost->pixels * decodedBits / 8;
  return true;
}

// BMP: a 14-byte file header (its pixel data's offset at 10), then an info
// header of 12 bytes (16-bit sides) or more (32-bit sides and a coding).
bool BmpCost(ClHandleStream& in, ClDecodeCost* cost) {
  const uint64_t size = in.left();
  uint8_t header[14 + 4];
  if (!in.Read(header, sizeof header) || header[0] != 'B' || header[1] != 'M') return false;
  const uint32_t dataOffset = Le(header + 10, 4);
  const uint32_t infoSize = Le(header + 14, 4);
  constexpr uint32_t kCoreInfoBytes = 12;
  constexpr uint32_t kMinInfoBytes = 16;
  uint8_t info[16] = {};
  int64_t width = 0;
  int64_t height = 0;
  uint32_t bits = 0;
  uint32_t coding = 0;
  if (infoSize == kCoreInfoBytes) {
    if (!in.Read(info, 8)) return false;
    width = Le(info, 2);
    height = Le(info + 2, 2);
    bits = Le(info + 6, 2);
  } else {
    if (infoSize < kMinInfoBytes || !in.Read(info, std::min<uint32_t>(infoSize - 4, sizeof info))) return false;
    width = static_cast<int32_t>(Le(info, 4));
    height = static_cast<int32_t>(Le(info + 4, 4));
    bits = Le(info + 10, 2);
    if (infoSize >= kMinInfoBytes + 4) coding = Le(info + 12, 4);
  }
  constexpr uint32_t kRle8 = 1;
  constexpr uint32_t kRle4 = 2;
  if (width <= 0 || height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return false;
  if (height < 0) height = -height;
  const uint64_t data = dataOffset < size ? size - dataOffset : 0;
  cost->pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (coding == kRle8 || coding == kRle4) {
    cost->heldPixels = CeilDiv(data, kBmpRunBytes) * kBmpRunPixels;
  } else {
    // Whole rows, then what a last row cut short holds.
    const uint64_t stride = CeilDiv(static_cast<uint64_t>(width) * bits, 32) * 4;
    cost->heldPixels = data / stride * static_cast<uint64_t>(width) + data % stride * 8 / bits;
  }
  cost->pictureBytes = cost->pixels * std::max<uint32_t>(bits, 8) / 8;
  return true;
}

uint64_t TiffRatio(uint32_t compression) {
  if (compression == kTiffUncompressed) return 1;
  if (compression == kTiffPackBits) return kTiffPackBitsRatio;
  if (compression == kTiffDeflate || compression == kTiffAdobeDeflate) return kDeflateRatio;
  return kTiffCodedRatio;
}

bool TiffCost(FreeImageIO& io, fi_handle handle, ClDecodeCost* cost) {
  ClTiffLayout layout;
  if (!ReadTiffLayout(io, handle, &layout)) return false;
  const uint64_t bitsPerPixel = uint64_t{layout.samplesPerPixel} * layout.bitsPerSample;
  cost->pixels = uint64_t{layout.width} * layout.height;
  // Whole rows: a row's last byte holds what is left of its bits.
  const uint64_t rowBytes = CeilDiv(uint64_t{layout.width} * bitsPerPixel, 8);
  cost->heldPixels = Times(Times(layout.codedBytes, TiffRatio(layout.compression)) / rowBytes, layout.width);
  uint64_t decodedBits = std::max<uint64_t>(bitsPerPixel, 8);
  // JPEG-coded strips are decoded into a 32-bit picture.
  if (layout.compression == kTiffJpeg || layout.compression == kTiffOldJpeg)
    decodedBits = std::max<uint64_t>(decodedBits, 32);
  cost->pictureBytes = Times(cost->pixels, decodedBits) / 8;
  return true;
}

}  // namespace

bool HasDecodeCost(int format) {
  return format == FIF_JPEG || format == FIF_PNG || format == FIF_BMP || format == FIF_TIFF;
}

bool ReadDecodeCost(FreeImageIO& io, fi_handle handle, int format, ClDecodeCost* cost) {
  *cost = ClDecodeCost{};
  if (format == FIF_TIFF) return TiffCost(io, handle, cost);
  if (format == FIF_JPEG) return JpegCost(io, handle, cost);
  ClHandleStream in(&io, handle);
  if (!in.ok()) return false;
  switch (format) {
    case FIF_PNG:
      return PngCost(in, cost);
    case FIF_BMP:
      return BmpCost(in, cost);
    default:
      return false;
  }
}

bool IsDecodeWithinBounds(const ClDecodeCost& cost, uint64_t maxPixels) {
  return cost.pixels <= maxPixels && cost.pixels <= cost.heldPixels && cost.pictureBytes <= kMaxDecodedPictureBytes &&
         cost.workBytes <= kMaxJpegCoefficientBytes;
}

uint64_t MostPixelsHeldBy(int format, uint64_t bytes) {
  switch (format) {
    case FIF_JPEG:
      return Times(bytes, kJpegPixelsPerScanByte);
    case FIF_PNG:
      // One-bit pixels, a row's filter byte left out.
      return Times(Times(bytes, kDeflateRatio) + kDeflateSlack, 8);
    case FIF_BMP:
      return Times(CeilDiv(bytes, kBmpRunBytes), kBmpRunPixels);
    case FIF_TIFF:
      return Times(Times(bytes, kTiffCodedRatio), 8);
    default:
      return ReaderPixelsHeldBy(format, bytes);
  }
}
