/*
 * Checks that a file or memory block begins like a JPEG, has it read in isolation at a reduced
 * size and copies the result into the caller's bitmap. Both entry points share one decoding step
 * and differ in the reader they pass to it. The bitmap and the full size are touched only once
 * that read has succeeded.
 */
#include "media/reduced_jpeg.h"

#include <unistd.h>

#include "imaging/bitmap_io.h"
#include "imaging/free_image.h"
#include "imaging/isolated_load.h"
#include "imaging/picture_signature.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"

namespace {

const ClRgb kOpaqueBlack(0, 0, 0, 255);

bool IsJpeg(const uint8_t* head, size_t size) { return PictureFormatFromSignature(head, size) == FIF_JPEG; }

// The reduced picture decoded by the picture reader through `read`.
template <typename Read>
bool DecodeReduced(int minSide, ClBitmap& out, int* fullWidth, int* fullHeight, ClPictureFailure* failure, Read read) {
  ClBitmapIoHandle handle(nullptr);
  ClReaderPicture picture;
  // A minSide of zero or less becomes 1, so the load is never asked for an empty side.
  ClPictureFailure outcome = read(OutsidePictureLoad(FIF_JPEG, minSide > 0 ? minSide : 1), handle, &picture);
  if (outcome == PICTURE_LOADED) {
    *fullWidth = picture.FullWidth();
    *fullHeight = picture.FullHeight();
    // The old pixels go only here, so a failed read leaves the bitmap as it was; a failed copy
    // below does not.
    out.Free();
    out.SetLayout(0, 0, 0, TPL_FORMAT_BGRA);
    out.pixels = nullptr;
    if (!out.FromPicture(picture.View(), kOpaqueBlack)) outcome = PICTURE_NO_MEMORY;
  }
  return ReportPictureOutcome(outcome, failure);
}

}  // namespace

bool DecodeReducedJpegFile(const char* path, int minSide, ClBitmap& out, int* fullWidth, int* fullHeight,
                           ClPictureFailure* failure) {
  // A device, FIFO or socket named like a picture is refused unread.
  const int file = VrOpenRegularFile(VrNativePath(path).c_str());
  if (file < 0) return ReportPictureOutcome(PICTURE_NOT_READABLE, failure);
  uint64_t size = 0;
  uint8_t head[kPictureSignatureBytes] = {};
  // A failed size query gives -1 just as a failed read does, so both end as not readable. A file
  // shorter than the signature is judged by the bytes it has.
  const ssize_t headBytes = VrRegularFileSize(file, &size) ? pread(file, head, sizeof head, 0) : -1;
  bool decoded;
  if (headBytes < 0) {
    decoded = ReportPictureOutcome(PICTURE_NOT_READABLE, failure);
  } else if (!IsJpeg(head, static_cast<size_t>(headBytes))) {
    decoded = false;
  } else {
    try {
      decoded = DecodeReduced(minSide, out, fullWidth, fullHeight, failure,
                              [&](const ClIsolatedLoad& load, ClBitmapIoHandle& handle, ClReaderPicture* picture) {
                                return ReadIsolatedPicture(load, file, 0, size, handle, picture);
                              });
    } catch (...) {
      // The descriptor is a plain int that nothing else closes, so an exception from the decode
      // would leak it.
      close(file);
      throw;
    }
  }
  close(file);
  return decoded;
}

bool DecodeReducedJpegMemory(const void* data, uint32_t size, int minSide, ClBitmap& out, int* fullWidth,
                             int* fullHeight, ClPictureFailure* failure) {
  // Null data is refused like bytes of another format, with `failure` untouched.
  if (!data || !IsJpeg(static_cast<const uint8_t*>(data), size)) return false;
  return DecodeReduced(minSide, out, fullWidth, fullHeight, failure,
                       [&](const ClIsolatedLoad& load, ClBitmapIoHandle& handle, ClReaderPicture* picture) {
                         return ReadIsolatedMemory(load, data, size, handle, picture);
                       });
}
