// How the image lists of the wizard's pictures are cut.
#pragma once

#include "platform/win/win.h"

constexpr COLORREF kPictureMask = 0xFF00FF;
constexpr int kSmallIconSize = 16;
constexpr int kLargeButtonCell = 64;
// The skinned button's picture message: `layout` (how the pictures of a
// button follow each other) in the high word, the first picture in the low.
constexpr WPARAM ButtonPictures(int layout, int first) { return static_cast<WPARAM>(layout) << 16 | first; }
