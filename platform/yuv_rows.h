// The inner loops of the picture-to-4:2:0 conversion: a pair of picture rows
// becomes two luma rows and one row of each chroma plane (BT.601, limited
// range). Chroma is sited at the centre of each 2 x 2 block: the mean of the
// block's two columns, and down the rows the bilinear halving filter
// (1, 3, 3, 1)/8 over the row above the pair, the pair and the row below,
// the edge rows standing in for those past the picture. Pictures have an
// even width and height. Every kernel computes the same integers, so each
// writes the bytes of the plain one.
#pragma once

#include <cstdint>

namespace vryuv {

// Fixed-point weights in 1/32768 steps. Luma is weighed per pixel; chroma
// per sum of 16 samples (two columns of four rows weighted 1, 3, 3, 1).
constexpr int kLumaShift = 15;
constexpr int kChromaShift = kLumaShift + 4;
constexpr int kLumaBlue = 3208;     // 0.114 * 219/255
constexpr int kLumaGreen = 16519;   // 0.587 * 219/255
constexpr int kLumaRed = 8415;      // 0.299 * 219/255
constexpr int kChromaHalf = 14392;  // 0.5 * 224/255
constexpr int kBlueRed = -4857;     // Cb from red: -0.168736 * 224/255
constexpr int kBlueGreen = -9535;   // Cb from green: -0.331264 * 224/255
constexpr int kRedGreen = -12052;   // Cr from green: -0.418688 * 224/255
constexpr int kRedBlue = -2340;     // Cr from blue: -0.081312 * 224/255
constexpr int kNearWeight = 3;      // of the pair's rows; the outer rows weigh 1
// Offsets with the rounding half step: black at 16, no colour at 128.
constexpr int kLumaOffset = (16 << kLumaShift) + (1 << (kLumaShift - 1));
constexpr int kChromaOffset = (128 << kChromaShift) + (1 << (kChromaShift - 1));

struct RowPair {
  const uint8_t* above;   // the row before the pair (the first at the top)
  const uint8_t* top;     // first picture row of the pair
  const uint8_t* bottom;  // second
  const uint8_t* below;   // the row after the pair (the last at the bottom)
  uint8_t* topLuma;
  uint8_t* bottomLuma;
  uint8_t* blue;  // Cb
  uint8_t* red;   // Cr
};

// Converts the pixels of 3 or 4 bytes from column `first` to `width` (both
// even).
using RowPairKernel = void (*)(const RowPair& rows, int first, int width, int bytesPerPixel);

void ConvertRowPairPlain(const RowPair& rows, int first, int width, int bytesPerPixel);

// The fastest kernel this processor runs.
RowPairKernel BestRowPairKernel();

// The vector kernel, or null where the processor lacks it (for tests).
RowPairKernel Avx2RowPairKernel();

}  // namespace vryuv
