// Image record functions: create, free, copy, fill, blend, mix and convert.
#include "imaging/tpl/image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "imaging/tpl/image_checks.h"
#include "imaging/tpl/kernel_table.h"
#include "imaging/tpl/kernels_plain.h"

namespace {

// Asks for huge pages behind a new picture buffer of a few megabytes or
// more, before anything is written into it: a camera picture fills tens of
// megabytes, and faulting them in page by page costs more than converting
// the pixels. Advice only.
void AdviseHugePages(void* block, size_t bytes) {
  // Below 2 MiB no whole huge page of that size fits in the block.
  constexpr size_t kHugePageBytes = size_t{2} << 20;
  if (bytes < kHugePageBytes) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<uintptr_t>(block);
  // madvise needs a page-aligned start, and the heap may use the rest of the outer pages, so the
  // range shrinks inwards: with 4096-byte pages a block at 8208 starts at (8208 + 4095) & ~4095 =
  // 12288.
  const uintptr_t start = (first + page - 1) & ~(page - 1);
  const uintptr_t end = (first + bytes) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

constexpr uint8_t kBitsPerPixel[TPL_FORMAT_COUNT] = {16, 32, 32, 24, 8};
// Fill and scale slots by format.
constexpr int kFillSlot[TPL_FORMAT_COUNT] = {TPL_SLOT_FILL_YUY2, TPL_SLOT_FILL_BGRA, TPL_SLOT_FILL_YUVA,
                                             TPL_SLOT_FILL_BGR, TPL_SLOT_FILL_GRAY};
// Kernel slots run in another order than the formats (YUVA is scale slot 26, YUY2 is 28), so a
// slot must be looked up, not computed from the format.
constexpr int kScaleSlot[TPL_FORMAT_COUNT] = {TPL_SLOT_SCALE_YUY2, TPL_SLOT_SCALE_BGRA, TPL_SLOT_SCALE_YUVA,
                                              TPL_SLOT_SCALE_BGR, TPL_SLOT_SCALE_GRAY};
// Conversion slot by (source, destination) format; 0 on the diagonal.
constexpr int kConvertSlot[TPL_FORMAT_COUNT][TPL_FORMAT_COUNT] = {
    {0, TPL_SLOT_YUY2_TO_BGRA, TPL_SLOT_YUY2_TO_YUVA, TPL_SLOT_YUY2_TO_BGR, TPL_SLOT_YUY2_TO_GRAY},
    {TPL_SLOT_BGRA_TO_YUY2, 0, TPL_SLOT_BGRA_TO_YUVA, TPL_SLOT_BGRA_TO_BGR, TPL_SLOT_BGRA_TO_GRAY},
    {TPL_SLOT_YUVA_TO_YUY2, TPL_SLOT_YUVA_TO_BGRA, 0, TPL_SLOT_YUVA_TO_BGR, TPL_SLOT_YUVA_TO_GRAY},
    {TPL_SLOT_BGR_TO_YUY2, TPL_SLOT_BGR_TO_BGRA, TPL_SLOT_BGR_TO_YUVA, 0, TPL_SLOT_BGR_TO_GRAY},
    {TPL_SLOT_GRAY_TO_YUY2, TPL_SLOT_GRAY_TO_BGRA, TPL_SLOT_GRAY_TO_YUVA, TPL_SLOT_GRAY_TO_BGR, 0},
};

// The cast keeps the value only once CheckImage has passed, since that rejects rows longer than
// INT32_MAX.
int RowBytes32(const TPLImage* image) { return static_cast<int>(TPLRowBytes(image->format, image->width)); }

bool SameSize(const TPLImage* a, const TPLImage* b) { return a->width == b->width && a->height == b->height; }
bool Covers(const TPLImage* big, const TPLImage* small) {
  return big->width >= small->width && big->height >= small->height;
}

// Copies rows of src into dst through slot 0 (formats and sizes checked).
int CopyRows(TPLImage* dst, const TPLImage* src) {
  // Bytes per row and row count come from src, so a larger dst is not filled beyond them.
  return TPLActiveKernels().copyRows(dst->pixels, dst->stride, src->pixels, src->stride, RowBytes32(src), src->height);
}

}  // namespace

int TPLBitsPerPixel(int format) { return format >= 0 && format < TPL_FORMAT_COUNT ? kBitsPerPixel[format] : 0; }

// Width 5 gives (5 + 1) / 2 * 4 = 12 bytes in YUY2, where an odd last pixel still takes a whole
// pair, and 5 * 3 = 15 in BGR. The 64-bit result lets callers test it against INT32_MAX before
// narrowing.
int64_t TPLRowBytes(int format, int width) {
  if (format == TPL_FORMAT_YUY2) return (static_cast<int64_t>(width) + 1) / 2 * 4;
  return static_cast<int64_t>(width) * ((TPLBitsPerPixel(format) + 7) / 8);
}

int64_t TPLDefaultStride(int format, int width) { return (TPLRowBytes(format, width) + 3) & ~int64_t{3}; }

namespace tpl {

int CheckImage(const TPLImage* image) {
  if (!image || !image->pixels) return TPL_ERR_NULL;
  if (image->format < 0 || image->format >= TPL_FORMAT_COUNT) return TPL_ERR_FORMAT;
  if (image->width < 0 || image->height < 0) return TPL_ERR_SIZE;
  // Rows must not overlap; a row's bytes must fit in a 32-bit count.
  const int64_t rowBytes = TPLRowBytes(image->format, image->width);
  if (rowBytes > INT32_MAX) return TPL_ERR_SIZE;
  // A negative stride counts by its magnitude, widened first because -INT32_MIN does not fit in 32
  // bits. A 15-byte row passes with stride 16 or -16 and fails with 12; a single row has nothing
  // to overlap.
  if (image->height > 1 && rowBytes > (image->stride < 0 ? -int64_t{image->stride} : image->stride))
    return TPL_ERR_SIZE;
  return TPL_OK;
}

int CheckPair(const TPLImage* a, const TPLImage* b) {
  if (!a || !a->pixels || !b || !b->pixels) return TPL_ERR_NULL;
  if (const int r = CheckImage(a)) return r;
  return CheckImage(b);
}

}  // namespace tpl

extern "C" {

// The record only borrows pixels. Sizes and pointer are stored as given, so a null pointer or a
// negative size is reported by CheckImage when the image is used.
int TPLInitImage(TPLImage* image, int width, int height, int format, int stride, void* pixels) {
  if (!image) return TPL_ERR_NULL;
  if (format < 0 || format >= TPL_FORMAT_COUNT) return TPL_ERR_FORMAT;
  if (stride == 0) {
    const int64_t defaultStride = TPLDefaultStride(format, width);
    if (defaultStride > INT32_MAX) return TPL_ERR_SIZE;
    stride = static_cast<int>(defaultStride);
  }
  *image = {format, width, height, stride, TPLBitsPerPixel(format), static_cast<uint8_t*>(pixels)};
  return TPL_OK;
}

// A failed argument check leaves the record untouched; a failed allocation leaves it filled in
// with null pixels. The new pixels are uninitialised.
int TPLCreateImage(TPLImage* image, int width, int height, int format) {
  if (!image) return TPL_ERR_NULL;
  if (width <= 0 || height <= 0) return TPL_ERR_SIZE;
  if (format < 0 || format >= TPL_FORMAT_COUNT) return TPL_ERR_FORMAT;
  const int64_t stride = TPLDefaultStride(format, width);
  if (stride > INT32_MAX) return TPL_ERR_SIZE;
  *image = {format, width, height, static_cast<int32_t>(stride), TPLBitsPerPixel(format), nullptr};
  // Both factors are below 2^31, so the product stays below 2^62 and cannot wrap.
  const uint64_t bytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
  if (bytes > PTRDIFF_MAX) return TPL_ERR_MEMORY;
  image->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
  if (!image->pixels) return TPL_ERR_MEMORY;
  AdviseHugePages(image->pixels, static_cast<size_t>(bytes));
  return TPL_OK;
}

int TPLFreeImage(TPLImage* image) {
  if (!image || !image->pixels) return TPL_ERR_NULL;
  std::free(image->pixels);
  // Clearing the pointer makes a second call on this record return TPL_ERR_NULL instead of freeing
  // twice; other copies of the record still hold the old address.
  image->pixels = nullptr;
  return TPL_OK;
}

int TPLCopyImage(TPLImage* dst, const TPLImage* src) {
  if (const int r = tpl::CheckPair(dst, src)) return r;
  if (dst->format != src->format) return TPL_ERR_FORMAT;
  if (!Covers(dst, src)) return TPL_ERR_SIZE;
  return CopyRows(dst, src);
}

int TPLFillImage(TPLImage* image, uint32_t color, int kind) {
  if (const int r = tpl::CheckImage(image)) return r;
  uint8_t bytes[4];
  if (const int r = TPLConvertColor(bytes, image->format, color, kind)) return r;
  // Packs low byte first: 1, 2, 3, 4 become 0x04030201. The last byte is widened before its shift
  // because 128 or more would not fit in a signed int.
  const uint32_t packed = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return TPLActiveKernels().GetFillKernel(kFillSlot[image->format])(image->width, image->height, image->pixels,
                                                                    image->stride, packed);
}

int TPLBlendImage(TPLImage* dst, const TPLImage* src, int weight) {
  if (const int r = tpl::CheckPair(dst, src)) return r;
  if (!SameSize(dst, src)) return TPL_ERR_SIZE;
  if (dst->format != src->format || dst->format == TPL_FORMAT_GRAY) return TPL_ERR_FORMAT;
  if (weight < 0 || weight > TPL_WEIGHT_FULL) return TPL_ERR_PARAM;
  const TPLKernelTable& k = TPLActiveKernels();
  if (dst->format == TPL_FORMAT_BGRA || dst->format == TPL_FORMAT_YUVA)
    return k.blend(dst->width, dst->height, dst->pixels, dst->stride, src->pixels, src->stride, weight);
  // Without an alpha channel every byte is mixed alike, in place: dst is both output and first
  // input. At weight 1024, dst 100 and src 200 give (100 * 3072 + 200 * 1024) >> 12 = 125.
  return k.byteMix(RowBytes32(dst), dst->height, dst->pixels, dst->stride, dst->pixels, dst->stride, src->pixels,
                   src->stride, weight);
}

int TPLMixImages(TPLImage* out, const TPLImage* a, const TPLImage* b, int weight, int alphaFlag) {
  if (!out || !out->pixels || !a || !a->pixels || !b || !b->pixels) return TPL_ERR_NULL;
  if (const int r = tpl::CheckImage(out)) return r;
  if (const int r = tpl::CheckPair(a, b)) return r;
  if (out->format == TPL_FORMAT_GRAY || a->format != out->format || b->format != out->format) return TPL_ERR_FORMAT;
  // The size of out decides how much is mixed, so larger inputs are read only in part.
  if (!Covers(a, out) || !Covers(b, out)) return TPL_ERR_SIZE;
  if (weight < 0 || weight > TPL_WEIGHT_FULL) return TPL_ERR_PARAM;
  const TPLKernelTable& k = TPLActiveKernels();
  // alphaFlag has no effect on YUY2 and BGR, which carry no alpha and fall through to the byte
  // mix.
  if (alphaFlag && (out->format == TPL_FORMAT_BGRA || out->format == TPL_FORMAT_YUVA))
    return k.alphaMix(out->width, out->height, out->pixels, out->stride, a->pixels, a->stride, b->pixels, b->stride,
                      weight);
  return k.byteMix(RowBytes32(out), out->height, out->pixels, out->stride, a->pixels, a->stride, b->pixels, b->stride,
                   weight);
}

int TPLConvertPixels(TPLImage* dst, const TPLImage* src) {
  if (const int r = tpl::CheckPair(dst, src)) return r;
  if (!Covers(dst, src)) return TPL_ERR_SIZE;
  if (dst->format == src->format) return CopyRows(dst, src);
  // Equal formats must have returned above: the diagonal of kConvertSlot is 0, and
  // GetConvertKernel would turn that into index -1.
  return TPLActiveKernels().GetConvertKernel(kConvertSlot[src->format][dst->format])(
      src->width, src->height, dst->pixels, dst->stride, src->pixels, src->stride);
}

int TPLScalePixels(TPLImage* dst, const TPLImage* src) {
  if (const int r = tpl::CheckPair(dst, src)) return r;
  if (dst->format != src->format) return TPL_ERR_FORMAT;
  // CheckImage lets zero sizes through, but scaling needs at least one pixel on both sides.
  if (dst->width <= 0 || dst->height <= 0 || src->width <= 0 || src->height <= 0) return TPL_ERR_SIZE;
  return TPLActiveKernels().GetScaleKernel(kScaleSlot[dst->format])(dst->pixels, dst->width, dst->height, dst->stride,
                                                                    src->pixels, src->width, src->height, src->stride);
}

int TPLScaleGray8(uint8_t* dst, int dstWidth, int dstHeight, int dstStride, const uint8_t* src, int srcWidth,
                  int srcHeight, int srcStride) {
  if (!dst || !src) return TPL_ERR_NULL;
  if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return TPL_ERR_SIZE;
  // Calls the plain scaler directly, whichever table is active. Strides are not checked here, so
  // the caller must pass ones that suit the widths.
  return tpl::Scale1Plain(dst, dstWidth, dstHeight, dstStride, src, srcWidth, srcHeight, srcStride);
}

// Converts at the smaller of the two sizes: a larger source is scaled first,
// a smaller one converted first.
int TPLConvertImage(TPLImage* dst, const TPLImage* src) {
  if (const int r = tpl::CheckPair(dst, src)) return r;
  if (SameSize(dst, src)) return dst->format == src->format ? TPLCopyImage(dst, src) : TPLConvertPixels(dst, src);
  if (dst->format == src->format) return TPLScalePixels(dst, src);
  const uint64_t srcArea = static_cast<uint64_t>(src->width) * static_cast<uint64_t>(src->height);
  const uint64_t dstArea = static_cast<uint64_t>(dst->width) * static_cast<uint64_t>(dst->height);
  TPLImage temp;
  int r;
  // From 1920x1080 YUY2 to 640x360 BGRA, the source is scaled into a 640x360 YUY2 temp, and only
  // those pixels are converted.
  if (srcArea > dstArea) {
    if ((r = TPLCreateImage(&temp, dst->width, dst->height, src->format))) return r;
    r = TPLScalePixels(&temp, src);
    if (r == TPL_OK) r = TPLConvertPixels(dst, &temp);
  } else {
    // Equal areas of different shape, such as 200x100 and 100x200, also come here. An empty source
    // ends with TPL_ERR_SIZE from TPLCreateImage, before temp owns any pixels.
    if ((r = TPLCreateImage(&temp, src->width, src->height, dst->format))) return r;
    r = TPLConvertPixels(&temp, src);
    if (r == TPL_OK) r = TPLScalePixels(dst, &temp);
  }
  (void)TPLFreeImage(&temp);  // made above: freeing cannot fail
  return r;
}

}  // extern "C"
