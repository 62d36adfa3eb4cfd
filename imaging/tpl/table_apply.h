// Row loops of the table filters: every byte of a pixel (or YUY2 pair)
// through its own 256-entry table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "imaging/tpl/image.h"
#include "imaging/tpl/lookup_table.h"

// Calls rowFn(dstRow, srcRow) for every row of two images of one size.
template <typename RowFn>
void TPLForEachRow(TPLImage& dst, const TPLImage& src, RowFn rowFn) {
  for (int y = 0; y < src.height; ++y)
    rowFn(dst.pixels + ptrdiff_t(y) * dst.stride, src.pixels + ptrdiff_t(y) * src.stride);
}

template <int N>
void TPLMapGroups(uint8_t* out, const uint8_t* in, int groups, const std::array<const uint8_t*, N>& tables) {
  for (int x = 0; x < groups; ++x, out += N, in += N)
    for (int c = 0; c < N; ++c) out[c] = tables[c][in[c]];
}

// Maps byte c of every pixel of src through tables[c] into dst. For YUY2
// (N = 4) the groups are pixel pairs; the second luma of the half pair that
// ends an odd-width row is not a pixel and is copied.
template <int N>
void TPLMapPixels(TPLImage& dst, const TPLImage& src, const std::array<const uint8_t*, N>& tables) {
  const bool pairs = src.format == TPL_FORMAT_YUY2;
  const int groups = pairs ? src.width / 2 : src.width;
  const bool halfPair = pairs && src.width % 2 != 0;
  std::array<const uint8_t*, N> lastTables = tables;
  if constexpr (N == 4) lastTables[2] = TPLIdentityTable();
  TPLForEachRow(dst, src, [&](uint8_t* out, const uint8_t* in) {
    TPLMapGroups<N>(out, in, groups, tables);
    if (halfPair) TPLMapGroups<N>(out + ptrdiff_t(groups) * N, in + ptrdiff_t(groups) * N, 1, lastTables);
  });
}
