// The kernel table: every pixel loop of the processing library runs through
// one table of 34 entries, filled once at start-up from one of five prepared
// tables (plain code, MMX, MMX with streaming stores, SSE2, SSE2 for Intel).
// Every prepared table gives byte-identical results: the plain kernel of a
// slot defines it, the others are that code or a vectorised equivalent.
#pragma once

#include <cstdint>

// Strides are signed byte counts; every kernel returns 0 and does nothing
// when the width (bytes per row) or the height is 0.
using TPLCopyRowsKernel = int (*)(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int bytesPerRow,
                                  int rows);
using TPLConvertKernel = int (*)(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride);
using TPLFillKernel = int (*)(int width, int height, uint8_t* pixels, int stride, uint32_t color);
using TPLScaleKernel = int (*)(uint8_t* dst, int dstWidth, int dstHeight, int dstStride, const uint8_t* src,
                               int srcWidth, int srcHeight, int srcStride);
using TPLByteMixKernel = int (*)(int bytesPerRow, int rows, uint8_t* out, int outStride, const uint8_t* a, int aStride,
                                 const uint8_t* b, int bStride, int weight);
using TPLAlphaMixKernel = int (*)(int width, int height, uint8_t* out, int outStride, const uint8_t* a, int aStride,
                                  const uint8_t* b, int bStride, int weight);
using TPLBlendKernel = int (*)(int width, int height, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                               int weight);

// Slot numbers.
enum TPLKernelSlot {
  TPL_SLOT_COPY_ROWS = 0,
  TPL_SLOT_BGRA_TO_YUY2 = 1,
  TPL_SLOT_YUY2_TO_BGRA = 2,
  TPL_SLOT_BGR_TO_YUY2 = 3,
  TPL_SLOT_YUY2_TO_BGR = 4,
  TPL_SLOT_BGR_TO_BGRA = 5,
  TPL_SLOT_BGRA_TO_BGR = 6,
  TPL_SLOT_BGRA_TO_YUVA = 7,
  TPL_SLOT_YUVA_TO_BGRA = 8,
  TPL_SLOT_BGR_TO_YUVA = 9,
  TPL_SLOT_YUVA_TO_BGR = 10,
  TPL_SLOT_YUY2_TO_YUVA = 11,
  TPL_SLOT_YUVA_TO_YUY2 = 12,
  TPL_SLOT_GRAY_TO_YUVA = 13,
  TPL_SLOT_GRAY_TO_YUY2 = 14,
  TPL_SLOT_GRAY_TO_BGRA = 15,
  TPL_SLOT_GRAY_TO_BGR = 16,
  TPL_SLOT_YUVA_TO_GRAY = 17,
  TPL_SLOT_YUY2_TO_GRAY = 18,
  TPL_SLOT_BGRA_TO_GRAY = 19,
  TPL_SLOT_BGR_TO_GRAY = 20,
  TPL_SLOT_FILL_YUVA = 21,
  TPL_SLOT_FILL_BGRA = 22,
  TPL_SLOT_FILL_YUY2 = 23,
  TPL_SLOT_FILL_BGR = 24,
  TPL_SLOT_FILL_GRAY = 25,
  TPL_SLOT_SCALE_YUVA = 26,
  TPL_SLOT_SCALE_BGRA = 27,
  TPL_SLOT_SCALE_YUY2 = 28,
  TPL_SLOT_SCALE_BGR = 29,
  TPL_SLOT_SCALE_GRAY = 30,
  TPL_SLOT_BYTE_MIX = 31,
  TPL_SLOT_ALPHA_MIX = 32,
  TPL_SLOT_BLEND = 33,
  TPL_SLOT_COUNT = 34
};

struct TPLKernelTable {
  TPLCopyRowsKernel copyRows;    // slot 0
  TPLConvertKernel convert[20];  // slots 1 to 20
  TPLFillKernel fill[5];         // slots 21 to 25
  TPLScaleKernel scale[5];       // slots 26 to 30
  TPLByteMixKernel byteMix;      // slot 31
  TPLAlphaMixKernel alphaMix;    // slot 32
  TPLBlendKernel blend;          // slot 33

  TPLConvertKernel GetConvertKernel(int slot) const { return convert[slot - TPL_SLOT_BGRA_TO_YUY2]; }
  TPLFillKernel GetFillKernel(int slot) const { return fill[slot - TPL_SLOT_FILL_YUVA]; }
  TPLScaleKernel GetScaleKernel(int slot) const { return scale[slot - TPL_SLOT_SCALE_YUVA]; }
};

// The prepared tables, by index.
enum TPLTableIndex {
  TPL_TABLE_PLAIN = 0,       // A: level 0
  TPL_TABLE_MMX = 1,         // B: level 1
  TPL_TABLE_MMX_STREAM = 2,  // C: levels 2 and 3
  TPL_TABLE_SSE2 = 3,        // D: level 4, vendor sets 0 and 2
  TPL_TABLE_SSE2_INTEL = 4,  // E: level 4, vendor set 1
  TPL_TABLE_COUNT = 5
};

// The table every library call goes through. It holds the plain kernels until
// the start-up selection has run.
const TPLKernelTable& TPLActiveKernels();

const TPLKernelTable& TPLPreparedKernels(int tableIndex);

// Copies a prepared table into the active table. Used by the start-up
// selection, and by tests to run the library over any prepared table.
void TPLInstallKernels(int tableIndex);
// Index of the prepared table last installed.
int TPLInstalledTableIndex();

// Which prepared table serves a vendor set (0 to 2) at a level (0 to 4).
int TPLTableIndexFor(int vendorSet, int level);
