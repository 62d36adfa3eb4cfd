// Image files and memory blocks: decoded by the picture reader process
// (imaging/isolated_load.h), encoded through FreeImage.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/module.h"
#include "core/path_aliases.h"
#include "core/progress.h"
#include "imaging/bitmap.h"
#include "imaging/bitmap_io.h"
#include "imaging/bitmap_limits.h"
#include "imaging/free_image_read.h"
#include "imaging/isolated_load.h"
#include "imaging/picture_signature.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"

namespace {

// FreeImage starts with the module object's library start and ends with the
// module object, for encoding: every picture from outside is decoded in the
// picture reader process, which starts FreeImage for itself. Every plug-in
// but those of the formats the program writes is disabled, so that nothing
// in the program hands bytes to a decoder by mistake.
bool IsWrittenFormat(int format) {
  return format == FIF_JPEG || format == FIF_PNG || format == FIF_BMP || format == FIF_TIFF;
}

void StartFreeImage() {
  FreeImage_Initialise(FALSE);
  const int count = FreeImage_GetFIFCount();
  for (int format = 0; format < count; ++format)
    FreeImage_SetPluginEnabled(static_cast<FREE_IMAGE_FORMAT>(format), IsWrittenFormat(format) ? TRUE : FALSE);
}
[[maybe_unused]] const bool g_freeImageStartAdded = ClModule::AddLibraryStart(&StartFreeImage, &FreeImage_DeInitialise);

// The first four characters of an extension count, the terminating NUL
// included for three-letter extensions: "tiffx" is TIFF.
constexpr struct {
  char key[4];
  int format;
} kExtensions[] = {{{'b', 'm', 'p', 0}, FIF_BMP},    {{'j', 'p', 'g', 0}, FIF_JPEG},   {{'j', 'p', 'e', 'g'}, FIF_JPEG},
                   {{'j', 'n', 'g', 0}, FIF_JNG},    {{'k', 'o', 'a', 0}, FIF_KOALA},  {{'i', 'f', 'f', 0}, FIF_IFF},
                   {{'m', 'n', 'g', 0}, FIF_MNG},    {{'p', 'c', 'd', 0}, FIF_PCD},    {{'p', 'c', 'x', 0}, FIF_PCX},
                   {{'r', 'a', 's', 0}, FIF_RAS},    {{'t', 'g', 'a', 0}, FIF_TARGA},  {{'t', 'i', 'f', 0}, FIF_TIFF},
                   {{'t', 'i', 'f', 'f'}, FIF_TIFF}, {{'w', 'b', 'm', 'p'}, FIF_WBMP}, {{'p', 's', 'd', 0}, FIF_PSD},
                   {{'c', 'u', 't', 0}, FIF_CUT}};

// Only the formats of the table are decoded, and PNG, which is found by
// its content. FreeImage's readers of other formats are not trusted with
// files from outside: a format they would read counts as unknown.
bool IsDecodedFormat(int format) {
  if (format == FIF_PNG) return true;
  for (const auto& e : kExtensions) {
    if (e.format == format) return true;
  }
  return false;
}

// A top-row-first view of FreeImage's rows (stored bottom-up) in place.
TPLImage ViewOf(FIBITMAP* bitmap, int format) {
  TPLImage view{};
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  const int pitch = static_cast<int>(FreeImage_GetPitch(bitmap));
  uint8_t* bits = FreeImage_GetBits(bitmap);
  // A view that cannot be made stays without pixels, and converting it fails.
  if (TPLInitImage(&view, static_cast<int>(FreeImage_GetWidth(bitmap)), height, format, pitch, bits) != TPL_OK)
    return TPLImage{};
  if (FreeImage_GetInfoHeader(bitmap)->biHeight > 0 && height > 0) {
    view.pixels = bits + static_cast<ptrdiff_t>(height - 1) * pitch;
    view.stride = -pitch;
  }
  return view;
}

// Decodes a picture in the picture reader through `read` (a file's or a
// block's) and hands it to the descriptor unless the progress object was
// cancelled; says why there is no picture. A format named is one of the
// table's or none; an unknown one is told by the reader from the content.
template <typename Read>
ClPictureFailure LoadThroughReader(ClBitmap* target, int format, ClProgress* progress, ClRgb fill, Read read) {
  if (format != FIF_UNKNOWN && !IsDecodedFormat(format)) return PICTURE_NOT_DECODABLE;
  ClBitmapIoHandle handle(progress);
  ClReaderPicture picture;
  const ClPictureFailure failure = read(OutsidePictureLoad(format), handle, &picture);
  handle.RethrowPending();
  if (handle.refused || (progress && progress->IsCancelled())) return PICTURE_CANCELLED;
  if (failure != PICTURE_LOADED) return failure;
  return target->FromPicture(picture.View(), fill) ? PICTURE_LOADED : PICTURE_NO_MEMORY;
}

// A FreeImage bitmap holding a copy of the picture, ready to encode in the
// format: 24-bit for JPEG or a B,G,R picture, else 32-bit; null on failure.
FIBITMAP* EncodableCopy(const ClBitmap& picture, int fileFormat) {
  if (!picture.HasPixels()) return nullptr;
  const bool bgr = fileFormat == FIF_JPEG || picture.format == TPL_FORMAT_BGR;
  FIBITMAP* bitmap = FreeImage_Allocate(picture.width, picture.height, bgr ? 24 : 32);
  if (!bitmap) return nullptr;
  TPLImage view = ViewOf(bitmap, bgr ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA);
  if (TPLConvertImage(&view, &picture) != TPL_OK) {
    FreeImage_Unload(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace

namespace {

// The format the file name's extension names; unknown when it names none of
// the table's.
int FormatOfName(const char* path) {
  if (!path) return BITMAP_FILE_UNKNOWN;
  // The extension of the file name: after its last '.', "" when it has none.
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  const char* dot = strrchr(name, '.');
  char key[4] = {0, 0, 0, 0};
  if (dot) {
    for (int i = 0; i < 4 && dot[1 + i]; ++i)
      key[i] = static_cast<char>(tolower(static_cast<unsigned char>(dot[1 + i])));
  }
  for (const auto& e : kExtensions) {
    if (memcmp(key, e.key, 4) == 0) return e.format;
  }
  return BITMAP_FILE_UNKNOWN;
}

}  // namespace

int ClBitmap::FormatFromExtension(const char* path) {
  const int named = FormatOfName(path);
  if (named != BITMAP_FILE_UNKNOWN || !path) return named;
  // Only a regular file is read, and only its signature.
  FILE* file = VrOpenRegularFileStream(VrNativePath(path).c_str());
  if (!file) return BITMAP_FILE_UNKNOWN;
  uint8_t head[kPictureSignatureBytes] = {};
  const size_t read = fread(head, 1, sizeof head, file);
  fclose(file);
  return PictureFormatFromSignature(head, read);
}

bool ClBitmap::FromFreeImage(FIBITMAP* bitmap, ClRgb fill) {
  if (!bitmap) return false;
  if (uint64_t{FreeImage_GetWidth(bitmap)} * FreeImage_GetHeight(bitmap) > kMaxBitmapPixels) {
    FreeImage_Unload(bitmap);
    return false;
  }
  if (!(bitmap = PictureToStandard(bitmap))) return false;
  const bool placed =
      FromPicture(ViewOf(bitmap, FreeImage_GetBPP(bitmap) == 24 ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA), fill);
  FreeImage_Unload(bitmap);
  return placed;
}

bool ClBitmap::FromPicture(const TPLImage& source, ClRgb fill) {
  if (!source.pixels || uint64_t(std::max(source.width, 0)) * uint64_t(std::max(source.height, 0)) > kMaxBitmapPixels)
    return false;
  const bool fit = HasPixels() && width != 0;
  TPLImage destination;
  if (fit) {
    destination = *this;
    const double sourceAspect = source.height ? static_cast<double>(source.width) / source.height : 0;
    const double destinationAspect = height ? static_cast<double>(width) / height : 0;
    if (sourceAspect != destinationAspect && sourceAspect != 0) {
      // A colour of a kind the library does not convert leaves the bars as
      // they were; the picture itself is still placed.
      (void)TPLFillImage(this, fill.GetValue(), fill.kind);
      if (sourceAspect > destinationAspect) {
        destination.height = std::max(1, static_cast<int>(width / sourceAspect + 0.5));
        destination.pixels += static_cast<ptrdiff_t>((height - destination.height) / 2) * stride;
      } else {
        destination.width = std::max(1, static_cast<int>(height * sourceAspect + 0.5));
        int left = (width - destination.width) / 2;
        if (format == TPL_FORMAT_YUY2) left &= ~1;  // pixel pairs share their colour
        destination.pixels += static_cast<ptrdiff_t>(left) * (bitsPerPixel / 8);
      }
    }
  } else {
    const bool bottomUp = stride < 0;
    if (TPLCreateImage(this, source.width, source.height, format) != TPL_OK) {
      pixels = nullptr;
      return false;
    }
    if (bottomUp) {
      pixels += static_cast<ptrdiff_t>(height - 1) * stride;
      stride = -stride;
    }
    destination = *this;
  }

  if (TPLConvertImage(&destination, &source) != TPL_OK) {
    if (!fit) Free();
    return false;
  }
  ClBitmap view(destination);
  if (format == TPL_FORMAT_BGRA && view.IsAlphaZero()) view.SetOpaque();  // pictures without alpha
  return true;
}

bool ClBitmap::LoadFile(const char* path, int fileFormat, ClProgress* progress, ClRgb fill, ClPictureFailure* failure) {
  if (!path) return ReportPictureOutcome(PICTURE_NOT_READABLE, failure);
  const ClString expanded = ExpandPath(path);
  // The extension names the format; without one the reader tells it by the
  // content.
  if (fileFormat == BITMAP_FILE_UNKNOWN) fileFormat = FormatOfName(expanded);
  // A device, FIFO or socket named like a picture is refused unread.
  FILE* file = VrOpenRegularFileStream(VrNativePath(expanded).c_str());
  if (!file) return ReportPictureOutcome(PICTURE_NOT_READABLE, failure);
  uint64_t size = 0;
  if (!VrRegularFileSize(fileno(file), &size) || size == 0) {
    fclose(file);
    return ReportPictureOutcome(size == 0 ? PICTURE_NOT_DECODABLE : PICTURE_NOT_READABLE, failure);
  }
  if (progress) progress->SetScale(1.0 / static_cast<double>(size));
  ClPictureFailure outcome;
  try {
    outcome = LoadThroughReader(this, fileFormat, progress, fill,
                                [&](const ClIsolatedLoad& load, ClBitmapIoHandle& handle, ClReaderPicture* picture) {
                                  return ReadIsolatedPicture(load, fileno(file), 0, size, handle, picture);
                                });
  } catch (...) {
    fclose(file);
    throw;
  }
  fclose(file);
  return ReportPictureOutcome(outcome, failure);
}

bool ClBitmap::LoadMemory(const void* data, uint32_t size, int fileFormat, ClProgress* progress, ClRgb fill,
                          ClPictureFailure* failure) {
  if (!data || size == 0) return ReportPictureOutcome(PICTURE_NOT_DECODABLE, failure);
  if (progress) progress->SetScale(1.0 / size);
  const ClPictureFailure outcome =
      LoadThroughReader(this, fileFormat, progress, fill,
                        [&](const ClIsolatedLoad& load, ClBitmapIoHandle& handle, ClReaderPicture* picture) {
                          return ReadIsolatedMemory(load, data, size, handle, picture);
                        });
  return ReportPictureOutcome(outcome, failure);
}

BOOL ClBitmap::SaveMemory(ClBuffer& buffer, int fileFormat, int flags, FIBITMAP* bitmap) const {
  if (fileFormat == BITMAP_FILE_UNKNOWN) return FALSE;
  FIBITMAP* copy = bitmap ? nullptr : EncodableCopy(*this, fileFormat);
  if (!bitmap && !copy) return FALSE;
  ClBitmapMemoryHandle handle(&buffer);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  const BOOL saved =
      FreeImage_SaveToHandle(static_cast<FREE_IMAGE_FORMAT>(fileFormat), bitmap ? bitmap : copy, &io, &handle, flags);
  if (copy) FreeImage_Unload(copy);
  // The buffer holds exactly the encoded file, also when it held more before.
  if (buffer.GetCount() > handle.end) buffer.SetCount(handle.end);
  return saved;
}

BOOL ClBitmap::SaveFile(const char* path, int fileFormat, int flags, FIBITMAP* bitmap) const {
  if (fileFormat == BITMAP_FILE_UNKNOWN || !path) return FALSE;
  FIBITMAP* copy = bitmap ? nullptr : EncodableCopy(*this, fileFormat);
  if (!bitmap && !copy) return FALSE;
  FILE* file = fopen(VrNativePath(ExpandPath(path)).c_str(), "w+b");
  BOOL saved = FALSE;
  if (file) {
    ClBitmapFileHandle handle(file, nullptr);
    FreeImageIO io = ClBitmapFileHandle::Procs();
    saved =
        FreeImage_SaveToHandle(static_cast<FREE_IMAGE_FORMAT>(fileFormat), bitmap ? bitmap : copy, &io, &handle, flags);
    if (fclose(file) != 0) saved = FALSE;
  }
  if (copy) FreeImage_Unload(copy);
  return saved;
}
