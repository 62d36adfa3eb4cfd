// The corner mark of a frame drawn from a picture still loading: the mark
// mixed into the frame at (10, 10), about two thirds mark and one third
// picture.
#pragma once

#include "imaging/bitmap.h"

constexpr int kCornerMarkInset = 10;
constexpr int kCornerMarkWeight = 2662;  // of 4096

// Nothing happens without a mark or when the frame is too small to hold it.
void MixCornerMark(const ClBitmap& frame, const TPLImage* mark);
