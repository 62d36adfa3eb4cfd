// The plain kernels: the reference code of every slot, and the row routines
// that the vectorised kernels use to finish a row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/tpl/kernel_table.h"

namespace tpl {

// Converts the pixels [x0, width) of one row; for rows into or out of YUY2,
// x0 is even.
using ConvertRowFn = void (*)(uint8_t* dst, const uint8_t* src, int x0, int width);

inline uint8_t* RowAt(uint8_t* base, int stride, int y) { return base + static_cast<ptrdiff_t>(stride) * y; }
inline const uint8_t* RowAt(const uint8_t* base, int stride, int y) {
  return base + static_cast<ptrdiff_t>(stride) * y;
}

// Row routines of the conversions, in slot order 1 to 20.
void RowBgraToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowYuy2ToBgra(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowBgrToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowYuy2ToBgr(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowBgrToBgra(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowBgraToBgr(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowBgraToYuva(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowYuvaToBgra(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowBgrToYuva(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowYuvaToBgr(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowYuy2ToYuva(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowYuvaToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowGrayToYuva(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowGrayToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowGrayToBgra(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowGrayToBgr(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowYuvaToGray(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowYuy2ToGray(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowBgraToGray(uint8_t* dst, const uint8_t* src, int x0, int width);
void RowBgrToGray(uint8_t* dst, const uint8_t* src, int x0, int width);

int CopyRowsPlain(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int bytesPerRow, int rows);

// Runs a row routine over every row of an image.
template <ConvertRowFn Row>
int ConvertRows(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride) {
  if (width <= 0 || height <= 0) return 0;
  for (int y = 0; y < height; ++y) Row(RowAt(dst, dstStride, y), RowAt(src, srcStride, y), 0, width);
  return 0;
}

int Fill4Plain(int width, int height, uint8_t* pixels, int stride, uint32_t color);
int FillYuy2Plain(int width, int height, uint8_t* pixels, int stride, uint32_t color);
int Fill3Plain(int width, int height, uint8_t* pixels, int stride, uint32_t color);
int Fill1Plain(int width, int height, uint8_t* pixels, int stride, uint32_t color);

int Scale4Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride);
int ScaleYuy2Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride);
int Scale3Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride);
int Scale1Plain(uint8_t* dst, int dw, int dh, int dstStride, const uint8_t* src, int sw, int sh, int srcStride);

// One row of the byte mix: out = (a * (4096 - w) + b * w) >> 12 per byte.
void ByteMixRow(uint8_t* out, const uint8_t* a, const uint8_t* b, int count, int weight);
int ByteMixPlain(int bytesPerRow, int rows, uint8_t* out, int outStride, const uint8_t* a, int aStride,
                 const uint8_t* b, int bStride, int weight);
int AlphaMixPlain(int width, int height, uint8_t* out, int outStride, const uint8_t* a, int aStride, const uint8_t* b,
                  int bStride, int weight);
// One row of the alpha-weighted blend of count pixels.
void BlendRow(uint8_t* dst, const uint8_t* src, int count, int weight);
int BlendPlain(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int weight);

}  // namespace tpl
