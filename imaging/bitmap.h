// The program's image descriptor: a TPLImage with operations that allocate,
// fill and describe pictures and load and save them through FreeImage
// (image files, memory blocks, value-store nodes), bitmap resources and
// DIB sections. Pictures come out as 24-bit B,G,R or 32-bit B,G,R,A.
//
// The descriptor owns nothing by itself: whoever allocated the pixels frees
// them with Free. None of the operations throws on bad input; they return
// true or false (or a null handle).
#pragma once

#include <cstdint>

#include "core/buffer.h"
#include "imaging/picture_failure.h"
#include "imaging/rgb.h"
#include "imaging/tpl/image.h"
#include "platform/dib.h"

class ClProgress;
class CTAFStoreNode;
struct FIBITMAP;

// FreeImage format numbers stored in documents ("Compression", "FreeImageFormat").
enum {
  BITMAP_FILE_UNKNOWN = -1,
  BITMAP_FILE_BMP = 0,
  BITMAP_FILE_JPEG = 2,
  BITMAP_FILE_PNG = 13,
  BITMAP_FILE_TIFF = 18,
};

// A rectangle of a picture: left and top, then width and height.
struct ClBitmapRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

class ClBitmap : public TPLImage {
 public:
  // Marks a layout set without a buffer: not a picture to draw into or free.
  static uint8_t* const kNoBuffer;

  ClBitmap() : TPLImage{TPL_FORMAT_BGRA, 0, 0, 0, 32, nullptr} {}
  // Allocates a buffer with the default stride; a failure leaves no pixels.
  ClBitmap(int width, int height, int format);
  explicit ClBitmap(const TPLImage& image) : TPLImage(image) {}

  static int BitsPerPixel(int format);

  // Describes a picture without a buffer (stride 0: default); the pixel
  // pointer becomes kNoBuffer until the caller allocates.
  bool SetLayout(int width, int height, int stride, int format);
  // Allocates pixels; a buffer already held is not freed first.
  bool Allocate(int width, int height, int format);
  bool Fill(uint32_t color, int kind);
  // Frees the buffer when there is one.
  void Free();
  int Height() const { return height; }
  // True when the descriptor points at a buffer (not null, not kNoBuffer).
  bool HasPixels() const { return pixels && pixels != kNoBuffer; }

  // A descriptor of a rectangle that lies inside the picture, sharing its pixels.
  void SubImage(ClBitmap* out, const ClBitmapRect& rect) const;
  // Formats 1 and 2 only: every fourth byte is 0.
  bool IsAlphaZero() const;
  // Formats 1 and 2 only: every fourth byte becomes 255.
  bool SetOpaque();

  // Fills the descriptor from a DIB section: into the present buffer when
  // there is one, else into a new buffer of the section's size in the format.
  bool FromHBITMAP(HBITMAP bitmap, int format, int bitsPerPixel);
  // A new DIB section (the caller deletes it) holding a copy of the
  // picture in its row order: 24-bit for format 3, else 32-bit; null when
  // there is no picture or the platform refuses.
  HBITMAP CreateDIBSection() const;

  // FreeImage format of a file name by its extension, else of a regular
  // file's content by its signature (-1 when unknown).
  static int FormatFromExtension(const char* path);
  // Takes over a FreeImage bitmap (always released): into the present
  // buffer, fitted with the fill colour around it, when the descriptor has
  // one; else into a new buffer of the picture's size in the descriptor's format.
  bool FromFreeImage(FIBITMAP* bitmap, ClRgb fill);
  // The same for a picture of 24-bit B,G,R or 32-bit B,G,R,A rows, copied.
  bool FromPicture(const TPLImage& source, ClRgb fill);
  // Loads an image file (format -1: by extension, else by signature). When
  // it gives no picture, `failure` (when given) says why.
  bool LoadFile(const char* path, int format, ClProgress* progress, ClRgb fill, ClPictureFailure* failure = nullptr);
  // Loads an image from a memory block (format -1: by signature).
  bool LoadMemory(const void* data, uint32_t size, int format, ClProgress* progress, ClRgb fill,
                  ClPictureFailure* failure = nullptr);
  // Encodes the picture (or the given FreeImage bitmap) into the buffer,
  // which ends up holding exactly the encoded file; FreeImage's result.
  BOOL SaveMemory(ClBuffer& buffer, int format, int flags, FIBITMAP* bitmap = nullptr) const;
  BOOL SaveFile(const char* path, int format, int flags, FIBITMAP* bitmap = nullptr) const;
  // An image file by name, else (or for a resource id) a bitmap resource of
  // the program as 32-bit B,G,R,A, reporting 10, 90 and 100 percent.
  bool LoadFileOrResource(const char* nameOrId, ClProgress* progress, ClRgb fill);

  // Image nodes of the value store: "Width", "Height", "Compression" (0: raw
  // pixels, else the FreeImage format of the encoded file in "Data"),
  // "Format" (raw nodes) and "Data". The node stays the caller's.
  // Reads the node at a backslash key path below the node.
  bool LoadKey(CTAFStoreNode* node, const char* keyPath, ClProgress* progress);
  // Frees the pixels held, then reads the picture: a raw node in its stored
  // format, an encoded one at its own size in the descriptor's format.
  // Throws ClErrOutOfMemory when the encoded bytes find no memory.
  bool LoadNode(CTAFStoreNode* node, ClProgress* progress);
  // Writes the picture raw (compression 0, rows top first with the default
  // stride) or encoded in a FreeImage format with its save flags.
  bool SaveNode(CTAFStoreNode* node, int compression, int flags) const;

 private:
  // The descriptor with the block start of a bottom-up buffer.
  uint8_t* BufferStart() const;
};
static_assert(sizeof(ClBitmap) == sizeof(TPLImage));
