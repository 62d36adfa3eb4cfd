#include "imaging/compositor/compositor_bitmap.h"

#include <cstring>

#include "imaging/tpl/kernel_table.h"
#include "platform/win/gdi.h"

void ClCompositorBitmap::Clear() { std::memset(static_cast<ClCompositorBitmapRecord*>(this), 0, sizeof *this); }

bool ClCompositorBitmap::Attach(const TPLImage& image, int field) {
  Release();
  width = image.width;
  height = image.height;
  stride = image.stride;
  pixels = image.pixels;
  bytesPerPixel = image.bitsPerPixel / 8;
  zero = 0;
  fieldMode = kCompositorWholeFrame;
  if (field == 1 || field == 2) {
    height *= 2;
    stride /= 2;
    fieldMode = field == 2 ? kCompositorEvenRows : kCompositorOddRows;
    // Odd rows: the description starts one frame row before the field's first row.
    if (field == 1) pixels -= stride;
  }
  switch (image.format) {
    case TPL_FORMAT_YUY2:
      kind = kCompositorKindYuy2;
      return true;
    case TPL_FORMAT_BGRA:
      kind = kCompositorKindBgra;
      return true;
    case TPL_FORMAT_GRAY:
      kind = kCompositorKindByte;
      return true;
    default:
      kind = kCompositorKindBgra;
      return false;
  }
}

bool ClCompositorBitmap::ConvertKind(int wanted) {
  if (wanted == kind) return true;
  // Only the two conversions of the kernel table exist; anything else (an
  // 8-bit picture, say) would be read with the wrong pixel size.
  const bool toBgra = wanted == kCompositorKindBgra && kind == kCompositorKindYuy2;
  const bool toYuy2 = wanted == kCompositorKindYuy2 && kind == kCompositorKindBgra;
  if (!(toBgra || toYuy2) || pixels == nullptr) return false;
  const int rowsPerFieldRow = IsCompositorField(fieldMode) ? 2 : 1;
  TPLImage copy{};
  if (TPLCreateImage(&copy, width, height / rowsPerFieldRow, toBgra ? TPL_FORMAT_BGRA : TPL_FORMAT_YUY2) != TPL_OK) {
    return false;
  }
  // The odd field's description starts one frame row before its first row.
  const uint8_t* source = fieldMode == kCompositorOddRows ? pixels + stride : pixels;
  const TPLKernelTable& kernels = TPLActiveKernels();
  const TPLConvertKernel convert = kernels.GetConvertKernel(toBgra ? TPL_SLOT_YUY2_TO_BGRA : TPL_SLOT_BGRA_TO_YUY2);
  convert(copy.width, copy.height, copy.pixels, copy.stride, source, stride * rowsPerFieldRow);
  Release();
  converted = copy;
  stride = copy.stride / rowsPerFieldRow;
  pixels = fieldMode == kCompositorOddRows ? copy.pixels - stride : copy.pixels;
  bytesPerPixel = toBgra ? 4 : 2;
  kind = wanted;
  return true;
}

void ClCompositorBitmap::Release() {
  if (converted.pixels != nullptr) (void)TPLFreeImage(&converted);  // it has pixels: cannot fail
  if (bitmap != nullptr) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
}
