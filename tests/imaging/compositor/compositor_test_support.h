// Pictures for the compositor's tests: TPL images that free themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "imaging/tpl/image.h"

namespace compositor_test {

struct OwnedImage {
  TPLImage image{};
  OwnedImage(int width, int height, int format, uint8_t fill = 0) {
    EXPECT_EQ(TPLCreateImage(&image, width, height, format), TPL_OK);
    for (int y = 0; y < height; ++y) std::fill_n(Row(y), image.stride, fill);
  }
  ~OwnedImage() { (void)TPLFreeImage(&image); }  // a failed creation left nothing to free
  OwnedImage(const OwnedImage&) = delete;

  uint8_t* Row(int y) const { return image.pixels + intptr_t{y} * image.stride; }
  void FillNoise(uint32_t seed) {
    std::mt19937 random(seed);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.stride; ++x) Row(y)[x] = uint8_t(random());
    }
  }
};

// Every second row of a frame, as the renderers hand fields over: field 2
// starts at row 0, field 1 at row 1.
inline TPLImage FieldView(const TPLImage& frame, int field) {
  TPLImage view = frame;
  view.height = frame.height / 2;
  view.stride = frame.stride * 2;
  if (field == 1) view.pixels += frame.stride;
  return view;
}

}  // namespace compositor_test
