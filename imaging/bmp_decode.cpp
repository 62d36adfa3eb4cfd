#include "imaging/bmp_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/handle_stream.h"
#include "platform/bound_math.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreInfoBytes = 12;
constexpr uint32_t kInfoBytes = 40;
// The longest header whose fields are read (the fifth version's); longer
// ones are skipped past.
constexpr uint32_t kLongestInfoBytes = 124;
// Masks inside the header: red, green and blue from 52 bytes, alpha from 56.
constexpr uint32_t kMasksAt = 40;
constexpr uint32_t kColourMaskInfoBytes = 52;
constexpr uint32_t kAlphaMaskInfoBytes = 56;

constexpr uint32_t kPlain = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

constexpr uint32_t kMostPaletteBits = 8;
constexpr uint32_t kMostPaletteEntries = 256;
constexpr uint32_t kMaxSample = 255;

// Run-length escapes: a count of 0, then one of these or an absolute run.
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// One channel's mask: where its bits lie and the largest value they hold.
struct ClChannel {
  uint32_t mask = 0;
  uint32_t shift = 0;
  uint32_t most = 0;  // 0: no such channel

  // False for a mask that is not one run of bits.
  bool Set(uint32_t bits) {
    mask = bits;
    if (bits == 0) return true;
    while (!(bits & 1u)) {
      bits >>= 1;
      ++shift;
    }
    if ((bits & (bits + 1)) != 0) return false;
    most = bits;
    return true;
  }
  uint8_t Of(uint32_t pixel) const {
    if (most == 0) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    if (most == kMaxSample) return static_cast<uint8_t>(value);
    return static_cast<uint8_t>((uint64_t{value} * kMaxSample + most / 2) / most);
  }
};

struct ClBmpHeader {
  uint32_t dataOffset = 0;
  int64_t width = 0;
  int64_t height = 0;  // below 0: rows top down
  uint32_t bits = 0;
  uint32_t coding = kPlain;
  uint32_t colours = 0;
  bool core = false;
  ClChannel red, green, blue, alpha;
};

// The headers, the masks after a 40-byte one, and the palette: each field
// held to what the format allows.
bool ReadHeader(ClHandleStream& in, ClBmpHeader* header, RGBQUAD* palette) {
  const uint64_t start = in.position();
  uint8_t file[kFileHeaderBytes + 4];
  if (!in.Read(file, sizeof file) || file[0] != 'B' || file[1] != 'M') return false;
  header->dataOffset = Le(file + 10, 4);
  const uint32_t infoSize = Le(file + kFileHeaderBytes, 4);
  uint8_t info[kLongestInfoBytes] = {};
  header->core = infoSize == kCoreInfoBytes;
  if (header->core) {
    if (!in.Read(info + 4, kCoreInfoBytes - 4)) return false;
    header->width = Le(info + 4, 2);
    header->height = Le(info + 6, 2);
    header->bits = Le(info + 10, 2);
  } else {
    // The short second OS/2 headers (16 to 39 bytes) are not read.
    if (infoSize < kInfoBytes) return false;
    const uint32_t read = std::min(infoSize, kLongestInfoBytes);
    if (!in.Read(info + 4, read - 4) || !in.Skip(infoSize - read)) return false;
    header->width = static_cast<int32_t>(Le(info + 4, 4));
    header->height = static_cast<int32_t>(Le(info + 8, 4));
    header->bits = Le(info + 14, 2);
    header->coding = Le(info + 16, 4);
    header->colours = Le(info + 32, 4);
  }
  const uint32_t bits = header->bits;
  const uint32_t coding = header->coding;
  if (header->width <= 0 || header->height == 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const bool fields = coding == kBitFields || coding == kAlphaBitFields;
  if (!(coding == kPlain || (coding == kRle8 && bits == 8) || (coding == kRle4 && bits == 4) ||
        (fields && (bits == 16 || bits == 32))))
    return false;
  // Run-length rows run bottom up only.
  if ((coding == kRle8 || coding == kRle4) && header->height < 0) return false;

  uint32_t masks[4] = {};
  if (fields) {
    if (infoSize >= kColourMaskInfoBytes) {
      for (int i = 0; i < 3; ++i) masks[i] = Le(info + kMasksAt + 4 * i, 4);
      if (infoSize >= kAlphaMaskInfoBytes) masks[3] = Le(info + kMasksAt + 12, 4);
    } else {
      uint8_t after[16];
      const uint32_t count = coding == kAlphaBitFields ? 4 : 3;
      if (!in.Read(after, 4 * count)) return false;
      for (uint32_t i = 0; i < count; ++i) masks[i] = Le(after + 4 * i, 4);
    }
    // A mask outside the pixel's bits, or masks that share bits.
    const uint64_t pixelBits = (uint64_t{1} << bits) - 1;
    if ((masks[0] | masks[1] | masks[2] | masks[3]) > pixelBits) return false;
    if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]) ||
        ((masks[0] | masks[1] | masks[2]) & masks[3]))
      return false;
  } else if (bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  if (!header->red.Set(masks[0]) || !header->green.Set(masks[1]) || !header->blue.Set(masks[2]) ||
      !header->alpha.Set(masks[3]))
    return false;

  if (bits <= kMostPaletteBits) {
    const uint32_t most = 1u << bits;
    uint32_t entries = header->colours == 0 ? most : std::min(header->colours, most);
    const uint32_t entryBytes = header->core ? 3 : 4;
    // A palette shorter than its count says ends where the data begin.
    const uint64_t end = start + header->dataOffset;
    if (end > in.position() && (end - in.position()) / entryBytes < entries)
      entries = static_cast<uint32_t>((end - in.position()) / entryBytes);
    uint8_t entry[4];
    for (uint32_t i = 0; i < entries; ++i) {
      if (!in.Read(entry, entryBytes)) return false;
      palette[i] = {entry[0], entry[1], entry[2], 0};
    }
  }
  return in.ok();
}

