/*
 * Loads a picture through the registered loader or, without one, through the bitmap itself, whose
 * result counts as loaded only if it left pixels.
 */
#include "media/picture_file_load.h"

#include <atomic>

namespace {

const ClRgb kOpaqueBlack(0, 0, 0, 255);

std::atomic<ClPictureFileLoader> g_loader{nullptr};

}  // namespace

ClPictureFailure LoadPictureFile(ClBitmap& target, const char* path, ClProgress* progress) {
  if (const ClPictureFileLoader loader = g_loader.load()) return loader(target, path, progress);
  ClPictureFailure failure = PICTURE_LOADED;
  if (!target.LoadFile(path, BITMAP_FILE_UNKNOWN, progress, kOpaqueBlack, &failure)) {
    // A failed load that named no reason must not be returned as PICTURE_LOADED.
    return failure == PICTURE_LOADED ? PICTURE_NOT_DECODABLE : failure;
  }
  return target.HasPixels() ? PICTURE_LOADED : PICTURE_NOT_DECODABLE;
}

void SetPictureFileLoader(ClPictureFileLoader loader) { g_loader.store(loader); }
