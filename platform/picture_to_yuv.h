// Turns a picture of B,G,R or B,G,R,A rows into the three planes of a 4:2:0
// picture (BT.601, limited range, chroma sited at the centre of each 2 x 2
// block), as the video encoders take it. The converter's own vector kernels
// (platform/yuv_rows.h) do the work; the accurate converter is libswscale's
// with its exact rounding, the reference the own kernels stay within one
// step of, and the way pictures of odd sides go. Use one converter per
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class VrPictureToYuv {
 public:
  // Accurate rounding is the slow reference the own kernels keep within one
  // step of on every sample.
  explicit VrPictureToYuv(bool accurate = false);
  ~VrPictureToYuv();
  VrPictureToYuv(const VrPictureToYuv&) = delete;
  VrPictureToYuv& operator=(const VrPictureToYuv&) = delete;

  // `top` is the first row shown (a negative stride walks a bottom-up
  // picture); 3 or 4 bytes a pixel. False for a shape it cannot convert.
  bool Convert(const uint8_t* top, ptrdiff_t stride, int width, int height, int bytesPerPixel, uint8_t* const planes[3],
               const int planeStrides[3]);

 private:
  bool ConvertOwn(const uint8_t* top, ptrdiff_t stride, int width, int height, int bytesPerPixel,
                  uint8_t* const planes[3], const int planeStrides[3]);

  struct Tables;
  std::unique_ptr<Tables> m_tables;
  bool m_accurate;
};
