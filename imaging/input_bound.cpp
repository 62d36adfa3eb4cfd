#include "imaging/input_bound.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/decode_bounds.h"
#include "imaging/picture_reader_formats.h"
#include "imaging/picture_signature.h"
#include "platform/bound_math.h"

namespace {

// The first bytes read: cameras write their frame header within the first
// 64 KB (behind the Exif block), as editors do behind their profiles.
constexpr size_t kHeadBytes = 256 * 1024;
// A TIFF directory of more entries than this is not read for its size.
constexpr uint64_t kMostTiffEntries = 4096;

// The input, read by pread between its offset and length.
class Input {
 public:
  Input(int descriptor, uint64_t offset, uint64_t length)
      : m_descriptor(descriptor), m_offset(offset), m_length(length) {}

  // Exactly `size` bytes at `at` (from the picture's start), or false.
  bool Read(uint64_t at, void* buffer, size_t size) const {
    if (at > m_length || size > m_length - at) return false;
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
      const ssize_t n = pread(m_descriptor, out, size, static_cast<off_t>(m_offset + at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      at += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  uint64_t Length() const { return m_length; }

 private:
  int m_descriptor;
  uint64_t m_offset;
  uint64_t m_length;
};

uint32_t Be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
uint32_t Le16(const uint8_t* p) { return uint32_t{p[1]} << 8 | p[0]; }
uint32_t Le32(const uint8_t* p) { return Le16(p + 2) << 16 | Le16(p); }

// A JPEG's frame, as the JPEG library finds it: from the start-of-image
// marker, markers with a length are stepped over by it; bytes between
// them that are no marker (a stuffed pair, fill bytes) are passed by as
// the library passes them. The first frame before the first scan gives
// the size.
bool JpegFrame(const uint8_t* head, size_t size, ClInputBound* bound) {
  constexpr uint8_t kMarker = 0xFF;
  constexpr uint8_t kFirstFrame = 0xC0, kLastFrame = 0xCF;
  constexpr uint8_t kHuffmanTable = 0xC4, kReservedFrame = 0xC8, kArithmeticTable = 0xCC;
  constexpr uint8_t kFirstArithmeticFrame = 0xC9;
  constexpr uint8_t kFirstRestart = 0xD0, kLastRestart = 0xD7, kTemporary = 0x01;
  constexpr uint8_t kImageStart = 0xD8, kImageEnd = 0xD9, kScanStart = 0xDA;
  constexpr size_t kFrameFields = 7;  // length, precision, height, width
  if (size < 2 || head[0] != kMarker || head[1] != kImageStart) return false;
  size_t at = 2;
  while (at < size) {
    if (head[at] != kMarker) {
      ++at;
      continue;
    }
    while (at < size && head[at] == kMarker) ++at;
    if (at >= size) return false;
    const uint8_t marker = head[at++];
    if (marker == 0 || marker == kTemporary || (marker >= kFirstRestart && marker <= kLastRestart)) continue;
    if (marker == kImageStart || marker == kImageEnd || marker == kScanStart) return false;
    if (at + 2 > size) return false;
    const uint32_t length = Be16(head + at);
    if (length < 2) return false;
    if (marker >= kFirstFrame && marker <= kLastFrame && marker != kHuffmanTable && marker != kReservedFrame &&
        marker != kArithmeticTable) {
      if (at + kFrameFields > size) return false;
      bound->headerPixels = uint64_t{Be16(head + at + 3)} * Be16(head + at + 5);
      bound->arithmetic = marker >= kFirstArithmeticFrame;
      return true;
    }
    at += length;
  }
  return false;
}

// PNG: its first chunk, IHDR, behind the signature.
bool PngSize(const uint8_t* head, size_t size, ClInputBound* bound) {
  constexpr size_t kIhdr = 8, kFields = kIhdr + 16;
  constexpr uint32_t kIhdrBytes = 13;
  if (size < kFields || Be32(head + kIhdr) != kIhdrBytes || memcmp(head + kIhdr + 4, "IHDR", 4) != 0) return false;
  bound->headerPixels = uint64_t{Be32(head + kIhdr + 8)} * Be32(head + kIhdr + 12);
  return true;
}

// BMP: a core header of 16-bit sides, or an info header of 32-bit ones
// (the height's sign says which row comes first).
bool BmpSize(const uint8_t* head, size_t size, ClInputBound* bound) {
  constexpr size_t kInfo = 14, kSides = 18;
  constexpr uint32_t kCoreInfoBytes = 12;
  if (size < kSides + 8 || head[0] != 'B' || head[1] != 'M') return false;
  if (Le32(head + kInfo) == kCoreInfoBytes) {
    bound->headerPixels = uint64_t{Le16(head + kSides)} * Le16(head + kSides + 2);
    return true;
  }
  const auto width = static_cast<int32_t>(Le32(head + kSides));
  const auto height = static_cast<int32_t>(Le32(head + kSides + 4));
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  bound->headerPixels = uint64_t(width) * uint64_t(height < 0 ? -height : height);
  return true;
}

// TIFF, classic or BigTIFF: the width and length fields of its first
// directory, wherever in the file it lies (writers often put it last).
bool TiffSize(const Input& input, const uint8_t* head, size_t size, ClInputBound* bound) {
  constexpr size_t kBigHeader = 16;
  if (size < kBigHeader || head[0] != head[1] || (head[0] != 'I' && head[0] != 'M')) return false;
  const bool little = head[0] == 'I';
  const auto u16 = [little](const uint8_t* p) { return little ? Le16(p) : Be16(p); };
  const auto u32 = [little](const uint8_t* p) { return little ? Le32(p) : Be32(p); };
  const auto u64 = [&](const uint8_t* p) {
    return little ? uint64_t{u32(p + 4)} << 32 | u32(p) : uint64_t{u32(p)} << 32 | u32(p + 4);
  };
  constexpr uint32_t kBig = 43;
  const bool big = u16(head + 2) == kBig;
  const uint64_t directory = big ? u64(head + 8) : u32(head + 4);
  const size_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, fieldAt = big ? 12 : 8;
  uint8_t countField[8];
  if (!input.Read(directory, countField, countBytes)) return false;
  const uint64_t count = big ? u64(countField) : u16(countField);
  if (count == 0 || count > kMostTiffEntries) return false;
  std::vector<uint8_t> entries(static_cast<size_t>(count) * entryBytes);
  if (!input.Read(directory + countBytes, entries.data(), entries.size())) return false;
  constexpr uint32_t kWidthTag = 256, kLengthTag = 257;
  constexpr uint32_t kByte = 1, kShort = 3, kLong = 4, kLong8 = 16;
  uint64_t sides[2] = {};
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = entries.data() + i * entryBytes;
    const uint32_t tag = u16(entry);
    if (tag != kWidthTag && tag != kLengthTag) continue;
    const uint32_t type = u16(entry + 2);
    const uint64_t values = big ? u64(entry + 4) : u32(entry + 4);
    const uint8_t* field = entry + fieldAt;
    uint64_t value;
    if (values != 1) return false;
    if (type == kByte) {
      value = field[0];
    } else if (type == kShort) {
      value = u16(field);
    } else if (type == kLong) {
      value = u32(field);
    } else if (type == kLong8 && big) {
      value = u64(field);
    } else {
      return false;
    }
    sides[tag - kWidthTag] = value;
  }
  if (sides[0] == 0 || sides[1] == 0) return false;
  bound->headerPixels = SaturatingProduct(sides[0], sides[1]);
  return true;
}

// Targa: 16-bit sides at 12 and 14; Photoshop: 32-bit height and width at
// 14 and 18, behind its signature.
bool TargaSize(const uint8_t* head, size_t size, ClInputBound* bound) {
  constexpr size_t kSides = 12;
  if (size < kSides + 4) return false;
  bound->headerPixels = uint64_t{Le16(head + kSides)} * Le16(head + kSides + 2);
  return true;
}
bool PsdSize(const uint8_t* head, size_t size, ClInputBound* bound) {
  constexpr size_t kSides = 14;
  if (size < kSides + 8 || memcmp(head, "8BPS", 4) != 0) return false;
  bound->headerPixels = uint64_t{Be32(head + kSides)} * Be32(head + kSides + 4);
  return true;
}

bool HeaderSize(const Input& input, const uint8_t* head, size_t size, ClInputBound* bound) {
  switch (bound->format) {
    case FIF_JPEG:
      return JpegFrame(head, size, bound);
    case FIF_PNG:
      return PngSize(head, size, bound);
    case FIF_BMP:
      return BmpSize(head, size, bound);
    case FIF_TIFF:
      return TiffSize(input, head, size, bound);
    case FIF_TARGA:
      return TargaSize(head, size, bound);
    case FIF_PSD:
      return PsdSize(head, size, bound);
    default:
      return false;
  }
}

// The format the reader decodes bytes of an unnamed format as, when their
// signature tells it: the picture library takes two bytes for a JPEG's.
int FormatBySignature(const uint8_t* head, size_t size) {
  const int format = PictureFormatFromSignature(head, size);
  if (format != FIF_UNKNOWN) return format;
  return size >= 2 && head[0] == 0xFF && head[1] == 0xD8 ? FIF_JPEG : FIF_UNKNOWN;
}

// The most pixels the bytes can hold in the format: a JPEG's at Huffman
// coding's most unless its frame says arithmetic coding. Bytes of no
// signature the program knows are none of the formats that have one (the
// reader tells those by their signature too).
uint64_t MostPixelsOfBytes(const ClInputBound& bound, uint64_t length, uint64_t maxPixels) {
  if (bound.format == FIF_JPEG)
    return bound.arithmetic ? maxPixels : std::min(SaturatingProduct(length, kJpegPixelsPerScanByte), maxPixels);
  if (bound.format != FIF_UNKNOWN) return MostPixelsOfInput(bound.format, length, maxPixels);
  uint64_t most = 0;
  for (const FREE_IMAGE_FORMAT served : kPictureReaderFormats) {
    if (served != FIF_JPEG && served != FIF_PNG && served != FIF_TIFF && served != FIF_PSD)
      most = std::max(most, MostPixelsOfInput(served, length, maxPixels));
  }
  return most;
}

}  // namespace

ClInputBound ReadInputBound(int format, int descriptor, uint64_t offset, uint64_t length, uint64_t maxPixels) {
  ClInputBound bound;
  const Input input(descriptor, offset, length);
  // Read over whole, never cleared first: a load reads it each time.
  const auto headBytes = static_cast<size_t>(std::min<uint64_t>(length, kHeadBytes));
  const auto head = std::make_unique_for_overwrite<uint8_t[]>(headBytes);
  const bool read = input.Read(0, head.get(), headBytes);
  bound.format = format != FIF_UNKNOWN || !read ? format : FormatBySignature(head.get(), headBytes);
  // A size of no pixels is refused by every decoder: it bounds nothing here.
  const bool sized = read && HeaderSize(input, head.get(), headBytes, &bound) && bound.headerPixels > 0;
  bound.mostPixels = MostPixelsOfBytes(bound, length, maxPixels);
  if (sized) bound.mostPixels = std::min(bound.mostPixels, bound.headerPixels);
  return bound;
}
