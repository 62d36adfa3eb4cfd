/*
 * Recolours an image by reducing each pixel to its luma and looking that up in three tables, one
 * for each output channel. The setters build tables and hand them to the inherited Compose; the
 * Apply methods read m_tables and write one row at a time through TPLForEachRow. Source colour
 * affects the result only through luma, while alpha is carried over.
 */
#include "imaging/tpl/curve_filter.h"

#include <new>

#include "imaging/tpl/table_apply.h"

namespace {

// BT.601 luma in 16-bit fixed point.
inline unsigned Luma(unsigned b, unsigned g, unsigned r) { return (7471 * b + 38470 * g + 19595 * r + 32768) >> 16; }

}  // namespace

// The three excesses add up to zero. Pure red (0x0000FF) gives 255 for red and -127.5 for green
// and blue; any grey gives 0 for all three.
int TPLCurveFilter::SetColorBalance(uint32_t colour) {
  if (m_mode != TPL_TABLES_RGB) return TPL_ERR_FORMAT;
  const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  uint8_t tables[3][kTPLTableSize];
  TPLBuildTintCurve(r - (g + b) / 2, tables[0]);
  TPLBuildTintCurve(g - (r + b) / 2, tables[1]);
  TPLBuildTintCurve(b - (r + g) / 2, tables[2]);
  Compose(tables[0], tables[1], tables[2]);
  return TPL_OK;
}

int TPLCurveFilter::SetIdentity() {
  if (m_mode != TPL_TABLES_RGB) return TPL_ERR_FORMAT;
  const uint8_t* identity = TPLIdentityTable();
  Compose(identity, identity, identity);
  return TPL_OK;
}

void TPLCurveFilter::ApplyBgra(TPLImage& dst, const TPLImage& src) {
  const uint8_t *t0 = m_tables[0], *t1 = m_tables[1], *t2 = m_tables[2];
  const int width = src.width;
  TPLForEachRow(dst, src, [&](uint8_t* out, const uint8_t* in) {
    for (int x = 0; x < width; ++x, out += 4, in += 4) {
      // The luma weights add up to 65536, so white gives exactly 255 and the index stays inside a
      // 256-entry table. Luma and alpha are read before the first write, so a pixel may be
      // rewritten in place.
      unsigned l = Luma(in[0], in[1], in[2]);
      uint8_t alpha = in[3];
      // Table 0 belongs to red, which is byte 2 in BGRA, hence the reversed order.
      out[0] = t2[l];
      out[1] = t1[l];
      out[2] = t0[l];
      out[3] = alpha;
    }
  });
}

void TPLCurveFilter::ApplyYuy2(TPLImage& dst, const TPLImage& src) {
  const uint8_t *t0 = m_tables[0], *t1 = m_tables[1], *t2 = m_tables[2];
  // A width of 5 gives two full pairs and one half pair.
  const int pairs = src.width / 2;
  const bool halfPair = src.width % 2 != 0;
  TPLForEachRow(dst, src, [&](uint8_t* out, const uint8_t* in) {
    for (int x = 0; x < pairs; ++x, out += 4, in += 4) {
      unsigned y0 = in[0], y1 = in[2];
      out[0] = t0[y0];
      // Two pixels share this chroma byte, so it is the mean of both lookups, rounded down: 100
      // and 103 give 101.
      out[1] = static_cast<uint8_t>((t1[y0] + t1[y1]) >> 1);
      out[2] = t0[y1];
      out[3] = static_cast<uint8_t>((t2[y0] + t2[y1]) >> 1);
    }
    if (halfPair) {  // one pixel: its chroma follows its own luma alone
      unsigned y0 = in[0];
      uint8_t padding = in[2];
      out[0] = t0[y0];
      out[1] = t1[y0];
      out[2] = padding;
      out[3] = t2[y0];
    }
  });
}

void TPLCurveFilter::ApplyYuva(TPLImage& dst, const TPLImage& src) {
  const uint8_t *t0 = m_tables[0], *t1 = m_tables[1], *t2 = m_tables[2];
  const int width = src.width;
  TPLForEachRow(dst, src, [&](uint8_t* out, const uint8_t* in) {
    for (int x = 0; x < width; ++x, out += 4, in += 4) {
      // Byte 0 already is the luma; the source's U and V are dropped.
      unsigned y = in[0];
      uint8_t alpha = in[3];
      out[0] = t0[y];
      out[1] = t1[y];
      out[2] = t2[y];
      out[3] = alpha;
    }
  });
}

extern "C" TPLCurveFilter* TPLCreateCurveFilter(int mode) { return new (std::nothrow) TPLCurveFilter(mode); }
