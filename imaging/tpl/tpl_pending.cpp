/*
 * Reports a fixed processor level of 4 and computes row sizes in 64 bits, with 0 for unknown
 * formats or widths below 1.
 */
#include "imaging/tpl/tpl_pending.h"

extern "C" int TPLGetCPULevel(void) { return 4; }

int64_t TPLRowBytes(int format, int width) {
  if (width <= 0) return 0;
  int64_t w = width;
  switch (format) {
    case TPL_FORMAT_YUY2: return (w + 1) / 2 * 4;
    case TPL_FORMAT_BGRA:
    case TPL_FORMAT_YUVA: return w * 4;
    case TPL_FORMAT_BGR: return w * 3;
    case TPL_FORMAT_GRAY: return w;
    default: return 0;
  }
}
