// Reference pixel format conversions (slots 0 to 20).
#include <cstring>

#include "imaging/tpl/color_math.h"
#include "imaging/tpl/kernels_plain.h"

namespace tpl {

// Copies only bytesPerRow bytes of each row, so row padding in dst keeps its content. When neither
// side has padding, the image is one block and a single memcpy does it; the size is multiplied as
// size_t because the product may not fit an int.
int CopyRowsPlain(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int bytesPerRow, int rows) {
  if (bytesPerRow <= 0 || rows <= 0) return 0;
  if (dstStride == bytesPerRow && srcStride == bytesPerRow) {
    std::memcpy(dst, src, static_cast<size_t>(bytesPerRow) * static_cast<size_t>(rows));
    return 0;
  }
  for (int y = 0; y < rows; ++y) std::memcpy(RowAt(dst, dstStride, y), RowAt(src, srcStride, y), bytesPerRow);
  return 0;
}

namespace {

// Into YUY2 from B, G, R pixels of Bytes bytes. A pair's chroma is the floored
// mean of both pixels' unclamped chroma; the last pixel of an odd row makes a
// pair alone, with 0 as its second luma.
template <int Bytes>
void RowRgbToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width) {
  // x0 must be even: a pair starts at byte x * 2 of dst, and an odd start would write across two
  // pairs. The SSE2 code keeps to this by handing over at a multiple of 8 or 16.
  for (int x = x0; x < width; x += 2) {
    const uint8_t* p = src + x * Bytes;
    uint8_t* d = dst + x * 2;
    const int ua = ChromaU(p[2], p[1], p[0]), va = ChromaV(p[2], p[1], p[0]);
    // The luma weights add up to 16384, which is 1.0 in 14-bit fixed point, so the result stays
    // within 0 to 255 and needs no clamp.
    d[0] = static_cast<uint8_t>(Luma(p[2], p[1], p[0]));
    if (x + 1 < width) {
      const uint8_t* q = p + Bytes;
      // The shift floors negative sums too: chroma -3 and 0 give -2 and the byte 126, where a
      // division by 2 would give 127. The offset is added after averaging.
      d[1] = ClampByte(((ua + ChromaU(q[2], q[1], q[0])) >> 1) + 128);
      d[2] = static_cast<uint8_t>(Luma(q[2], q[1], q[0]));
      d[3] = ClampByte(((va + ChromaV(q[2], q[1], q[0])) >> 1) + 128);
    } else {
      d[1] = ClampByte(ua + 128);
      d[2] = 0;
      d[3] = ClampByte(va + 128);
    }
  }
}

// Out of YUY2: both pixels of a pair use the pair's chroma.
template <int Bytes>
void RowYuy2ToRgb(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) {
    // For x = 5 the pair starts at byte 8 and the luma is byte 10. As the pair is found anew for
    // each pixel, x0 may be odd here.
    const uint8_t* pair = src + (x >> 1) * 4;
    const Rgb c = YuvToRgb(pair[(x & 1) * 2], pair[1], pair[3]);
    uint8_t* d = dst + x * Bytes;
    d[0] = c.b;
    d[1] = c.g;
    d[2] = c.r;
    if constexpr (Bytes == 4) d[3] = 255;
  }
}

// Pixels are stored B, G, R, hence the reversed indices in the call. Four-byte pixels keep their
// alpha; three-byte pixels have none and get 255.
template <int Bytes>
void RowRgbToYuva(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) {
    const uint8_t* p = src + x * Bytes;
    const Yuv c = RgbToYuv(p[2], p[1], p[0]);
    uint8_t* d = dst + x * 4;
    d[0] = c.y;
    d[1] = c.u;
    d[2] = c.v;
    d[3] = Bytes == 4 ? p[3] : 255;
  }
}

// Converts each pixel on its own, since YUVA has full chroma per pixel. Alpha is carried over to
// 4-byte pixels and dropped for 3-byte ones.
template <int Bytes>
void RowYuvaToRgb(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) {
    const uint8_t* p = src + x * 4;
    const Rgb c = YuvToRgb(p[0], p[1], p[2]);
    uint8_t* d = dst + x * Bytes;
    d[0] = c.b;
    d[1] = c.g;
    d[2] = c.r;
    if constexpr (Bytes == 4) d[3] = p[3];
  }
}

// Alpha has no influence on the grey value.
template <int Bytes>
void RowRgbToGray(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) {
    const uint8_t* p = src + x * Bytes;
    dst[x] = static_cast<uint8_t>(Luma(p[2], p[1], p[0]));
  }
}

// Equal B, G and R give back the same grey through Luma, because its weights add up to 16384, so
// grey to RGB and back is lossless.
template <int Bytes>
void RowGrayToRgb(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) {
    uint8_t* d = dst + x * Bytes;
    d[0] = d[1] = d[2] = src[x];
    if constexpr (Bytes == 4) d[3] = 255;
  }
}

