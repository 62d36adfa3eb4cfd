#include "media/reduced_jpeg.h"

#include <cstdlib>

#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/free_image.h"
#include "imaging/free_image_read.h"
#include "imaging/picture_signature.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"

namespace {

// The JPEG loader takes a wanted size in the upper 16 bits of its flags.
constexpr int kSizeHintShift = 16;
constexpr int kMaxSizeHint = 0xFFFF;

const ClRgb kOpaqueBlack(0, 0, 0, 255);

int LoadFlags(int minSide) {
  const int hint = minSide < kMaxSizeHint ? minSide : kMaxSizeHint;
  return JPEG_ACCURATE | (hint << kSizeHintShift);
}

// The loader notes the picture's own size when it scaled while decoding.
int OriginalSide(FIBITMAP* bitmap, const char* key, int fallback) {
  FITAG* tag = nullptr;
  if (!FreeImage_GetMetadata(FIMD_COMMENTS, bitmap, key, &tag) || !tag) return fallback;
  const char* text = static_cast<const char*>(FreeImage_GetTagValue(tag));
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// The reduced picture read through the handle; null when it holds no JPEG
// or one whose header claims more pixels than any picture may have (the
// decoder would allocate its reduced size before it found the data short).
FIBITMAP* LoadReduced(FreeImageIO& io, fi_handle handle, int minSide) {
  if (PictureFormatFromHandle(io, handle) != FIF_JPEG) return nullptr;
  return LoadBoundedPicture(io, handle, FIF_JPEG, LoadFlags(minSide), kMaxBitmapPixels);
}

bool Finish(FIBITMAP* bitmap, ClBitmap& out, int* fullWidth, int* fullHeight, ClPictureFailure* failure) {
  if (!bitmap) return ReportPictureOutcome(PICTURE_NOT_DECODABLE, failure);
  *fullWidth = OriginalSide(bitmap, "OriginalJPEGWidth", static_cast<int>(FreeImage_GetWidth(bitmap)));
  *fullHeight = OriginalSide(bitmap, "OriginalJPEGHeight", static_cast<int>(FreeImage_GetHeight(bitmap)));
  out.Free();
  out.SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
  out.pixels = nullptr;
  return ReportPictureOutcome(out.FromFreeImage(bitmap, kOpaqueBlack) ? PICTURE_LOADED : PICTURE_NO_MEMORY, failure);
}

}  // namespace

bool DecodeReducedJpegFile(const char* path, int minSide, ClBitmap& out, int* fullWidth, int* fullHeight,
                           ClPictureFailure* failure) {
  // A device, FIFO or socket named like a picture is refused unread.
  FILE* file = VrOpenRegularFileStream(VrNativePath(path).c_str());
  if (!file) return ReportPictureOutcome(PICTURE_NOT_READABLE, failure);
  ClBitmapFileHandle handle(file, nullptr);
  FreeImageIO io = ClBitmapFileHandle::Procs();
  FIBITMAP* bitmap = LoadReduced(io, &handle, minSide);
  fclose(file);
  return Finish(bitmap, out, fullWidth, fullHeight, failure);
}

bool DecodeReducedJpegMemory(const void* data, uint32_t size, int minSide, ClBitmap& out, int* fullWidth,
                             int* fullHeight, ClPictureFailure* failure) {
  if (!data || size == 0) return ReportPictureOutcome(PICTURE_NOT_DECODABLE, failure);
  ClBitmapMemoryHandle handle(data, size, nullptr);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  return Finish(LoadReduced(io, &handle, minSide), out, fullWidth, fullHeight, failure);
}