// Rows of whole 32-bit words, as stored, into rows of B,G,R(,A).
bool ReadPlainRows(ClHandleStream& in, const ClBmpHeader& header, const RGBQUAD* palette, FIBITMAP* dib) {
  const uint32_t width = static_cast<uint32_t>(header.width);
  const uint32_t height = static_cast<uint32_t>(std::abs(header.height));
  const bool topDown = header.height < 0;
  const uint64_t stride = CeilDiv(uint64_t{width} * header.bits, 32) * 4;
  if (stride > UINT32_MAX || SaturatingProduct(stride, height) > in.left()) return false;
  const uint32_t outBytes = FreeImage_GetBPP(dib) / 8;
  std::vector<uint8_t> row(stride);
  for (uint32_t r = 0; r < height; ++r) {
    if (!in.Read(row.data(), static_cast<uint32_t>(stride))) return false;
    uint8_t* out = FreeImage_GetScanLine(dib, static_cast<int>(topDown ? height - 1 - r : r));
    const uint8_t* p = row.data();
    switch (header.bits) {
      case 1:
      case 4:
      case 8: {
        const uint32_t bits = header.bits;
        const uint32_t perByte = 8 / bits;
        const uint32_t valueMask = (1u << bits) - 1;
        for (uint32_t x = 0; x < width; ++x, out += outBytes) {
          const uint32_t shift = 8 - bits * (x % perByte + 1);
          const RGBQUAD& c = palette[(p[x / perByte] >> shift) & valueMask];
          out[FI_RGBA_BLUE] = c.rgbBlue;
          out[FI_RGBA_GREEN] = c.rgbGreen;
          out[FI_RGBA_RED] = c.rgbRed;
        }
        break;
      }
      case 24:
        for (uint32_t x = 0; x < width; ++x, out += outBytes, p += 3) {
          out[FI_RGBA_BLUE] = p[0];
          out[FI_RGBA_GREEN] = p[1];
          out[FI_RGBA_RED] = p[2];
        }
        break;
      default: {
        const uint32_t pixelBytes = header.bits / 8;
        for (uint32_t x = 0; x < width; ++x, out += outBytes, p += pixelBytes) {
          const uint32_t pixel = Le(p, static_cast<int>(pixelBytes));
          out[FI_RGBA_BLUE] = header.blue.Of(pixel);
          out[FI_RGBA_GREEN] = header.green.Of(pixel);
          out[FI_RGBA_RED] = header.red.Of(pixel);
          if (outBytes == 4) out[FI_RGBA_ALPHA] = header.alpha.Of(pixel);
        }
        break;
      }
    }
  }
  return true;
}

// The rows of a 24-bit bitmap, bottom up.
struct ClRows {
  uint8_t* bits;
  uint64_t pitch;

  void Put(uint32_t x, uint32_t y, const RGBQUAD& c) const {
    uint8_t* out = bits + y * pitch + x * 3;
    out[FI_RGBA_BLUE] = c.rgbBlue;
    out[FI_RGBA_GREEN] = c.rgbGreen;
    out[FI_RGBA_RED] = c.rgbRed;
  }
};

