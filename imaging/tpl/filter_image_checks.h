// Argument checks shared by the filter objects.
#pragma once

#include <cstddef>
#include <cstdint>

struct TPLImage;

// True for a non-null image with a pixel buffer.
bool TPLHasPixels(const TPLImage* image);

// 5 when the image is empty or its rows do not fit their stride, 4 for an
// unknown format, else 0.
[[nodiscard]] int TPLCheckImageShape(const TPLImage& image);

// For a destination and a source: 3 when their formats differ, 5 when their
// sizes differ or either shape is bad, else 0.
[[nodiscard]] int TPLCheckImagePair(const TPLImage& dst, const TPLImage& src);
