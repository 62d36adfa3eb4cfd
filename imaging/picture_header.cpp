#include "imaging/picture_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/decode_bounds.h"
#include "imaging/handle_stream.h"
#include "imaging/jpeg_header.h"
#include "platform/bound_math.h"

namespace {

constexpr uint64_t kKoalaPixels = 320 * 200;
constexpr uint32_t kBitsPerByte = 8;

// What the best compression of each format makes of its bytes, for a
// picture of its fewest bits a pixel: `pixels` pixels from `bytes` bytes.
struct ClCompression {
  uint64_t pixels;
  uint64_t bytes;
};
// Run-length packets of a count byte and one value: Targa's of 8-bit
// pixels (128 a packet), PCX's of 63 bytes of 1-bit pixels; CUT's of 127
// 8-bit pixels; PackBits (Photoshop) and ByteRun1 (IFF) of 128 bytes of
// 1-bit pixels; Sun raster's of an escape, a count and 256 bytes of 1-bit
// pixels.
constexpr ClCompression kTargaRuns{128, 2};
constexpr ClCompression kPcxRuns{63 * kBitsPerByte, 2};
constexpr ClCompression kCutRuns{127, 2};
constexpr ClCompression kPackBits{128 * kBitsPerByte, 2};
constexpr ClCompression kRasterRuns{256 * kBitsPerByte, 3};
// A wireless bitmap is one bit a pixel; a photo CD picture 1.5 bytes.
constexpr ClCompression kWbmpBits{kBitsPerByte, 1};
constexpr ClCompression kPhotoCd{1, 1};
// Deflate (PNG pictures in MNG files, of 1-bit pixels) and JPEG (the
// pictures of JNG files) as in the program's own bounds.
constexpr ClCompression kDeflate{kDeflateBytesPerByte * kBitsPerByte, 1};
constexpr ClCompression kJpegBytes{kJpegPixelsPerScanByte, 1};

uint64_t Held(ClCompression compression, uint64_t bytes) {
  return CeilDiv(SaturatingProduct(bytes, compression.pixels), compression.bytes);
}

uint64_t Area(uint64_t width, uint64_t height) { return width * height; }

// A multi-byte number of a wireless bitmap: 7-bit groups, the top bit set
// on all but the last, summed into 32 bits as the library does (it keeps
// the low bits of a longer one). False when the file ends first.
bool WbmpNumber(ClHandleStream& in, uint32_t* value) {
  uint32_t out = 0;
  for (;;) {
    uint8_t byte = 0;
    if (!in.Read(&byte, 1)) return false;
    out += byte & 0x7Fu;
    if (!(byte & 0x80u)) break;
    out <<= 7;
  }
  *value = out;
  return true;
}

// A wireless bitmap, as the library reads it: a type (a multi-byte number
// that must be 0), a header byte whose top bit says that extension headers
// follow (each a byte, then a multi-byte number or a parameter and a value
// of the sizes it names, the top bit saying whether another follows), then
// width and height as multi-byte numbers (kept to 16 bits), and rows of one
// bit a pixel, each a whole number of bytes. The rows must all be there.
bool WbmpPixels(ClHandleStream& in, uint64_t* pixels) {
  uint32_t type = 0;
  uint8_t fixed = 0;
  if (!WbmpNumber(in, &type) || static_cast<uint16_t>(type) != 0 || !in.Read(&fixed, 1)) return false;
  constexpr uint8_t kMore = 0x80;
  for (uint8_t extension = fixed & kMore; extension & kMore;) {
    if (!in.Read(&extension, 1)) return false;
    constexpr uint8_t kKindBits = 0x60;
    constexpr uint8_t kBitField = 0x00;
    constexpr uint8_t kParameters = 0x60;
    if ((extension & kKindBits) == kBitField) {
      uint32_t ignored = 0;
      if (!WbmpNumber(in, &ignored)) return false;
    } else if ((extension & kKindBits) == kParameters) {
      const uint32_t nameBytes = (extension & 0x70u) >> 4;
      const uint32_t valueBytes = extension & 0x0Fu;
      if (!in.Skip(nameBytes + valueBytes)) return false;
    }
  }
  uint32_t width = 0;
  uint32_t height = 0;
  if (!WbmpNumber(in, &width) || !WbmpNumber(in, &height)) return false;
  width = static_cast<uint16_t>(width);
  height = static_cast<uint16_t>(height);
  const uint64_t rowBytes = (uint64_t{width} + kBitsPerByte - 1) / kBitsPerByte;
  if (rowBytes * height > in.left()) return false;
  *pixels = Area(width, height);
  return true;
}

// The fewest bytes a BODY chunk holds the rows of an IFF picture in: its
// rows of bit planes ("ILBM", each plane's row a whole number of 16-bit
// words; a mask is a plane more) or of bytes ("PBM ", an even number a
// row; 24 planes make 3 bytes a pixel), as they are, or run-length coded
// (ByteRun1: at best 2 bytes for each 128 of a row). Zero when the library
// refuses the planes.
uint64_t IffBodyBytes(bool planar, uint32_t width, uint32_t height, uint32_t planes, bool compressed) {
  constexpr uint32_t kTrueColourPlanes = 24;
  constexpr uint32_t kMostPalettePlanes = 8;
  if (planes == 0 || (planes > kMostPalettePlanes && planes != kTrueColourPlanes)) return 0;
  uint64_t rowBytes;
  if (planar) {
    rowBytes = (uint64_t{width} + 15) / 16 * 2 * planes;
  } else {
    const uint64_t pixelBytes = planes > kMostPalettePlanes ? 3 : 1;
    rowBytes = (width * pixelBytes + 1) & ~uint64_t{1};
  }
  constexpr uint64_t kRunBytes = 128;
  constexpr uint64_t kRunCost = 2;
  const uint64_t codedRow = compressed ? (rowBytes + kRunBytes - 1) / kRunBytes * kRunCost : rowBytes;
  return std::max<uint64_t>(codedRow * height, 1);
}

// An IFF picture: "FORM", its length, "ILBM" or "PBM ", then chunks of a
// name, a big-endian length and the data, padded to an even length. The
// reader allocates a picture at every "BMHD" and decodes at "BODY"; it goes
// from chunk to chunk by their lengths, as this walk does, and gives
// nothing without a "BODY". A chunk before it that runs past the file is
// damage (the reader would wander through what its length says), and so is
// a "BODY" too short for the rows of any header before it.
bool IffPixels(ClHandleStream& in, uint64_t* pixels) {
  char form[12];
  if (!in.Read(form, sizeof form) || memcmp(form, "FORM", 4) != 0 ||
      (memcmp(form + 8, "ILBM", 4) != 0 && memcmp(form + 8, "PBM ", 4) != 0))
    return false;
  const bool planar = memcmp(form + 8, "ILBM", 4) == 0;
  uint64_t largest = 0;
  uint64_t bodyNeeded = 0;
  for (;;) {
    char name[4];
    if (!in.Read(name, 4)) return false;
    const uint32_t length = in.Be32();
    if (!in.ok()) return false;
    if (memcmp(name, "BODY", 4) == 0) {
      *pixels = largest;
      return bodyNeeded > 0 && bodyNeeded <= std::min<uint64_t>(length, in.left());
    }
    if (length + uint64_t{length & 1u} > in.left()) return false;
    uint64_t skip = length + uint64_t{length & 1u};
    if (memcmp(name, "BMHD", 4) == 0) {
      // Width, height, position, planes, masking, compression.
      constexpr uint32_t kHeaderBytes = 20;
      constexpr uint32_t kReadBytes = 11;
      if (length < kHeaderBytes) return false;
      uint8_t header[kReadBytes];
      if (!in.Read(header, sizeof header)) return false;
      const uint32_t width = uint32_t{header[0]} << 8 | header[1];
      const uint32_t height = uint32_t{header[2]} << 8 | header[3];
      const uint32_t planes = header[8] + (header[9] & 1u);
      const uint64_t needed = IffBodyBytes(planar, width, height, planes, header[10] != 0);
      if (needed == 0) return false;
      largest = std::max(largest, Area(width, height));
      bodyNeeded = std::max(bodyNeeded, needed);
      skip -= kReadBytes;
    }
    if (!in.Skip(skip)) return false;
  }
}

// The size a JPEG's header gives (the data of a JNG's "JDAT" chunks), read
// by the JPEG library. The MNG reader decodes those bytes as whatever
// format they look like, so they must look like a JPEG.
bool JpegPixels(std::vector<uint8_t>& jpeg, uint64_t* pixels) {
  FIMEMORY* memory = FreeImage_OpenMemory(jpeg.data(), static_cast<DWORD>(jpeg.size()));
  if (!memory) return false;
  const bool isJpeg = FreeImage_GetFileTypeFromMemory(memory, 0) == FIF_JPEG;
  FreeImage_CloseMemory(memory);
  uint32_t width = 0;
  uint32_t height = 0;
  if (!isJpeg || !ReadJpegSize(jpeg.data(), jpeg.size(), &width, &height)) return false;
  *pixels = Area(width, height);
  return true;
}

// MNG and JNG: an 8-byte signature, then chunks of a big-endian length, a
// name, the data and a checksum. The reader allocates each chunk's claimed
// length before it looks whether the file holds it; it decodes the first
// PNG ("IHDR" to "IEND", of the IHDR's size) or the first JNG (a "JHDR",
// whose size the alpha channel gets, and the JPEG of its "JDAT" chunks).
// Their sizes must be what the image data can hold: a PNG's by the "IDAT"
// chunks as deflated rows, a JNG's by the "JDAT" chunks as JPEG blocks.
bool MngPixels(ClHandleStream& in, uint64_t* pixels) {
  constexpr uint32_t kSignatureBytes = 8;
  constexpr uint32_t kChecksumBytes = 4;
  if (!in.Skip(kSignatureBytes)) return false;
  uint64_t largestPng = 0;
  uint64_t largestJng = 0;
  uint64_t deflated = 0;
  std::vector<uint8_t> jpeg;
  for (;;) {
    const uint32_t length = in.Be32();
    char name[4];
    // Cut short: the reader's reads fail there, and it ends.
    if (!in.Read(name, 4)) break;
    if (length > in.left()) return false;
    if (memcmp(name, "IHDR", 4) == 0 || memcmp(name, "JHDR", 4) == 0) {
      constexpr uint32_t kSideBytes = 8;
      if (length < kSideBytes) return false;
      const uint32_t width = in.Be32();
      const uint32_t height = in.Be32();
      if (!in.ok()) return false;
      uint64_t& largest = name[0] == 'I' ? largestPng : largestJng;
      largest = std::max(largest, Area(width, height));
      if (!in.Skip(length - kSideBytes)) return false;
    } else if (memcmp(name, "JDAT", 4) == 0) {
      const size_t start = jpeg.size();
      jpeg.resize(start + length);
      if (!in.Read(jpeg.data() + start, length)) return false;
    } else if (memcmp(name, "IEND", 4) == 0 || memcmp(name, "MEND", 4) == 0) {
      break;
    } else {
      if (memcmp(name, "IDAT", 4) == 0) deflated += length;
      if (!in.Skip(length)) return false;
    }
    if (!in.Skip(std::min<uint64_t>(kChecksumBytes, in.left()))) return false;
  }
  if (!jpeg.empty()) {
    uint64_t jpegPixels = 0;
    if (!JpegPixels(jpeg, &jpegPixels)) return false;
    largestJng = std::max(largestJng, jpegPixels);
  }
  if (largestPng > Held(kDeflate, deflated) || largestJng > Held(kJpegBytes, jpeg.size())) return false;
  *pixels = std::max(largestPng, largestJng);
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

// A PCX picture: a 128-byte header (a maker byte 10, the coding at 2, bits
// a pixel at 3, the window's corners as 16-bit sides at 4 to 11, planes at
// 65, bytes of a plane's row at 66), then the rows of every plane, run-length
// coded (a byte with its two top bits set repeats the next one by its low
// six bits, any other is itself) or as they are. The reader reads the data
// in blocks and takes what is missing at the end as black: the rows must
// all be there.
bool PcxPixels(ClHandleStream& in, uint64_t* pixels) {
  constexpr uint32_t kHeaderBytes = 128;
  constexpr uint8_t kMaker = 10;
  constexpr uint8_t kRunLength = 1;
  constexpr uint8_t kRunFlags = 0xC0;
  constexpr uint8_t kRunCount = 0x3F;
  uint8_t header[kHeaderBytes];
  if (!in.Read(header, sizeof header) || header[0] != kMaker) return false;
  const auto le16 = [&](int at) { return uint32_t{header[at]} | uint32_t{header[at + 1]} << 8; };
  const uint32_t bits = header[3];
  const uint32_t planes = header[65];
  const uint32_t lineBytes = le16(66);
  const int64_t width = int64_t{le16(8)} - le16(4) + 1;
  const int64_t height = int64_t{le16(10)} - le16(6) + 1;
  if (width <= 0 || height <= 0 || bits == 0 || planes == 0) return false;
  // A row of a plane holds the picture's width.
  if (uint64_t{lineBytes} * kBitsPerByte < static_cast<uint64_t>(width) * bits) return false;
  const uint64_t needed = uint64_t{lineBytes} * planes * static_cast<uint64_t>(height);
  if (header[2] != kRunLength) {
    if (needed > in.left()) return false;
  } else {
    constexpr uint32_t kChunkBytes = 4096;
    uint8_t chunk[kChunkBytes];
    uint64_t decoded = 0;
    bool runPending = false;
    // Until the last run's value byte is in too.
    while (decoded < needed || runPending) {
      const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(kChunkBytes, in.left()));
      if (bytes == 0 || !in.Read(chunk, bytes)) return false;
      for (uint32_t i = 0; i < bytes && (decoded < needed || runPending); ++i) {
        if (runPending) {
          runPending = false;
        } else if ((chunk[i] & kRunFlags) == kRunFlags) {
          decoded += chunk[i] & kRunCount;
          runPending = true;
        } else {
          ++decoded;
        }
      }
    }
  }
  *pixels = Area(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  return true;
}

}  // namespace

uint64_t ReaderPixelsHeldBy(int format, uint64_t bytes) {
  switch (format) {
    case FIF_TARGA:
      return Held(kTargaRuns, bytes);
    case FIF_PCX:
      return Held(kPcxRuns, bytes);
    case FIF_CUT:
      return Held(kCutRuns, bytes);
    case FIF_PSD:
    case FIF_IFF:
      return Held(kPackBits, bytes);
    case FIF_RAS:
      return Held(kRasterRuns, bytes);
    case FIF_WBMP:
      return Held(kWbmpBits, bytes);
    case FIF_PCD:
      return Held(kPhotoCd, bytes);
    case FIF_MNG:
    case FIF_JNG:  // its reader reads a PNG in it too
      return Held(kDeflate, bytes);
    case FIF_KOALA:
      return kKoalaPixels;
    default:
      return 0;
  }
}

bool HasOwnHeaderCheck(int format) {
  return format == FIF_WBMP || format == FIF_IFF || format == FIF_MNG || format == FIF_JNG || format == FIF_CUT ||
         format == FIF_KOALA || format == FIF_PCX;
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
    case FIF_PCX:
      return PcxPixels(in, pixels);
    case FIF_KOALA:
      *pixels = kKoalaPixels;
      return true;
    default:
      return false;
  }
}
