// What the Font dialog previews and offers, apart from its window: the
// preview text made from a title, the preview's background, and the styles
// an installed face has.
#pragma once

#include <string>

#include "platform/win/win.h"

// The longest preview, in characters (code points).
constexpr int kFontPreviewLength = 18;

// An empty or missing title gives the sample. A longer title is cut to its
// first characters and then back before its last blank (when one follows
// the first character); any title ends at its first line break.
std::string FontPreviewText(const char* title, const char* sample);

// Black behind light colours (level 128 or more), white behind dark ones.
COLORREF FontPreviewBackground(COLORREF color);

// The variants a face is installed in: one lighter than semi-bold
// (regular), one upright, one not underlined. `found` is false when the
// face is not installed at all.
struct FaceStyles {
  bool found = false;
  bool regular = false;
  bool upright = false;
  bool plain = false;
};
FaceStyles ProbeFaceStyles(HDC dc, const char* face);
