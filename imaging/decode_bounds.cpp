#include "imaging/decode_bounds.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "imaging/handle_stream.h"
#include "imaging/jpeg_header.h"
#include "imaging/picture_header.h"
#include "imaging/tiff_grey_alpha.h"
#include "imaging/tiff_layout.h"
#include "platform/bound_math.h"
#include "platform/png_read_limits.h"

namespace {

constexpr uint64_t kBitsPerByte = 8;
// TIFF codings: PackBits repeats a byte 128 times in two bytes; LZW's codes
// of a flat picture grow to about 1,360 bytes each 1.5 bytes; the JPEG and
// the rarer codings are held to the same. Uncompressed strips hold their
// bytes.
constexpr uint64_t kTiffPackBitsRatio = 64;
constexpr uint64_t kTiffCodedRatio = 2048;
// LZMA's cheapest step repeats the last distance at the longest length,
// 273 bytes, in 14 range-coded bits (4 choose the repeat, 10 its length),
// each at least log2(2048 / 2017) = 0.022 bits once its probability has
// saturated: about 7,090 bytes a byte. Measured on 256 MB of zeros:
// 7,072:1 alone at the highest level, 6,533:1 in the TIFF library's
// coding (its container and chunk headers).
constexpr uint64_t kTiffLzmaRatio = 8192;
// Zstandard: a block decodes to at most 128 KiB (the decoder refuses
// more), and the smallest such block is a run: a 3-byte header and the
// byte repeated. A frame's header only lowers it; measured on 256 MB of
// zeros at the highest level: 32,680:1.
constexpr uint64_t kZstdBlockBytes = 128 * 1024;
constexpr uint64_t kZstdRunBlockCodedBytes = 4;
constexpr uint64_t kTiffZstdRatio = kZstdBlockBytes / kZstdRunBlockCodedBytes;
// Fax coding (the CCITT run-length, group 3 and group 4 codings) codes a
// blank row in one bit at best (group 4's "as the row above"; the others
// take more, run-length rows whole bytes or words), so its bytes hold at
// most 8 rows of the page's width; a blank page of any size still codes
// in a few hundred bytes. The page is held to one no scanner exceeds: A3,
// 297 x 420 mm, at 1,200 dots an inch (one of 400, the most faxes and
// office scanners write, reaches A0).
constexpr uint64_t kFaxRowsPerByte = 8;
constexpr uint64_t kFaxShortSide = 14032;  // 297 / 25.4 * 1,200
constexpr uint64_t kFaxLongSide = 19843;   // 420 / 25.4 * 1,200
// The decoder's depths: JPEG-coded and colour-converted TIFFs are read into
// a 32-bit raster, floating-point samples of fewer than 32 bits widen to
// 32, LogLuv pictures decode to three floats a pixel.
constexpr uint64_t kRasterBits = 32;
constexpr uint64_t kFloatSampleBits = 32;
constexpr uint64_t kLogLuvBits = 96;
// The TIFF reader holds two strips at once for pictures of separate planes.
constexpr uint64_t kTiffBlockBuffers = 2;
constexpr uint64_t kChromaSamples = 2;

// JPEG: the library's header, and the coded data up to the end of the
// image.
bool JpegCost(FreeImageIO& io, fi_handle handle, ClDecodeCost* cost) {
  ClJpegHeader header;
  if (!ReadJpegHeader(io, handle, &header)) return false;
  cost->pixels = uint64_t{header.width} * header.height;
  cost->heldPixels =
      header.arithmetic ? UINT64_MAX : SaturatingProduct(header.scanEnd - header.scanStart, kJpegPixelsPerScanByte);
  // Grey pictures decode to 8 bits, all others to 24.
  cost->pictureBytes = SaturatingProduct(cost->pixels, header.components == 1 ? 1 : 3);
  cost->workBytes = header.coefficientBytes;
  for (const uint64_t marker : header.thumbnailMarkers) cost->hidden.push_back({marker, kJpegHiddenMarker});
  return true;
}

// PNG: the header as the PNG library reads it, up to the image data.
struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour = 0;
  uint64_t rowBytes = 0;  // without the filter byte
};

