#include "platform/picture_to_yuv.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <climits>

struct VrPictureToYuv::Tables {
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
  if (stride > INT_MAX || stride < -INT_MAX) return false;
  Tables& t = *m_tables;
  if (!t.context || t.width != width || t.height != height || t.bytesPerPixel != bytesPerPixel) {
    sws_freeContext(t.context);
    const AVPixelFormat source = bytesPerPixel == 3 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
    // The fast path of 24-bit rows takes its colours from fewer pixels:
    // they keep the accurate rounding.
    const bool accurate = m_accurate || bytesPerPixel == 3;
    const int flags = SWS_BILINEAR | (accurate ? SWS_ACCURATE_RND : 0);
    t.context =
        sws_getContext(width, height, source, width, height, AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
    if (!t.context) return false;
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    constexpr int kUnit = 1 << 16;
    sws_setColorspaceDetails(t.context, bt601, 1, bt601, 0, 0, kUnit, kUnit);
    t.width = width;
    t.height = height;
    t.bytesPerPixel = bytesPerPixel;
  }
  const uint8_t* rows[1] = {top};
  const int strides[1] = {static_cast<int>(stride)};
  return sws_scale(t.context, rows, strides, 0, height, planes, planeStrides) == height;
}
