// Image files and memory blocks through FreeImage.
#include <tiffio.h>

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
#include "imaging/psd_check.h"
#include "platform/native_path.h"
#include "platform/regular_file.h"

namespace {

// The formats whose FreeImage readers run in the program: the common ones,
// whose libraries are the most used and tried. The readers of the rarer
// formats write past their buffers or never end on damaged files: they run
// in the picture reader process. The program also writes only these.
bool IsReadInProcess(int format) {
  return format == FIF_JPEG || format == FIF_PNG || format == FIF_BMP || format == FIF_TIFF;
}

// FreeImage starts with the module object's library start and ends with the
// module object. Registered beside the loaders, so every program that reads
// or writes pictures starts it. Every plug-in but those of the formats read
// here is disabled, so that nothing in the program (a type check least of
// all) hands outside bytes to the parsers of the rarer formats or of camera
// raw files; the picture reader process starts FreeImage for itself.
void StartFreeImage() {
  FreeImage_Initialise(FALSE);
  // The TIFF library's warnings (a field it does not know, a tag out of
  // order) go nowhere, as the picture library means them to.
  TIFFSetWarningHandler(nullptr);
  const int count = FreeImage_GetFIFCount();
  for (int format = 0; format < count; ++format)
    FreeImage_SetPluginEnabled(static_cast<FREE_IMAGE_FORMAT>(format), IsReadInProcess(format) ? TRUE : FALSE);
}
[[maybe_unused]] const bool g_freeImageStartAdded = ClModule::AddLibraryStart(&StartFreeImage, &FreeImage_DeInitialise);

// A reader run in the picture reader process that sends nothing for this
// long is taken as hung; one that has not sent its picture by the deadline
// is stopped (a picture of the largest size takes seconds).
constexpr int kIsolatedSilenceMs = 30 * 1000;
constexpr int kIsolatedDeadlineMs = 5 * 60 * 1000;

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

// A picture that is not a plain bitmap (16 bits per channel, grey or
// floating-point samples) as a standard 8-bit one; null when FreeImage
// cannot convert it. The source is released.
FIBITMAP* ToStandardBitmap(FIBITMAP* bitmap) {
  FIBITMAP* converted;
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_RGB16:
    case FIT_RGBF:
      converted = FreeImage_ConvertTo24Bits(bitmap);
      break;
    case FIT_RGBA16:
    case FIT_RGBAF:
      converted = FreeImage_ConvertTo32Bits(bitmap);
      break;
    default:
      converted = FreeImage_ConvertToStandardType(bitmap, TRUE);
      break;
  }
  FreeImage_Unload(bitmap);
  return converted;
}

// Replaces the bitmap by its conversion (the old one released); null when
// the conversion failed.
FIBITMAP* ConvertDepth(FIBITMAP* bitmap, bool toBgr) {
  FIBITMAP* converted = toBgr ? FreeImage_ConvertTo24Bits(bitmap) : FreeImage_ConvertTo32Bits(bitmap);
  FreeImage_Unload(bitmap);
  return converted;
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

ClIsolatedLoad IsolatedLoadOf(int format) {
  return {format, kMaxBitmapPixels, kIsolatedSilenceMs, kIsolatedDeadlineMs, {}};
}

FIBITMAP* LoadIsolated(ClBitmapFileHandle& handle, int format) {
  return LoadIsolatedFile(IsolatedLoadOf(format), handle.file, handle);
}

FIBITMAP* LoadIsolated(ClBitmapMemoryHandle& handle, int format) {
  return LoadIsolatedMemory(IsolatedLoadOf(format), handle.data + handle.position, handle.size - handle.position,
                            handle);
}

// Loads through a handle and hands the picture to the descriptor unless the
// progress object was cancelled; the file or block stays the caller's. An
// unknown format is told from the first bytes when it is one read here (or
// a Photoshop file); any other content goes to the picture reader process,
// which identifies it among the formats it reads. Says why when it gives
// no picture.
template <typename Handle>
ClPictureFailure LoadThrough(ClBitmap* target, Handle& handle, int format, ClProgress* progress, ClRgb fill) {
  FreeImageIO io = Handle::Procs();
  if (format == FIF_UNKNOWN) {
    format = PictureFormatFromHandle(io, &handle);
    if (handle.refused) {
      handle.RethrowPending();
      return PICTURE_CANCELLED;
    }
  }
  if (format != FIF_UNKNOWN && !IsDecodedFormat(format)) return PICTURE_NOT_DECODABLE;
  FIBITMAP* bitmap = nullptr;
  if (IsReadInProcess(format)) {
    // The header read reads up to the whole file: its reads are not the
    // load's progress.
    ClProgress* const shown = std::exchange(handle.progress, nullptr);
    ClDecodeCost cost;
    const bool bounded = ReadBoundedCost(io, &handle, format, kMaxBitmapPixels, &cost);
    handle.progress = shown;
    if (bounded) bitmap = LoadCostedPicture(io, &handle, format, PictureLoadFlags(format), &cost);
  } else {
    bool checked = true;
    if (format == FIF_PSD) {
      // Damaged Photoshop files are refused before any reader sees them.
      const long start = io.tell_proc(&handle);
      checked = start >= 0 && IsSoundPsd(&io, &handle) && io.seek_proc(&handle, start, SEEK_SET) == 0;
    }
    if (checked) bitmap = LoadIsolated(handle, format);
  }
  if (handle.pending) {
    if (bitmap) FreeImage_Unload(bitmap);
    handle.RethrowPending();
  }
  if (handle.refused || (progress && progress->IsCancelled())) {
    if (bitmap) FreeImage_Unload(bitmap);
    return PICTURE_CANCELLED;
  }
  if (!bitmap) return PICTURE_NOT_DECODABLE;
  return target->FromFreeImage(bitmap, fill) ? PICTURE_LOADED : PICTURE_NO_MEMORY;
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
  if (FreeImage_GetImageType(bitmap) != FIT_BITMAP && !(bitmap = ToStandardBitmap(bitmap))) return false;
  if (FreeImage_GetBPP(bitmap) < 24 && !(bitmap = ConvertDepth(bitmap, format == TPL_FORMAT_BGR))) return false;
  const TPLImage source = ViewOf(bitmap, FreeImage_GetBPP(bitmap) == 24 ? TPL_FORMAT_BGR : TPL_FORMAT_BGRA);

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
      FreeImage_Unload(bitmap);
      return false;
    }
    if (bottomUp) {
      pixels += static_cast<ptrdiff_t>(height - 1) * stride;
      stride = -stride;
    }
    destination = *this;
  }

  const int result = TPLConvertImage(&destination, &source);
  FreeImage_Unload(bitmap);
  if (result != TPL_OK) {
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
  // The extension names the format; without one the content tells it
  // through the same handle the picture is decoded from.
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
  ClBitmapFileHandle handle(file, progress);
  ClPictureFailure outcome;
  try {
    outcome = LoadThrough(this, handle, fileFormat, progress, fill);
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
  ClBitmapMemoryHandle handle(data, size, progress);
  if (progress) progress->SetScale(1.0 / size);
  return ReportPictureOutcome(LoadThrough(this, handle, fileFormat, progress, fill), failure);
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
