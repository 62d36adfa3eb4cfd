// A rectangle of a picture seen as a picture of its own.
#pragma once

#include <cstddef>

#include "imaging/tpl/image.h"

// The rectangle's pixels stay the picture's (no copy); it lies inside the
// picture.
inline TPLImage SubView(const TPLImage& picture, int x, int y, int width, int height) {
  TPLImage view = picture;
  view.width = width;
  view.height = height;
  view.pixels = picture.pixels + static_cast<ptrdiff_t>(y) * picture.stride +
                static_cast<ptrdiff_t>(x) * (picture.bitsPerPixel / 8);
  return view;
}
