// The low-pass rows of the PCM converter: symmetric equiripple filters,
// sorted by falling cut-off. A row's cut-off is its threshold / 576 of the
// filter's sample rate (the last row, threshold 0, takes every narrower
// cut-off and is designed for 22 / 576).
#pragma once

#include <cstdint>

struct PcmLowPassRow {
  int32_t threshold;
  int32_t halfLength;   // N: the row has 2N + 1 taps
  bool wideTransition;  // pass band to 0.81 of the cut-off, stop band from 1.04 (else 0.82 and 1.02)
  double passRippleDb;  // the design targets
  double stopAttenuationDb;
  const double* coefficients;  // N + 1 taps, from the outermost to the centre
};

constexpr int kPcmLowPassRows = 29;
constexpr int kPcmLowPassCutOffScale = 576;
constexpr int kPcmLowPassNarrowestThreshold = 22;
extern const PcmLowPassRow kPcmLowPassTable[kPcmLowPassRows];
