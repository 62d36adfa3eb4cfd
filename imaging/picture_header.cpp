#include "imaging/picture_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/handle_stream.h"

namespace {

constexpr uint64_t kKoalaPixels = 320 * 200;

uint64_t Area(uint64_t width, uint64_t height) { return width * height; }

// A wireless bitmap: a type and a header byte, then width and height as
// numbers of 7-bit groups.
bool WbmpPixels(ClHandleStream& in, uint64_t* pixels) {
  uint8_t head[2];
  if (!in.Read(head, 2)) return false;
  uint64_t sides[2] = {0, 0};
  for (uint64_t& side : sides) {
    // Four groups give sides up to 2^28, more than any picture's.
    constexpr int kMaxGroups = 4;
    for (int i = 0;; ++i) {
      uint8_t byte = 0;
      if (i == kMaxGroups || !in.Read(&byte, 1)) return false;
      side = side << 7 | (byte & 0x7Fu);
      if (!(byte & 0x80u)) break;
    }
  }
  *pixels = Area(sides[0], sides[1]);
  return true;
}

// An IFF picture: "FORM", its length, "ILBM" or "PBM ", then chunks of a
// name, a big-endian length and the data, padded to an even length. The
// reader allocates a picture at every "BMHD" and decodes at "BODY"; it goes
// from chunk to chunk by their lengths, as this walk does, and gives
// nothing without a "BODY". A chunk before it that runs past the file is
// damage (the reader would wander through what its length says).
bool IffPixels(ClHandleStream& in, uint64_t* pixels) {
  char form[12];
  if (!in.Read(form, sizeof form) || memcmp(form, "FORM", 4) != 0 ||
      (memcmp(form + 8, "ILBM", 4) != 0 && memcmp(form + 8, "PBM ", 4) != 0))
    return false;
  uint64_t largest = 0;
  bool hasHeader = false;
  for (;;) {
    char name[4];
    if (!in.Read(name, 4)) return false;
    const uint32_t length = in.Be32();
    if (!in.ok()) return false;
    if (memcmp(name, "BODY", 4) == 0) {
      *pixels = largest;
      return hasHeader;
    }
    if (length + uint64_t{length & 1u} > in.left()) return false;
    uint64_t skip = length + uint64_t{length & 1u};
    if (memcmp(name, "BMHD", 4) == 0) {
      constexpr uint32_t kSideBytes = 4;
      if (length < kSideBytes) return false;
      const uint16_t width = in.Be16();
      const uint16_t height = in.Be16();
      largest = std::max(largest, Area(width, height));
      hasHeader = true;
      skip -= kSideBytes;
    }
    if (!in.Skip(skip)) return false;
  }
}

// A JPEG held in memory (the data of a JNG's "JDAT" chunks): its size by
// FreeImage's JPEG reader without pixels. The MNG reader decodes those
// bytes as whatever format they look like, so they must look like a JPEG.
bool JpegPixels(std::vector<uint8_t>& jpeg, uint64_t* pixels) {
  FIMEMORY* memory = FreeImage_OpenMemory(jpeg.data(), static_cast<DWORD>(jpeg.size()));
  if (!memory) return false;
  bool ok = FreeImage_GetFileTypeFromMemory(memory, 0) == FIF_JPEG;
  if (ok) {
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    FIBITMAP* header = FreeImage_LoadFromMemory(FIF_JPEG, memory, FIF_LOAD_NOPIXELS);
    ok = header != nullptr;
    if (header) {
      *pixels = Area(FreeImage_GetWidth(header), FreeImage_GetHeight(header));
      FreeImage_Unload(header);
    }
  }
  FreeImage_CloseMemory(memory);
  return ok;
}

// MNG and JNG: an 8-byte signature, then chunks of a big-endian length, a
// name, the data and a checksum. The reader allocates each chunk's claimed
// length before it looks whether the file holds it; it decodes the first
// PNG ("IHDR" to "IEND", of the IHDR's size) or the first JNG (a "JHDR",
// whose size the alpha channel gets, and the JPEG of its "JDAT" chunks).
bool MngPixels(ClHandleStream& in, uint64_t* pixels) {
  constexpr uint32_t kSignatureBytes = 8;
  constexpr uint32_t kChecksumBytes = 4;
  if (!in.Skip(kSignatureBytes)) return false;
  uint64_t largest = 0;
  std::vector<uint8_t> jpeg;
  for (;;) {
    const uint32_t length = in.Be32();
    char name[4];
    // Cut short: the reader reads zeros, whose checksum is wrong, and ends.
    if (!in.Read(name, 4)) break;
    if (length > in.left()) return false;
    if (memcmp(name, "IHDR", 4) == 0 || memcmp(name, "JHDR", 4) == 0) {
      constexpr uint32_t kSideBytes = 8;
      if (length < kSideBytes) return false;
      const uint32_t width = in.Be32();
      const uint32_t height = in.Be32();
      if (!in.ok()) return false;
      largest = std::max(largest, Area(width, height));
      // The reader stops after the first PNG.
      if (memcmp(name, "IHDR", 4) == 0) break;
      if (!in.Skip(length - kSideBytes)) return false;
    } else if (memcmp(name, "JDAT", 4) == 0) {
      const size_t start = jpeg.size();
      jpeg.resize(start + length);
      if (!in.Read(jpeg.data() + start, length)) return false;
    } else if (memcmp(name, "IEND", 4) == 0 || memcmp(name, "MEND", 4) == 0) {
      break;
    } else if (!in.Skip(length)) {
      return false;
    }
    if (!in.Skip(std::min<uint64_t>(kChecksumBytes, in.left()))) return false;
  }
  if (!jpeg.empty()) {
    uint64_t jpegPixels = 0;
    if (!JpegPixels(jpeg, &jpegPixels)) return false;
    largest = std::max(largest, jpegPixels);
  }
  *pixels = largest;
  return true;
}

// A CUT picture: width and height (16 bits each, little-endian), 4 bytes,
// then run-length rows from the top: a count byte 0 ends a row (two bytes
// follow), one with its top bit set repeats the next byte, any other copies
// that many bytes. The reader moves down a row at every 0 without looking
// whether a row is left, and stops once width x height bytes are written.
bool CutPixels(ClHandleStream& in, uint64_t* pixels) {
  uint8_t header[8];
  if (!in.Read(header, sizeof header)) return false;
  const uint32_t width = header[0] | uint32_t{header[1]} << 8;
  const uint32_t height = header[2] | uint32_t{header[3]} << 8;
  const uint64_t size = Area(width, height);
  uint64_t written = 0;
  uint32_t row = 0;
  uint32_t column = 0;
  while (written < size) {
    uint8_t count = 0;
    if (!in.Read(&count, 1)) break;  // the reader fails there too
    if (count == 0) {
      ++row;
      column = 0;
      in.Skip(std::min<uint64_t>(2, in.left()));
      continue;
    }
    const bool repeat = count & 0x80u;
    count &= 0x7Fu;
    if (row >= height && count > 0) return false;
    // Refused by the reader, but no earlier reader checked it.
    if (column + count > width) return false;
    if (!in.Skip(std::min<uint64_t>(repeat ? 1 : count, in.left()))) break;
    column += count;
    written += count;
  }
  *pixels = size;
  return true;
}

}  // namespace

bool HasOwnHeaderCheck(int format) {
  return format == FIF_WBMP || format == FIF_IFF || format == FIF_MNG || format == FIF_JNG || format == FIF_CUT ||
         format == FIF_KOALA;
}

bool OwnHeaderPixels(FreeImageIO& io, fi_handle handle, int format, uint64_t* pixels) {
  ClHandleStream in(&io, handle);
  if (!in.ok()) return false;
  switch (format) {
    case FIF_WBMP:
      return WbmpPixels(in, pixels);
    case FIF_IFF:
      return IffPixels(in, pixels);
    case FIF_MNG:
    case FIF_JNG:
      return MngPixels(in, pixels);
    case FIF_CUT:
      return CutPixels(in, pixels);
    case FIF_KOALA:
      *pixels = kKoalaPixels;
      return true;
    default:
      return false;
  }
}