// B, G, R copied between 3- and 4-byte pixels; a new alpha is 255.
template <int SrcBytes, int DstBytes>
void RowRepack(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) {
    const uint8_t* p = src + x * SrcBytes;
    uint8_t* d = dst + x * DstBytes;
    d[0] = p[0];
    d[1] = p[1];
    d[2] = p[2];
    // Going from four bytes to three, the source alpha is simply not read.
    if constexpr (DstBytes == 4) d[3] = 255;
  }
}

}  // namespace

// Only rearranges bytes: both pixels of a pair receive its U and V, with no colour arithmetic and
// so no rounding.
void RowYuy2ToYuva(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) {
    const uint8_t* pair = src + (x >> 1) * 4;
    uint8_t* d = dst + x * 4;
    d[0] = pair[(x & 1) * 2];
    d[1] = pair[1];
    d[2] = pair[3];
    d[3] = 255;
  }
}

// The last pixel of an odd row makes a pair alone, its luma repeated.
void RowYuvaToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; x += 2) {
    const uint8_t* p = src + x * 4;
    uint8_t* d = dst + x * 2;
    d[0] = p[0];
    if (x + 1 < width) {
      // These chroma bytes already carry the offset of 128, so their mean needs no clamp; 101 and
      // 104 give 102.
      d[1] = static_cast<uint8_t>((p[1] + p[5]) >> 1);
      d[2] = p[4];
      d[3] = static_cast<uint8_t>((p[2] + p[6]) >> 1);
    } else {
      d[1] = p[1];
      d[2] = p[0];
      d[3] = p[2];
    }
  }
}

// Chroma 128 is the neutral value: YuvToRgb turns it into zero terms, so the pixel comes out grey
// with the same level.
void RowGrayToYuva(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) {
    uint8_t* d = dst + x * 4;
    d[0] = src[x];
    d[1] = d[2] = 128;
    d[3] = 255;
  }
}

void RowGrayToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; x += 2) {
    uint8_t* d = dst + x * 2;
    d[0] = src[x];
    d[1] = d[3] = 128;
    // The last pixel of an odd row repeats its own luma, which also avoids reading past the end of
    // the source row.
    d[2] = x + 1 < width ? src[x + 1] : src[x];
  }
}

// Byte 0 of a YUVA pixel is already the luma, so it is copied as it stands.
void RowYuvaToGray(uint8_t* dst, const uint8_t* src, int x0, int width) {
  for (int x = x0; x < width; ++x) dst[x] = src[x * 4];
}

void RowYuy2ToGray(uint8_t* dst, const uint8_t* src, int x0, int width) {
  // The lumas sit at the even bytes: x = 3 reads byte 4 + 2 = 6.
  for (int x = x0; x < width; ++x) dst[x] = src[(x >> 1) * 4 + (x & 1) * 2];
}

// The named row routines of slots 1 to 20.
void RowBgraToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width) { RowRgbToYuy2<4>(dst, src, x0, width); }
// These wrappers fix the pixel size and share one signature, so the SSE2 conversions can take them
// as the template argument that finishes each row.
void RowYuy2ToBgra(uint8_t* dst, const uint8_t* src, int x0, int width) { RowYuy2ToRgb<4>(dst, src, x0, width); }
void RowBgrToYuy2(uint8_t* dst, const uint8_t* src, int x0, int width) { RowRgbToYuy2<3>(dst, src, x0, width); }
void RowYuy2ToBgr(uint8_t* dst, const uint8_t* src, int x0, int width) { RowYuy2ToRgb<3>(dst, src, x0, width); }
void RowBgraToYuva(uint8_t* dst, const uint8_t* src, int x0, int width) { RowRgbToYuva<4>(dst, src, x0, width); }
void RowYuvaToBgra(uint8_t* dst, const uint8_t* src, int x0, int width) { RowYuvaToRgb<4>(dst, src, x0, width); }
void RowBgrToYuva(uint8_t* dst, const uint8_t* src, int x0, int width) { RowRgbToYuva<3>(dst, src, x0, width); }
void RowYuvaToBgr(uint8_t* dst, const uint8_t* src, int x0, int width) { RowYuvaToRgb<3>(dst, src, x0, width); }
void RowGrayToBgra(uint8_t* dst, const uint8_t* src, int x0, int width) { RowGrayToRgb<4>(dst, src, x0, width); }
void RowGrayToBgr(uint8_t* dst, const uint8_t* src, int x0, int width) { RowGrayToRgb<3>(dst, src, x0, width); }
void RowBgraToGray(uint8_t* dst, const uint8_t* src, int x0, int width) { RowRgbToGray<4>(dst, src, x0, width); }
void RowBgrToGray(uint8_t* dst, const uint8_t* src, int x0, int width) { RowRgbToGray<3>(dst, src, x0, width); }

void RowBgrToBgra(uint8_t* dst, const uint8_t* src, int x0, int width) { RowRepack<3, 4>(dst, src, x0, width); }
// The SSE2 version of this conversion leaves at least the last pixel of a row to this routine, as
// its stores run 2 bytes past each group.
void RowBgraToBgr(uint8_t* dst, const uint8_t* src, int x0, int width) { RowRepack<4, 3>(dst, src, x0, width); }

}  // namespace tpl
