#include "imaging/picture_reader/picture_decode.h"

#include <errno.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "imaging/decode_bounds.h"
#include "imaging/descriptor_packets.h"
#include "imaging/free_image_read.h"
#include "imaging/picture_header.h"
#include "imaging/picture_reader_formats.h"
#include "imaging/picture_signature.h"
#include "imaging/psd_check.h"
#include "platform/bound_math.h"

namespace {

// The JPEG loader takes a wanted size in the upper 16 bits of its flags.
constexpr int kSizeHintShift = 16;
constexpr uint32_t kMaxSizeHint = 0xFFFF;

// The format by the content: the signatures of the common formats, else
// FreeImage's look at the bytes among the formats served.
int FormatOf(FreeImageIO& io, ClReaderInput& input) {
  int format = PictureFormatFromHandle(io, &input);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFileTypeFromHandle(&io, &input, 0);
  if (io.seek_proc(&input, 0, SEEK_SET) != 0) return FIF_UNKNOWN;
  return format;
}

// The size the header of a rarer format claims, when it is at most
// `maxPixels` and what the file's bytes can hold by the format's best
// compression; 0 when the picture is refused.
uint64_t CheckedRarePixels(FreeImageIO& io, ClReaderInput& input, int format, uint64_t maxPixels) {
  // Damaged Photoshop files are refused before their reader sees them.
  if (format == FIF_PSD && (!IsSoundPsd(&io, &input) || io.seek_proc(&input, 0, SEEK_SET) != 0)) return 0;
  uint64_t pixels = 0;
  if (!PictureHeaderPixels(io, &input, format, &pixels)) return 0;
  return pixels <= maxPixels && pixels <= MostPixelsHeldBy(format, input.length) ? std::max<uint64_t>(pixels, 1) : 0;
}

// The reduced JPEG loader notes the picture's own size when it scaled.
uint32_t OriginalSide(FIBITMAP* bitmap, const char* key, uint32_t fallback) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_COMMENTS, bitmap, key, &tag) || !tag) return fallback;
  const char* text = static_cast<const char*>(FreeImage_GetTagValue(tag));
  const long value = text ? std::atol(text) : 0;
  return value > 0 && value <= INT32_MAX ? static_cast<uint32_t>(value) : fallback;
}

FIBITMAP* LoadRare(FreeImageIO& io, ClReaderInput& input, int format) {
  try {
    return FreeImage_LoadFromHandle(static_cast<FREE_IMAGE_FORMAT>(format), &io, &input, PictureLoadFlags(format));
  } catch (...) {
    // The picture library's readers raise on damage they do not expect.
    return nullptr;
  }
}

// A 1-bit Sun raster without a colour map draws its set bits black; the
// library's reader gives them the palette's white. The header: 8
// big-endian words, the depth the fourth and the map's length the eighth.
void BlackSetBitsOfRaster(FreeImageIO& io, ClReaderInput& input, FIBITMAP* bitmap) {
  constexpr int kHeaderWords = 8;
  constexpr int kDepthWord = 3;
  constexpr int kMapBytesWord = 7;
  uint8_t header[kHeaderWords * 4];
  if (FreeImage_GetBPP(bitmap) != 1 || io.seek_proc(&input, 0, SEEK_SET) != 0 ||
      io.read_proc(header, sizeof header, 1, &input) != 1)
    return;
  const auto word = [&](int i) {
    return uint32_t{header[4 * i]} << 24 | uint32_t{header[4 * i + 1]} << 16 | uint32_t{header[4 * i + 2]} << 8 |
           header[4 * i + 3];
  };
  if (word(kDepthWord) != 1 || word(kMapBytesWord) != 0) return;
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  palette[0] = {0xFF, 0xFF, 0xFF, 0};
  palette[1] = {0, 0, 0, 0};
}

// A request refused by its header, before any decoder ran.
constexpr ClDecodedPicture kRefusedAtTheHeader{nullptr, 0, 0};

}  // namespace

void StartReaderFormats() {
  FreeImage_Initialise(FALSE);
  // The TIFF library's warnings and errors (a field it does not know, a
  // tag out of order) go nowhere: the decode's result says enough.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  for (int format = 0; format < FreeImage_GetFIFCount(); ++format)
    FreeImage_SetPluginEnabled(static_cast<FREE_IMAGE_FORMAT>(format), IsReaderFormat(format) ? TRUE : FALSE);
}

