/*
 * Manages the pixel buffer behind an image descriptor: allocation, layout, release, sub-rectangles
 * and the alpha byte. Allocation goes through the TPL functions, and the pixel pointer tells three
 * states apart: null, the no-buffer marker and real pixels. Rows are reached by adding multiples
 * of the signed stride, so top-down and bottom-up pictures share the same loops.
 */
#include "imaging/bitmap.h"

#include <cstdlib>

uint8_t* const ClBitmap::kNoBuffer = reinterpret_cast<uint8_t*>(~uintptr_t{0});

ClBitmap::ClBitmap(int width, int height, int format) : ClBitmap() {
  if (TPLCreateImage(this, width, height, format) != TPL_OK) pixels = nullptr;
}

int ClBitmap::BitsPerPixel(int format) { return TPLBitsPerPixel(format); }

bool ClBitmap::SetLayout(int width, int height, int stride, int format) {
  return TPLInitImage(this, width, height, format, stride, kNoBuffer) == TPL_OK;
}

bool ClBitmap::Allocate(int width, int height, int format) {
  return TPLCreateImage(this, width, height, format) == TPL_OK;
}

bool ClBitmap::Fill(uint32_t color, int kind) { return HasPixels() && TPLFillImage(this, color, kind) == TPL_OK; }

// With height 3 and stride -16, the buffer starts at pixels - 32, the lowest address.
uint8_t* ClBitmap::BufferStart() const {
  // A bottom-up buffer is addressed from its last row.
  return stride < 0 && height > 1 ? pixels + static_cast<ptrdiff_t>(height - 1) * stride : pixels;
}

void ClBitmap::Free() {
  if (pixels == kNoBuffer) {
    pixels = nullptr;
    return;
  }
  if (!pixels) return;
  // Works on a copy, so this descriptor keeps its size and stride after the pixels are gone.
  TPLImage block = *this;
  block.pixels = BufferStart();
  (void)TPLFreeImage(&block);  // it has pixels: freeing cannot fail
  pixels = nullptr;
}

void ClBitmap::SubImage(ClBitmap* out, const ClBitmapRect& rect) const {
  *out = *this;
  out->width = rect.width;
  out->height = rect.height;
  // With stride 400 and 32 bits, x 2 and y 1 give an offset of 408 bytes. The result points inside
  // the shared buffer, so it must not be freed.
  out->pixels = pixels + static_cast<ptrdiff_t>(rect.y) * stride + static_cast<ptrdiff_t>(rect.x) * (bitsPerPixel / 8);
}

bool ClBitmap::IsAlphaZero() const {
  if ((format != TPL_FORMAT_BGRA && format != TPL_FORMAT_YUVA) || !HasPixels()) return false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      if (row[4 * x + 3] != 0) return false;
    }
  }
  return true;
}

bool ClBitmap::SetOpaque() {
  if ((format != TPL_FORMAT_BGRA && format != TPL_FORMAT_YUVA) || !HasPixels()) return false;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) row[4 * x + 3] = 255;
  }
  return true;
}
