#include "imaging/psd_check.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imaging/decode_bounds.h"
#include "imaging/handle_stream.h"
#include "imaging/jpeg_header.h"
#include "platform/bound_math.h"

namespace {

constexpr int kMaxChannels = 56;
constexpr uint32_t kMaxSidePsd = 30000;
constexpr uint32_t kMaxSideLarge = 300000;  // version 2, the large document format
constexpr uint16_t kCompressionRaw = 0;
constexpr uint16_t kCompressionRunLength = 1;
// Image resources whose bodies the reader interprets, with the bytes it
// takes from them.
constexpr struct {
  uint16_t id;
  uint32_t minimum;
} kReadResources[] = {
    {1005, 16},  // resolution
    {1007, 14},  // display information
    {1033, 28},  // thumbnail (old form)
    {1036, 28},  // thumbnail
};
constexpr uint16_t kOldThumbnail = 1033;
constexpr uint16_t kThumbnail = 1036;
// A thumbnail resource: its header (form, width, height, row bytes, total
// and compressed size, bits a pixel, planes), then rows of 24-bit pixels
// or a JPEG file. The reader takes any form but JPEG for rows.
constexpr uint32_t kThumbnailHeaderBytes = 28;
constexpr uint32_t kThumbnailRows = 0;
constexpr uint32_t kThumbnailJpeg = 1;
constexpr uint16_t kThumbnailBits = 24;
constexpr uint64_t kThumbnailRowPixelBytes = kThumbnailBits / 8;

// Whether the thumbnail resource of `size` bytes at the stream's position
// holds the picture its header claims: every row, or a JPEG whose header
// and frame claim no more pixels than its bytes can hold. The reader
// allocates the claimed picture before it reads a byte of it, and copies
// the rows into the block even when the allocation failed. Reads the
// resource's `size` bytes.
bool ThumbnailIsWhole(ClHandleStream& in, uint32_t size) {
  const uint32_t form = in.Be32();
  const uint32_t width = in.Be32();
  const uint32_t height = in.Be32();
  const uint32_t rowBytes = in.Be32();
  in.Skip(8);  // the total and compressed sizes, which the reader ignores
  const uint16_t bits = in.Be16();
  const uint16_t planes = in.Be16();
  const uint64_t held = size - kThumbnailHeaderBytes;
  // The reader takes the sizes as signed.
  if (!in.ok() || width > INT32_MAX || height > INT32_MAX) return false;
  const uint64_t pixels = uint64_t{width} * height;
  if (form != kThumbnailJpeg) {
    return form == kThumbnailRows && bits == kThumbnailBits && planes == 1 &&
           rowBytes >= width * kThumbnailRowPixelBytes && uint64_t{rowBytes} * height <= held && in.Skip(held);
  }
  if (pixels > SaturatingProduct(held, kJpegPixelsPerScanByte)) return false;
  std::vector<uint8_t> jpeg(static_cast<size_t>(held));
  if (!in.Read(jpeg.data(), static_cast<uint32_t>(held))) return false;
  uint32_t frameWidth = 0;
  uint32_t frameHeight = 0;
  // A JPEG its library cannot read gives no thumbnail, and costs nothing.
  return !ReadJpegSize(jpeg.data(), jpeg.size(), &frameWidth, &frameHeight) ||
         uint64_t{frameWidth} * frameHeight <= SaturatingProduct(held, kJpegPixelsPerScanByte);
}

bool ResourcesAreWhole(ClHandleStream& in, uint64_t length) {
  const uint64_t end = in.position() + length;
  while (in.ok() && in.position() < end) {
    if (end - in.position() < 12) return false;
    char signature[4];
    in.Read(signature, 4);
    const uint16_t id = in.Be16();
    uint8_t nameLength = 0;
    in.Read(&nameLength, 1);
    // The name and its length byte are padded to an even count.
    const uint32_t namePadded = (nameLength + 1u + 1u) & ~1u;
    if (!in.Skip(namePadded - 1) || end - in.position() < 4) return false;
    const uint32_t size = in.Be32();
    const uint64_t padded = (static_cast<uint64_t>(size) + 1) & ~uint64_t{1};
    if (padded > end - in.position()) return false;
    for (const auto& read : kReadResources) {
      if (read.id == id && size < read.minimum) return false;
    }
    if (id == kThumbnail || id == kOldThumbnail) {
      if (!ThumbnailIsWhole(in, size)) return false;
      in.Skip(padded - size);
    } else {
      in.Skip(padded);
    }
  }
  return in.ok() && in.position() == end;
}

// One run-length row of `count` bytes decodes to at most `rowBytes`.
bool RunLengthRowFits(const uint8_t* row, uint32_t count, uint64_t rowBytes) {
  uint64_t produced = 0;
  uint32_t at = 0;
  while (at < count) {
    const int8_t code = static_cast<int8_t>(row[at++]);
    if (code >= 0) {
      const uint32_t literal = static_cast<uint32_t>(code) + 1;
      if (literal > count - at) return false;
      at += literal;
      produced += literal;
    } else if (code != -128) {
      if (at >= count) return false;
      ++at;
      produced += static_cast<uint64_t>(1 - code);
    }
    if (produced > rowBytes) return false;
  }
  return true;
}

}  // namespace