struct PngInput {
  FreeImageIO* io;
  fi_handle handle;
};

// The picture library's read procedure: whole reads or failure.
void PngRead(png_structp png, png_bytep data, size_t size) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (size > 0 && (size > UINT_MAX || input->io->read_proc(data, static_cast<unsigned>(size), 1, input->handle) == 0))
    png_error(png, "file ends");
}
[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

// Nothing here has a destructor: the library's errors jump back over it.
bool ReadPngHeader(FreeImageIO& io, fi_handle handle, PngHeader* header) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (!png) return false;
  LimitPngRead(png);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  PngInput input{&io, handle};
  png_set_read_fn(png, &input, PngRead);
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->depth = png_get_bit_depth(png, info);
  header->colour = png_get_color_type(png, info);
  header->rowBytes = png_get_rowbytes(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// A compressed text chunk's name gets this first letter: a chunk the PNG
// library does not know and skips unread (its checksum no longer matches,
// which it lets pass for a chunk the picture does not need). The picture
// library inflates every text and copies it, 8 MB from 8 KB, and a show
// uses none.
constexpr uint8_t kHiddenPngChunkLetter = 'q';

// The bytes of the "IDAT" chunks present in the file: the signature, then
// chunks of a big-endian length, a name, the data and a checksum. Notes
// the names of the compressed text chunks to hide.
uint64_t PngImageDataBytes(ClHandleStream& in, std::vector<ClByteEdit>* hidden) {
  constexpr uint32_t kSignatureBytes = 8;
  constexpr uint32_t kChecksumBytes = 4;
  uint64_t data = 0;
  char name[4];
  in.Skip(kSignatureBytes);
  while (in.ok() && in.left() > 0) {
    const uint32_t length = in.Be32();
    if (!in.Read(name, 4)) break;
    const uint64_t present = std::min<uint64_t>(length, in.left());
    if (memcmp(name, "IDAT", 4) == 0) data += present;
    if (memcmp(name, "zTXt", 4) == 0 || memcmp(name, "iTXt", 4) == 0)
      hidden->push_back({in.position() - sizeof name, kHiddenPngChunkLetter});
    if (memcmp(name, "IEND", 4) == 0 || !in.Skip(present)) break;
    in.Skip(std::min<uint64_t>(kChecksumBytes, in.left()));
  }
  return data;
}

bool PngCost(FreeImageIO& io, fi_handle handle, ClDecodeCost* cost) {
  const long start = io.tell_proc(handle);
  PngHeader header;
  if (start < 0 || !ReadPngHeader(io, handle, &header) || io.seek_proc(handle, start, SEEK_SET) != 0) return false;
  if (header.width == 0 || header.height == 0 || header.rowBytes == 0) return false;
  ClHandleStream in(&io, handle);
  const uint64_t data = PngImageDataBytes(in, &cost->hidden);
  cost->pixels = uint64_t{header.width} * header.height;
  cost->heldPixels = PngPixelsIn(data, header.width, header.rowBytes);
  // 16-bit samples decode to 16 bits a grey pixel or up to 64 a colour one;
  // 8 bits and less to at most 32 (alpha added by transparency).
  const uint64_t decodedBits = header.depth == 16 ? (header.colour == PNG_COLOR_TYPE_GRAY ? 16 : 64) : 32;
  cost->pictureBytes = SaturatingProduct(cost->pixels, decodedBits) / kBitsPerByte;
  return true;
}

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// BMP: a 14-byte file header (its pixel data's offset at 10), then an info
// header of 12 bytes (16-bit sides) or more (32-bit sides and a coding).
// Each field is held to what the format and its reader allow: a width
// above 0, a height not 0, 1 to 32 bits a pixel, a coding the reader
// reads and that fits the bits.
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
  constexpr uint32_t kPlain = 0;
  constexpr uint32_t kRle8 = 1;
  constexpr uint32_t kRle4 = 2;
  constexpr uint32_t kBitFields = 3;
  constexpr uint32_t kAlphaBitFields = 6;
  if (width <= 0 || height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return false;
  const bool runs = coding == kRle8 || coding == kRle4;
  if (!(coding == kPlain || (coding == kRle8 && bits == 8) || (coding == kRle4 && bits == 4) ||
        ((coding == kBitFields || coding == kAlphaBitFields) && (bits == 16 || bits == 32))))
    return false;
  if (height < 0) height = -height;
  const uint64_t data = dataOffset < size ? size - dataOffset : 0;
  cost->pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (runs) {
    cost->heldPixels = BmpRunPixelsIn(data);
  } else {
    // Whole rows, then what a last row cut short holds.
    const uint64_t stride = CeilDiv(static_cast<uint64_t>(width) * bits, 32) * 4;
    cost->heldPixels = data / stride * static_cast<uint64_t>(width) + data % stride * kBitsPerByte / bits;
  }
  cost->pictureBytes = cost->pixels * std::max<uint32_t>(bits, 8) / kBitsPerByte;
  return true;
}

bool IsFaxCoding(uint32_t compression) {
  switch (compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return true;
    default:
      return false;
  }
}

// The most bytes a coded byte decodes to, in the codings but fax.
uint64_t TiffRatio(uint32_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return kTiffPackBitsRatio;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
      return kDeflateBytesPerByte;
    case COMPRESSION_LZMA:
      return kTiffLzmaRatio;
    case COMPRESSION_ZSTD:
      return kTiffZstdRatio;
    default:
      return kTiffCodedRatio;
  }
}

// A fax page within a scanner's, its coded rows (a tile's) no wider.
bool IsScannerPage(const ClTiffLayout& layout) {
  return std::max(layout.width, layout.height) <= kFaxLongSide &&
         std::min(layout.width, layout.height) <= kFaxShortSide && layout.codedRowPixels <= kFaxLongSide;
}

// The most pixels the strips' or tiles' coded bytes hold.
uint64_t TiffHeldPixels(const ClTiffLayout& layout, uint64_t bitsPerPixel) {
  if (IsFaxCoding(layout.compression))
    return IsScannerPage(layout)
               ? SaturatingProduct(SaturatingProduct(layout.codedBytes, kFaxRowsPerByte), layout.codedRowPixels)
               : 0;
  // A subsampled YCbCr block stores a luma sample a pixel and two chroma
  // samples.
  const uint64_t blockPixels = layout.subsampledBlockPixels;
  const uint64_t blockBits =
      blockPixels > 1 ? uint64_t{layout.bitsPerSample} * (blockPixels + kChromaSamples) : bitsPerPixel;
  return SaturatingProduct(
             SaturatingProduct(SaturatingProduct(layout.codedBytes, TiffRatio(layout.compression)), kBitsPerByte),
             blockPixels) /
         blockBits;
}

// Whether the TIFF reader reads the picture into a 32-bit raster first.
bool ReadsThroughRaster(const ClTiffLayout& layout) {
  switch (layout.photometric) {
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
      return true;
    default:
      return layout.compression == COMPRESSION_JPEG || layout.compression == COMPRESSION_OJPEG;
  }
}

// 16-bit grey with an extra sample that our own reader does not read (in
// tiles): the picture library's TIFF reader reads it as 8-bit colour
// samples, a picture of noise.
bool IsUnreadGreyAlpha16(const ClTiffLayout& layout) {
  constexpr uint32_t kGreyAlphaSamples = 2;
  constexpr uint32_t kWideBits = 16;
  return (layout.photometric == PHOTOMETRIC_MINISBLACK || layout.photometric == PHOTOMETRIC_MINISWHITE) &&
         layout.samplesPerPixel == kGreyAlphaSamples && layout.bitsPerSample == kWideBits && !IsTiffGreyAlpha(layout);
}

bool TiffCost(FreeImageIO& io, fi_handle handle, ClDecodeCost* cost) {
  ClTiffLayout layout;
  if (!ReadTiffLayout(io, handle, &layout) || IsUnreadGreyAlpha16(layout)) return false;
  cost->greyAlphaTiff = IsTiffGreyAlpha(layout);
  // At most 65,535 samples of 64 bits: no product below overflows.
  const uint64_t bitsPerPixel = uint64_t{layout.samplesPerPixel} * layout.bitsPerSample;
  cost->pixels = uint64_t{layout.width} * layout.height;
  cost->decodedPixels = layout.decodedPixels;
  cost->heldPixels = TiffHeldPixels(layout, bitsPerPixel);
  uint64_t decodedBits = std::max<uint64_t>(bitsPerPixel, kBitsPerByte);
  if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP)
    decodedBits = uint64_t{layout.samplesPerPixel} * std::max<uint64_t>(layout.bitsPerSample, kFloatSampleBits);
  if (layout.photometric == PHOTOMETRIC_LOGLUV) decodedBits = std::max(decodedBits, kLogLuvBits);
  // Our grey reader makes its picture at 32 bits a pixel.
  if (cost->greyAlphaTiff) decodedBits = std::max(decodedBits, kRasterBits);
  cost->workBytes = SaturatingProduct(layout.blockBytes, kTiffBlockBuffers);
  if (ReadsThroughRaster(layout)) {
    decodedBits = std::max(decodedBits, kRasterBits);
    cost->workBytes = std::max(cost->workBytes, SaturatingProduct(cost->pixels, kRasterBits / kBitsPerByte));
  }
  cost->pictureBytes = SaturatingProduct(cost->pixels, decodedBits) / kBitsPerByte;
  cost->hidden = std::move(layout.hiddenEntries);
  return true;
}

}  // namespace