// Run-length data, bottom up: a count and a value (8 bits: the value
// repeated; 4 bits: its two halves in turn), or 0 and an escape: the end
// of a row, of the picture, a move right and up, or an absolute run of
// that many pixels padded to a whole 16-bit word. Data that end before the
// picture's end and its last row are a cut picture.
bool ReadRuns(ClHandleStream& in, const ClBmpHeader& header, const RGBQUAD* palette, FIBITMAP* dib) {
  const uint32_t width = static_cast<uint32_t>(header.width);
  const uint32_t height = static_cast<uint32_t>(header.height);
  if (in.left() > UINT32_MAX) return false;
  std::vector<uint8_t> data(in.left());
  if (!in.Read(data.data(), static_cast<uint32_t>(data.size()))) return false;
  const bool four = header.coding == kRle4;
  const ClRows rows{FreeImage_GetBits(dib), FreeImage_GetPitch(dib)};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) rows.Put(x, y, palette[0]);
  }
  const size_t size = data.size();
  size_t at = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  while (y < height) {
    if (size - at < 2) return false;
    const uint32_t count = data[at];
    const uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      const RGBQUAD& high = palette[four ? value >> 4 : value];
      const RGBQUAD& low = palette[four ? value & 0x0F : value];
      for (uint32_t i = 0; i < count && x < width; ++i, ++x) rows.Put(x, y, i % 2 == 0 ? high : low);
      continue;
    }
    if (value == kEndOfLine) {
      x = 0;
      ++y;
    } else if (value == kEndOfBitmap) {
      return true;
    } else if (value == kDelta) {
      if (size - at < 2) return false;
      x = std::min(x + data[at], width);
      y += data[at + 1];
      at += 2;
    } else {
      const size_t bytes = four ? (value + 1u) / 2 : value;
      const size_t padded = bytes + (bytes & 1u);
      if (size - at < padded) return false;
      for (uint32_t i = 0; i < value && x < width; ++i, ++x) {
        const uint8_t byte = data[at + (four ? i / 2 : i)];
        rows.Put(x, y, palette[four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte]);
      }
      at += padded;
    }
  }
  return true;
}

// Whether any pixel of a 32-bit picture has alpha.
bool HasAlpha(FIBITMAP* dib) {
  const uint32_t width = FreeImage_GetWidth(dib);
  const uint32_t height = FreeImage_GetHeight(dib);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* p = FreeImage_GetScanLine(dib, static_cast<int>(y));
    for (uint32_t x = 0; x < width; ++x, p += 4) {
      if (p[FI_RGBA_ALPHA] != 0) return true;
    }
  }
  return false;
}

void MakeOpaque(FIBITMAP* dib) {
  const uint32_t width = FreeImage_GetWidth(dib);
  const uint32_t height = FreeImage_GetHeight(dib);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* p = FreeImage_GetScanLine(dib, static_cast<int>(y));
    for (uint32_t x = 0; x < width; ++x, p += 4) p[FI_RGBA_ALPHA] = kMaxSample;
  }
}

}  // namespace

FIBITMAP* DecodeBmp(FreeImageIO& io, fi_handle handle, uint64_t maxPixels) {
  ClHandleStream in(&io, handle);
  if (!in.ok()) return nullptr;
  const uint64_t start = in.position();
  ClBmpHeader header;
  RGBQUAD palette[kMostPaletteEntries] = {};
  if (!ReadHeader(in, &header, palette)) return nullptr;
  const uint64_t height = static_cast<uint64_t>(std::abs(header.height));
  const uint64_t width = static_cast<uint64_t>(header.width);
  if (width > INT32_MAX || height > INT32_MAX || width * height > maxPixels) return nullptr;
  // The data where the file header says; 0 says right after the palette.
  const uint64_t data = start + header.dataOffset;
  if (header.dataOffset > 0 && (data < in.position() || !in.Skip(data - in.position()))) return nullptr;
  const bool alpha = header.alpha.most != 0;
  FIBITMAP* dib = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), alpha ? 32 : 24);
  if (!dib) return nullptr;
  const bool read = header.coding == kRle8 || header.coding == kRle4 ? ReadRuns(in, header, palette, dib)
                                                                     : ReadPlainRows(in, header, palette, dib);
  if (!read) {
    FreeImage_Unload(dib);
    return nullptr;
  }
  if (alpha && !HasAlpha(dib)) MakeOpaque(dib);
  return dib;
}