ClDecodedPicture DecodeRequest(ClReaderInput& input, const ClPictureRequest& request) {
  FreeImageIO io = ReaderInputIo();
  const bool reduced = request.flags & PICTURE_REQUEST_REDUCED_JPEG;
  const int format = request.format == FIF_UNKNOWN ? FormatOf(io, input) : request.format;
  if (!IsReaderFormat(format) || (reduced && format != FIF_JPEG)) return kRefusedAtTheHeader;

  ClDecodeCost cost;
  uint64_t pixels;
  // What the decoder holds beside the picture, when its header tells.
  uint64_t workBytes = 0;
  if (HasDecodeCost(format)) {
    if (!ReadBoundedCost(io, &input, format, request.maxPixels, &cost)) return kRefusedAtTheHeader;
    pixels = std::max<uint64_t>(cost.pixels, 1);
    workBytes = SaturatingSum(
        SaturatingProduct(cost.decodedPixels > pixels ? cost.decodedPixels - pixels : 0, kReaderBytesPerPixel),
        SaturatingSum(cost.pictureBytes, cost.workBytes));
  } else {
    pixels = CheckedRarePixels(io, input, format, request.maxPixels);
    if (pixels == 0) {
      // Our own checks leave nothing behind; a reader's look without pixels may.
      if (HasOwnHeaderCheck(format)) return kRefusedAtTheHeader;
      RefuseRequest(input, PICTURE_REFUSAL_NOT_DECODABLE);
    }
  }
  if (io.seek_proc(&input, 0, SEEK_SET) != 0) return kRefusedAtTheHeader;
  // The program lowers the reader's limits to what this picture needs.
  ClPictureReply size{};
  size.kind = PICTURE_REPLY_SIZE;
  size.a = pixels;
  size.b = workBytes;
  SendReply(input.channel, size);
  ClPictureGoAhead goAhead{};
  int stray = -1;
  const ssize_t received = ReceivePacket(input.channel, &goAhead, sizeof goAhead, &stray);
  // The program closed its end (nobody wants the picture), or broke its word.
  if (received <= 0) _exit(0);
  if (received != static_cast<ssize_t>(sizeof goAhead) || goAhead.magic != kPictureReaderMagic || stray >= 0)
    RefuseRequest(input, PICTURE_REFUSAL_NOT_DECODABLE);

  // The progress counts the decoder's reads from here.
  input.format = format;
  input.pixels = pixels;
  input.bytesRead = input.lastReport = input.lastWork = 0;
  input.decoding = true;
  // A decoder that cannot allocate what the bytes ask for beside the
  // picture (a text to inflate, a thumbnail) skips it and still gives the
  // picture; its allocator says so only in errno. Bytes that ask for more
  // than the reader's limit allows a picture of their size are refused.
  errno = 0;
  FIBITMAP* bitmap;
  if (HasDecodeCost(format)) {
    const int flags = reduced
                          ? JPEG_ACCURATE | static_cast<int>(std::min(request.minSide, kMaxSizeHint) << kSizeHintShift)
                          : PictureLoadFlags(format);
    bitmap = LoadCostedPicture(io, &input, format, flags, &cost);
  } else {
    bitmap = LoadRare(io, input, format);
  }
  const bool starved = errno == ENOMEM;
  if (bitmap && starved) FreeImage_Unload(bitmap);
  // Counted before any conversion, which would make a copy of it.
  if (!bitmap || starved) RefuseRequest(input, PICTURE_REFUSAL_NOT_DECODABLE);
  const uint32_t width = FreeImage_GetWidth(bitmap);
  const uint32_t height = FreeImage_GetHeight(bitmap);
  const uint64_t decoded = uint64_t{width} * height;
  if (decoded == 0 || decoded > pixels) RefuseRequest(input, PICTURE_REFUSAL_NOT_DECODABLE);
  if (format == FIF_RAS) BlackSetBitsOfRaster(io, input, bitmap);
  ClDecodedPicture picture{nullptr, width, height};
  if (reduced) {
    picture.fullWidth = OriginalSide(bitmap, "OriginalJPEGWidth", width);
    picture.fullHeight = OriginalSide(bitmap, "OriginalJPEGHeight", height);
  }
  // The conversion and the hand-over take time by the picture's size.
  SendProgress(input, decoded);
  picture.bitmap = PictureToStandard(bitmap);
  if (!picture.bitmap) RefuseRequest(input, PICTURE_REFUSAL_NOT_DECODABLE);
  return picture;
}
