/*
 * Decodes a PNG held in memory into a 32-bit QImage. PngImage sets up the library, ReadHeader
 * fixes the output layout, IsAllowed judges the size before pixel memory is allocated, and
 * ReadRows decodes straight into the image's scan lines. ReadHeader and ReadRows each set their
 * own jump target and turn a library error into false, so PngImage itself is never jumped out of
 * during decoding and its vector and image are destroyed normally.
 */
#include "platform/win/png_image.h"

#include <png.h>
#include <QImageReader>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/picture_coding.h"
#include "platform/png_read_limits.h"

namespace vrwin {

namespace {

constexpr uint64_t kBytesPerPixel = 4;
constexpr uint64_t kBytesPerMegabyte = uint64_t{1} << 20;
constexpr png_byte kOpaque = 0xFF;

struct Input {
  const unsigned char* data;
  size_t size;
  size_t at;
};

void ReadBytes(png_structp png, png_bytep out, size_t bytes) {
  auto* input = static_cast<Input*>(png_get_io_ptr(png));
  // `at` never passes `size`, so the subtraction cannot wrap. png_error does not return, which
  // keeps the copy below within the input.
  if (bytes > input->size - input->at) png_error(png, "file ends");
  memcpy(out, input->data + input->at, bytes);
  input->at += bytes;
}
// libpng requires that an error handler does not return to it.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warn(png_structp, png_const_charp) {}

struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  uint64_t fileRowBytes = 0;  // a row as the file codes it, without its filter byte
  bool alpha = false;
};

// Reads the header and sets the transforms to 8-bit blue, green, red and
// alpha (or filler) bytes, the toolkit's 32-bit layout. Nothing here has a
// destructor: the library's errors jump back over it.
bool ReadHeader(png_structp png, png_infop info, Header* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  // Must be read before the transforms take effect, since the row size then becomes that of the
  // output. A 1-bit grey row 100 pixels wide is 13 bytes in the file and 400 afterwards.
  header->fileRowBytes = png_get_rowbytes(png, info);
  header->alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (!header->alpha) png_set_filler(png, kOpaque, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows are written straight into the image, so any layout other than four bytes per pixel is
  // refused here.
  return png_get_rowbytes(png, info) == header->width * kBytesPerPixel;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Whether the file's bytes can code the picture and the toolkit allows a
// picture of its size.
bool IsAllowed(const Header& header, size_t fileBytes) {
  const uint64_t pixels = uint64_t{header.width} * header.height;
  // The limit is in megabytes, and zero or less means none. A limit of 128 allows 33,554,432
  // pixels of four bytes.
  const int limitMegabytes = QImageReader::allocationLimit();
  return header.width > 0 && header.height > 0 && pixels <= PngPixelsIn(fileBytes, header.width, header.fileRowBytes) &&
         (limitMegabytes <= 0 ||
          SaturatingProduct(pixels, kBytesPerPixel) <= uint64_t(limitMegabytes) * kBytesPerMegabyte);
}

}  // namespace

QImage PngImage(const unsigned char* data, size_t size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  if (!png) return QImage();
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return QImage();
  }
  LimitPngRead(png);
  Input input{data, size, 0};
  png_set_read_fn(png, &input, ReadBytes);
  Header header;
  QImage image;
  if (ReadHeader(png, info, &header) && IsAllowed(header, size)) {
    image = QImage(static_cast<int>(header.width), static_cast<int>(header.height),
                   header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A failed allocation leaves a null image and so no rows, which the test below treats as a
    // failure.
    std::vector<png_bytep> rows(image.isNull() ? 0 : header.height);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.scanLine(static_cast<int>(y));
    // An error part of the way through drops the whole image, so callers never get a half-filled
    // one.
    if (rows.empty() || !ReadRows(png, rows.data())) image = QImage();
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

}  // namespace vrwin
