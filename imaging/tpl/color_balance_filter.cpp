/*
 * Builds tables for a tint or a black-to-white range and composes them onto those already held, so
 * successive settings add up until a reset. Applying them maps each byte of a pixel through the
 * table of its position.
 */
#include "imaging/tpl/color_balance_filter.h"

#include <new>

#include "imaging/tpl/table_apply.h"

int TPLColorBalanceFilter::SetColorBalance(int blue, int green, int red, int decorrelate) {
  if (m_mode != TPL_TABLES_RGB) return TPL_ERR_FORMAT;
  double b = blue, g = green, r = red;
  if (decorrelate) {
    // Each shift is reduced by part of the other two: blue 100 alone gives about b = 53.9, g =
    // -23.0, r = -23.0.
    b = 0.539291217257319 * blue - 0.36971608832807573 * green - 0.10242587601078167 * red;
    g = 0.2605678233438486 * green - 0.23035439137134056 * blue - 0.10242587601078167 * red;
    r = 0.7951482479784365 * red - 0.23035439137134056 * blue - 0.36971608832807573 * green;
  }
  uint8_t tables[3][kTPLTableSize];
  TPLBuildTintCurve(2 * b, tables[0]);
  TPLBuildTintCurve(2 * g, tables[1]);
  TPLBuildTintCurve(2 * r, tables[2]);
  Compose(tables[0], tables[1], tables[2]);
  return TPL_OK;
}

int TPLColorBalanceFilter::SetRange(uint32_t white, uint32_t black) {
  if (m_mode != TPL_TABLES_RGB) return TPL_ERR_FORMAT;
  uint8_t tables[3][kTPLTableSize];
  for (int k = 0; k < 3; ++k) {
    int w = (white >> (8 * k)) & 0xFF, b = (black >> (8 * k)) & 0xFF;
    // Avoids a division by zero, and returns before Compose, so the held tables stay unchanged.
    if (w == b) return TPL_ERR_PARAM;
    // With w = 151 and b = 100 the slope is 5, so i = 110 gives 50.
    for (int i = 0; i < kTPLTableSize; ++i) tables[k][i] = TPLTruncateToByte(255.0 / (w - b) * (i - b));
  }
  Compose(tables[0], tables[1], tables[2]);
  return TPL_OK;
}

void TPLColorBalanceFilter::ApplyYuy2(TPLImage& dst, const TPLImage& src) {
  // The bytes run Y0, U, Y1, V, so both lumas share table 0.
  TPLMapPixels<4>(dst, src, {m_tables[0], m_tables[1], m_tables[0], m_tables[2]});
}

void TPLColorBalanceFilter::ApplyBgra(TPLImage& dst, const TPLImage& src) {
  TPLMapPixels<4>(dst, src, {m_tables[0], m_tables[1], m_tables[2], TPLIdentityTable()});
}

void TPLColorBalanceFilter::ApplyYuva(TPLImage& dst, const TPLImage& src) { ApplyBgra(dst, src); }

extern "C" TPLColorBalanceFilter* TPLCreateColorBalanceFilter(int mode) {
  return new (std::nothrow) TPLColorBalanceFilter(mode);
}