bool IsSoundPsd(FreeImageIO* io, fi_handle handle) {
  ClHandleStream in(io, handle);
  uint8_t signature[4] = {};
  if (!in.Read(signature, 4) || std::memcmp(signature, "8BPS", 4) != 0) return false;
  const uint16_t version = in.Be16();
  if (version != 1 && version != 2) return false;
  in.Skip(6);
  const uint16_t channels = in.Be16();
  const uint32_t height = in.Be32();
  const uint32_t width = in.Be32();
  const uint16_t depth = in.Be16();
  const uint16_t mode = in.Be16();
  const uint32_t maxSide = version == 1 ? kMaxSidePsd : kMaxSideLarge;
  if (!in.ok() || channels < 1 || channels > kMaxChannels || width < 1 || height < 1 || width > maxSide ||
      height > maxSide)
    return false;
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) return false;
  // Bitmap, grey, indexed, RGB, CMYK, multichannel, duotone, Lab.
  if (mode > 9 || mode == 5 || mode == 6) return false;

  const uint32_t colorModeLength = in.Be32();
  if (mode == 2 && colorModeLength != 768) return false;
  if (!in.Skip(colorModeLength)) return false;
  const uint32_t resourcesLength = in.Be32();
  if (!in.ok() || resourcesLength > in.left() || !ResourcesAreWhole(in, resourcesLength)) return false;
  const uint64_t layersLength = version == 1 ? in.Be32() : in.Be64();
  if (!in.Skip(layersLength)) return false;

  const uint16_t compression = in.Be16();
  if (!in.ok()) return false;
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * depth + 7) / 8;
  const uint64_t rows = static_cast<uint64_t>(height) * channels;
  if (compression == kCompressionRaw) return rowBytes * rows <= in.left();
  if (compression != kCompressionRunLength) return false;
  // The byte count of every row of every channel, then the rows.
  const uint32_t countBytes = version == 1 ? 2 : 4;
  if (rows * countBytes > in.left()) return false;
  std::vector<uint32_t> counts(static_cast<size_t>(rows));
  uint64_t total = 0;
  for (uint32_t& count : counts) {
    count = countBytes == 2 ? in.Be16() : in.Be32();
    total += count;
  }
  if (!in.ok() || total > in.left()) return false;
  std::vector<uint8_t> row;
  for (const uint32_t count : counts) {
    row.resize(count);
    if (!in.Read(row.data(), count) || !RunLengthRowFits(row.data(), count, rowBytes)) return false;
  }
  return true;
}
