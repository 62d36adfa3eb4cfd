// The two passes of the separable blur over 8-bit channels, in a plain
// version (the definition of the result) and SSE2 and AVX2 versions that
// give the same bytes. Taps are a half-kernel summing to 256 (see blur_kernel.h), or
// one tap, which copies. A neighbour outside the image is replaced by the
// pixel being filtered. With keepAlpha (4-byte pixels) byte 3 of every pixel
// is copied from the pass's input instead of filtered.
#pragma once

#include <cstddef>
#include <cstdint>

struct TPLBlurPassArgs {
  const uint8_t* taps;
  int tapCount;
  int width;          // pixels per row
  int height;         // rows of the input image
  int bytesPerPixel;  // 1 or 4
  bool keepAlpha;
};

// Horizontal pass: rows of src into rows of dst (height rows).
using TPLBlurRowsFn = void (*)(const TPLBlurPassArgs& args, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                               ptrdiff_t srcStride);
// Vertical pass: output rows [firstRow, firstRow + rowCount) of the column
// filter of src (all `height` rows); dst points at the first output row.
using TPLBlurColumnsFn = void (*)(const TPLBlurPassArgs& args, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                                  ptrdiff_t srcStride, int firstRow, int rowCount);

struct TPLBlurPasses {
  TPLBlurRowsFn rows;
  TPLBlurColumnsFn columns;
};

extern const TPLBlurPasses kTPLPlainBlurPasses;
extern const TPLBlurPasses kTPLSse2BlurPasses;
// Run only where TPLHasAvx2() says so.
extern const TPLBlurPasses kTPLAvx2BlurPasses;

// The fastest pass set the processor runs, within the library's chosen level:
// plain code when that level is plain, AVX2 from the SSE2 level on where the
// processor has it, SSE2 otherwise.
const TPLBlurPasses& TPLChooseBlurPasses();

// Pixels [xBegin, xEnd) of one row by the plain rule; the SSE2 pass uses it
// near the row ends, where neighbours are replaced.
void TPLBlurRowSpanPlain(const TPLBlurPassArgs& args, uint8_t* dstRow, const uint8_t* srcRow, int xBegin, int xEnd);
