#include "media/reduced_jpeg.h"

#include <cstdlib>

#include "imaging/free_image.h"
#include "platform/native_path.h"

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

bool Finish(FIBITMAP* bitmap, ClBitmap& out, int* fullWidth, int* fullHeight) {
  if (!bitmap) return false;
  *fullWidth = OriginalSide(bitmap, "OriginalJPEGWidth", static_cast<int>(FreeImage_GetWidth(bitmap)));
  *fullHeight = OriginalSide(bitmap, "OriginalJPEGHeight", static_cast<int>(FreeImage_GetHeight(bitmap)));
  out.Free();
  out.SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
  out.pixels = nullptr;
  return out.FromFreeImage(bitmap, kOpaqueBlack);
}

}  // namespace

bool DecodeReducedJpegFile(const char* path, int minSide, ClBitmap& out, int* fullWidth, int* fullHeight) {
  const std::string native = VrNativePath(path);
  if (FreeImage_GetFileType(native.c_str(), 0) != FIF_JPEG) return false;
  return Finish(FreeImage_Load(FIF_JPEG, native.c_str(), LoadFlags(minSide)), out, fullWidth, fullHeight);
}

bool DecodeReducedJpegMemory(const void* data, uint32_t size, int minSide, ClBitmap& out, int* fullWidth,
                             int* fullHeight) {
  FIMEMORY* memory = FreeImage_OpenMemory(static_cast<BYTE*>(const_cast<void*>(data)), size);
  if (!memory) return false;
  bool ok = false;
  if (FreeImage_GetFileTypeFromMemory(memory, 0) == FIF_JPEG) {
    ok = Finish(FreeImage_LoadFromMemory(FIF_JPEG, memory, LoadFlags(minSide)), out, fullWidth, fullHeight);
  }
  FreeImage_CloseMemory(memory);
  return ok;
}
