/*
 * Builds byte lookup tables for levels, gamma, brightness and contrast and maps image channels
 * through them. The brightness, contrast and automatic settings all reduce to SetLevels, which
 * computes one table and hands it to Compose to update m_table. Apply only reads m_table, so the
 * settings come first and one result can serve many images; Reset returns to the identity.
 */
#include "imaging/tpl/levels_filter.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "imaging/tpl/filter_image_checks.h"
#include "imaging/tpl/histogram.h"
#include "imaging/tpl/image.h"
#include "imaging/tpl/table_apply.h"

namespace {

// The integer part of amount × 127, kept to a range where every table is
// already saturated (NaN gives 0).
int LevelStep(double amount) {
  double a = amount * 127;
  // The negated test also catches NaN, which then fails a < 0 and gives 0. Clamping comes before
  // the cast because converting an out-of-range double to int is undefined.
  if (!(a > -1000.0)) return a < 0 ? -1000 : 0;
  if (a > 1000.0) return 1000;
  return static_cast<int>(a);
}

}  // namespace

int TPLLevelsFilter::AutoLevels(TPLHistogram* histogram, int minimumRange) {
  if (!histogram) return TPL_ERR_NULL;
  // A range of at most 255 guarantees that the loop ends, since the final 0 and 255 satisfy it.
  const int range = minimumRange & 255;
  // Once max × fraction is below 1 every counter qualifies: 0 and 255.
  for (double fraction = 0.025;; fraction /= 2) {
    int low = histogram->FindLow(fraction);
    int high = histogram->FindHigh(fraction);
    if (high - low >= range) return SetLevels(1.0, low, high, 0, 255);
  }
}

int TPLLevelsFilter::AutoLevelsImage(const TPLImage* image, int minimumRange) {
  TPLHistogram* histogram = TPLCreateHistogram();
  if (!histogram) return TPL_ERR_MEMORY;
  int result = histogram->Accumulate(image, TPL_HISTOGRAM_LUMA);
  if (result == TPL_OK) result = AutoLevels(histogram, minimumRange);
  histogram->Release();
  return result;
}

int TPLLevelsFilter::SetBrightness(double amount) {
  int a = LevelStep(amount);
  // Amount 0.5 gives step 63, so 0..255 maps onto 63..255; -0.5 maps it onto 0..192.
  if (a > 0) return SetLevels(1.0, 0, 255, a, 255);
  if (a < 0) return SetLevels(1.0, 0, 255, 0, 255 + a);
  return TPL_OK;
}

int TPLLevelsFilter::SetContrast(double amount) {
  int a = LevelStep(amount);
  // Step 63 stretches inputs 63..192 over 0..255; step -63 squeezes 0..255 into 63..192.
  if (a > 0) return SetLevels(1.0, a, 255 - a, 0, 255);
  if (a < 0) return SetLevels(1.0, 0, 255, -a, 255 + a);
  return TPL_OK;
}

int TPLLevelsFilter::SetLevels(double gamma, int inLow, int inHigh, int outLow, int outHigh) {
  // Divide rather than multiply by a reciprocal, and scale before dividing
  // when there is no gamma: the linear tables are then exact (0..255 onto
  // 0..255 is the identity, not one level short at some entries).
  const double inSpan = inHigh == inLow ? 1.0 : double(inHigh) - inLow;
  const bool curved = !(gamma == 0.0 || gamma == 1.0);
  const double exponent = curved ? 1.0 / gamma : 1.0;
  const double outSpan = std::fabs(double(outHigh) - outLow);
  uint8_t table[kTPLTableSize];
  for (int i = 0; i < kTPLTableSize; ++i) {
    double offset;
    if (curved) {
      double t = (i - double(inLow)) / inSpan;
      // pow of a negative base with a fractional exponent is NaN, so inputs below inLow are
      // mirrored through zero.
      t = t >= 0 ? std::pow(t, exponent) : -std::pow(-t, exponent);
      offset = t * outSpan;
    } else {
      offset = (i - double(inLow)) * outSpan / inSpan;
    }
    // outSpan is absolute, so a reversed output range subtracts: with 0..255 onto 255..0, entry 10
    // becomes 245.
    table[i] = TPLTruncateToByte(outHigh < outLow ? outLow - offset : outLow + offset);
  }
  Compose(table);
  return TPL_OK;
}

int TPLLevelsFilter::ComposeTable(const uint8_t* table) {
  if (!table) return TPL_ERR_NULL;
  Compose(table);
  return TPL_OK;
}

int TPLLevelsFilter::Apply(TPLImage* dst, const TPLImage* src) {
  if (!TPLHasPixels(dst) || !TPLHasPixels(src)) return TPL_ERR_NULL;
  if (dst->format < TPL_FORMAT_YUY2 || dst->format > TPL_FORMAT_GRAY) return TPL_ERR_FORMAT;
  if (int result = TPLCheckImagePair(*dst, *src); result != TPL_OK) return result;
  const uint8_t* t = m_table;
  const uint8_t* copy = TPLIdentityTable();
  switch (dst->format) {
    case TPL_FORMAT_YUY2:
      // YUY2 bytes run Y0, U, Y1, V, so the table alternates with the identity to leave chroma
      // unchanged.
      TPLMapPixels<4>(*dst, *src, {t, copy, t, copy});
      break;
    case TPL_FORMAT_BGRA:
      TPLMapPixels<4>(*dst, *src, {t, t, t, copy});
      break;
    case TPL_FORMAT_YUVA:
      TPLMapPixels<4>(*dst, *src, {t, copy, copy, copy});
      break;
    case TPL_FORMAT_BGR:
      TPLMapPixels<3>(*dst, *src, {t, t, t});
      break;
    case TPL_FORMAT_GRAY:
      TPLMapPixels<1>(*dst, *src, {t});
      break;
  }
  return TPL_OK;
}

void TPLLevelsFilter::Reset() {
  TPLSetIdentityTable(m_table);
  m_identity = true;
}

void TPLLevelsFilter::Compose(const uint8_t* table) { TPLComposeTable(m_table, &m_identity, table); }

extern "C" TPLLevelsFilter* TPLCreateLevelsFilter() { return new (std::nothrow) TPLLevelsFilter(); }
