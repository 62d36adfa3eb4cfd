// One byte-to-byte table that brightness, contrast, levels with gamma and
// automatic levels compose into, applied to the luma or colour bytes of an
// image.
#pragma once

#include <cstdint>

#include "imaging/tpl/filter.h"
#include "imaging/tpl/lookup_table.h"

struct TPLImage;
class TPLHistogram;

class TPLLevelsFilter : public TPLFilter {
 public:
  TPLLevelsFilter() { Reset(); }

  // Stretches the levels where the histogram's counters reach 2.5 % of its
  // largest (halving the share until the range is at least minimumRange & 255).
  [[nodiscard]] virtual int AutoLevels(TPLHistogram* histogram, int minimumRange);
  // The same from the luma histogram of an image: 7 when no histogram can be
  // made, the histogram's code when it fails.
  [[nodiscard]] virtual int AutoLevelsImage(const TPLImage* image, int minimumRange);
  // amount from −1 to 1: lifts the black point (> 0) or lowers the white point.
  [[nodiscard]] virtual int SetBrightness(double amount);
  // amount from −1 to 1: spreads (> 0) or squeezes the levels about the middle.
  [[nodiscard]] virtual int SetContrast(double amount);
  // Maps [inLow, inHigh] onto [outLow, outHigh] through the gamma (0 and 1:
  // linear) and composes the result after the table so far.
  [[nodiscard]] virtual int SetLevels(double gamma, int inLow, int inHigh, int outLow, int outHigh);
  // Composes a caller's 256-byte table after the table so far; 6 for null.
  [[nodiscard]] virtual int ComposeTable(const uint8_t* table);
  // Maps YUY2 and YUVA luma, BGRA colour (alpha copied), BGR and GRAY bytes
  // of src into dst (dst may be src). 6 null, 3 formats differ, 5 sizes
  // differ, 4 other formats.
  [[nodiscard]] virtual int Apply(TPLImage* dst, const TPLImage* src);
  // Back to the identity.
  virtual void Reset();
  virtual void Compose(const uint8_t* table);

  const uint8_t* GetTable() const { return m_table; }

 private:
  uint8_t m_table[kTPLTableSize];
  bool m_identity = true;
};

extern "C" {
TPLLevelsFilter* TPLCreateLevelsFilter();
}
