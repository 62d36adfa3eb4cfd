// Counts of the values of one channel of an image.
#pragma once

#include <cstdint>

#include "imaging/tpl/filter.h"

struct TPLImage;

// Channel codes of Accumulate.
enum {
  TPL_HISTOGRAM_LUMA = 0,         // YUY2 both Y; BGRA, BGR (B + G + R) / 3; YUVA Y; GRAY
  TPL_HISTOGRAM_ALPHA = 1,        // BGRA, YUVA
  TPL_HISTOGRAM_RED = 2,          // BGRA, BGR
  TPL_HISTOGRAM_GREEN = 3,        // BGRA, BGR
  TPL_HISTOGRAM_BLUE = 4,         // BGRA, BGR
  TPL_HISTOGRAM_U = 5,            // YUY2, YUVA
  TPL_HISTOGRAM_V = 6,            // YUY2, YUVA
  TPL_HISTOGRAM_Y = 7,            // YUVA
  TPL_HISTOGRAM_FIRST_LUMA = 8,   // YUY2: Y0 of every pair
  TPL_HISTOGRAM_SECOND_LUMA = 9,  // YUY2: Y1 of every pair
};

class TPLHistogram : public TPLFilter {
 public:
  // Resets the counters and counts the channel of every pixel: 0; 1 for an
  // unknown code or a format without the channel; 6 for a null image.
  [[nodiscard]] virtual int Accumulate(const TPLImage* image, int channel);
  // The counter of index & 255.
  virtual uint32_t GetCount(int index) const;
  // The largest counter (cached until the next reset).
  virtual uint32_t GetMax();
  // The smallest (FindLow) or largest (FindHigh) index whose counter reaches
  // ⌊max × fraction⌋; 0 or 255 when none does.
  virtual int FindLow(double fraction);
  virtual int FindHigh(double fraction);
  virtual void Reset();

 private:
  uint32_t Threshold(double fraction);

  uint32_t m_counts[256] = {};
  uint32_t m_max = 0;
  bool m_maxValid = false;
};

extern "C" {
TPLHistogram* TPLCreateHistogram();
}
