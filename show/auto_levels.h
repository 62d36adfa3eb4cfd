// The automatic levels of a picture, measured so that they do not depend on
// the size the picture was decoded at. A photo exists in several copies at
// once: the preview's full decode, an export's decode reduced to the output
// size, the storyboard's thumbnail. The levels search looks for the darkest
// and lightest values that a share of the pixels reach, and a smaller copy
// averages thin dark or light detail away, so each copy would get levels of
// its own. Every copy is therefore measured on its measuring copy: the
// picture reduced by area averaging to a longest side of kMeasureSide (a
// picture no larger is measured as it is). The copies of one photo reduce to
// nearly the same measuring copy, and their levels agree within a level or
// two; the owner keeps the first levels measured and applies them to every
// copy whose measuring copy resembles the one they were measured on.
#pragma once

#include <cstdint>

#include "imaging/bitmap.h"

// A levels stretch: input low..high onto 0..255.
struct ClPictureLevels {
  int low = 0;
  int high = 255;
};

// What a measuring copy shows, coarsely enough that every copy of one
// photo gives nearly the same: its proportions and the mean colours of a
// grid of cells.
struct ClPictureLikeness {
  static constexpr int kCellsPerSide = 8;
  static constexpr int kBytes = kCellsPerSide * kCellsPerSide * 3;

  int width = 0;
  int height = 0;
  uint8_t cells[kBytes] = {};

  // True when both come from copies of the same picture.
  bool Resembles(const ClPictureLikeness& other) const;
};

// A picture's measuring copy and the levels measured on it.
class ClLevelsMeasure {
 public:
  // The longest side of a measuring copy: a storyboard thumbnail's, so the
  // thumbnail, made at that size from a larger copy, is measured as it is.
  static constexpr int kMeasureSide = 200;

  // Reduces the 32-bit B,G,R,A picture; ClErrOutOfMemory when no copy can
  // be made.
  explicit ClLevelsMeasure(const ClBitmap& picture);
  ClLevelsMeasure(const ClLevelsMeasure&) = delete;
  ClLevelsMeasure& operator=(const ClLevelsMeasure&) = delete;
  ~ClLevelsMeasure();

  const ClPictureLikeness& Likeness() const { return m_likeness; }
  // The automatic levels' search (stretch where the luma counters reach
  // 2.5 % of the largest, halving the share until the range is at least
  // minimumRange) on the measuring copy; false when no histogram could be
  // made (the levels are then left as they were).
  bool Measure(int minimumRange, ClPictureLevels* levels) const;

 private:
  // The reduced copy, when the picture is larger than a measuring copy.
  ClBitmap m_reduced;
  const ClBitmap* m_copy = nullptr;
  ClPictureLikeness m_likeness;
};
