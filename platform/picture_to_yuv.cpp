/*
 * Converts pictures by one of two routes: those of even sides go through the row-pair kernel two
 * rows at a time, the others, and all of a converter made accurate, through a libswscale context.
 * That context is kept between calls and rebuilt when the picture's shape changes.
 */
#include "platform/picture_to_yuv.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>

#include "platform/yuv_rows.h"

struct VrPictureToYuv::Tables {
  // Fits only the shape in the three fields below, which are updated after a new context has been
  // set up.
  SwsContext* context = nullptr;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  ~Tables() { sws_freeContext(context); }
};

VrPictureToYuv::VrPictureToYuv(bool accurate) : m_tables(std::make_unique<Tables>()), m_accurate(accurate) {}

VrPictureToYuv::~VrPictureToYuv() = default;

bool VrPictureToYuv::Convert(const uint8_t* top, ptrdiff_t stride, int width, int height, int bytesPerPixel,
                             uint8_t* const planes[3], const int planeStrides[3]) {
  if (!top || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return false;
  // libswscale takes strides as int, so a wider one is refused before the cast further down could
  // cut it.
  if (stride > INT_MAX || stride < -INT_MAX) return false;
  // The own kernels site chroma as the accurate conversion does on pictures
  // of even sides; odd ones go the accurate way.
  if (!m_accurate && width % 2 == 0 && height % 2 == 0)
    return ConvertOwn(top, stride, width, height, bytesPerPixel, planes, planeStrides);
  Tables& t = *m_tables;
  // A null context also covers an earlier failure to create one: the next call tries again even
  // for the same shape.
  if (!t.context || t.width != width || t.height != height || t.bytesPerPixel != bytesPerPixel) {
    sws_freeContext(t.context);
    const AVPixelFormat source = bytesPerPixel == 3 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
    const int flags = SWS_BILINEAR | SWS_ACCURATE_RND;
    t.context =
        sws_getContext(width, height, source, width, height, AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
    if (!t.context) return false;
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    constexpr int kUnit = 1 << 16;
    // BT.601 on both sides, from full-range RGB (1) to limited-range YUV (0); brightness stays at
    // 0, contrast and saturation at 1.0, which is 65536 in 16.16 fixed point.
    sws_setColorspaceDetails(t.context, bt601, 1, bt601, 0, 0, kUnit, kUnit);
    t.width = width;
    t.height = height;
    t.bytesPerPixel = bytesPerPixel;
  }
  const uint8_t* rows[1] = {top};
  const int strides[1] = {static_cast<int>(stride)};
  return sws_scale(t.context, rows, strides, 0, height, planes, planeStrides) == height;
}

bool VrPictureToYuv::ConvertOwn(const uint8_t* top, ptrdiff_t stride, int width, int height, int bytesPerPixel,
                                uint8_t* const planes[3], const int planeStrides[3]) {
  const vryuv::RowPairKernel kernel = vryuv::BestRowPairKernel();
  for (int y = 0; y < height; y += 2) {
    // The two rows to convert, with a neighbour above and below clamped to the picture: at height
    // 4, y = 0 takes rows 0, 0, 1, 2 and y = 2 takes rows 1, 2, 3, 3. Row y + 1 exists because
    // Convert sends only even heights here. Both rows share chroma row y / 2.
    const vryuv::RowPair rows{top + stride * std::max(y - 1, 0),
                              top + stride * y,
                              top + stride * (y + 1),
                              top + stride * std::min(y + 2, height - 1),
                              planes[0] + static_cast<ptrdiff_t>(planeStrides[0]) * y,
                              planes[0] + static_cast<ptrdiff_t>(planeStrides[0]) * (y + 1),
                              planes[1] + static_cast<ptrdiff_t>(planeStrides[1]) * (y / 2),
                              planes[2] + static_cast<ptrdiff_t>(planeStrides[2]) * (y / 2)};
    kernel(rows, 0, width, bytesPerPixel);
  }
  return true;
}