uint64_t TiffPixelsHeldBy(uint32_t compression, uint64_t bytes) {
  if (IsFaxCoding(compression))
    return std::min(SaturatingProduct(SaturatingProduct(bytes, kFaxRowsPerByte), kFaxLongSide),
                    kFaxShortSide * kFaxLongSide);
  return SaturatingProduct(SaturatingProduct(bytes, TiffRatio(compression)), kBitsPerByte);
}

bool HasDecodeCost(int format) {
  return format == FIF_JPEG || format == FIF_PNG || format == FIF_BMP || format == FIF_TIFF;
}

bool ReadDecodeCost(FreeImageIO& io, fi_handle handle, int format, ClDecodeCost* cost) {
  *cost = ClDecodeCost{};
  switch (format) {
    case FIF_TIFF:
      return TiffCost(io, handle, cost);
    case FIF_JPEG:
      return JpegCost(io, handle, cost);
    case FIF_PNG:
      return PngCost(io, handle, cost);
    case FIF_BMP: {
      ClHandleStream in(&io, handle);
      return in.ok() && BmpCost(in, cost);
    }
    default:
      return false;
  }
}

bool IsDecodeWithinBounds(const ClDecodeCost& cost, uint64_t maxPixels) {
  return cost.pixels <= maxPixels && std::max(cost.pixels, cost.decodedPixels) <= cost.heldPixels &&
         cost.pictureBytes <= kMaxDecodedPictureBytes && cost.workBytes <= kMaxDecoderWorkBytes;
}

uint64_t MostPixelsHeldBy(int format, uint64_t bytes) {
  switch (format) {
    case FIF_JPEG:
      return bytes > 0 ? UINT64_MAX : 0;
    case FIF_TIFF: {
      // One coding of each bound.
      constexpr uint32_t kCodings[] = {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_DEFLATE,  COMPRESSION_LZW,
                                       COMPRESSION_LZMA, COMPRESSION_ZSTD,     COMPRESSION_CCITTFAX4};
      uint64_t most = 0;
      for (const uint32_t coding : kCodings) most = std::max(most, TiffPixelsHeldBy(coding, bytes));
      return most;
    }
    case FIF_PNG:
      return PngPixelsIn(bytes);
    case FIF_BMP:
      return BmpRunPixelsIn(bytes);
    default:
      return ReaderPixelsHeldBy(format, bytes);
  }
}
