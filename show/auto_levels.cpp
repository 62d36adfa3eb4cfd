#include "show/auto_levels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/exception.h"
#include "imaging/bitmap.h"
#include "imaging/tpl/levels_filter.h"
#include "imaging/tpl_result.h"

namespace {

// Two copies of one photo reduce to cells a few levels apart (rounding and
// the decoders' own scaling); another picture differs by far more
// somewhere.
constexpr int kCellTolerance = 8;
// Their measuring copies' proportions differ by the rounding of a side.
constexpr double kProportionTolerance = 0.03;
constexpr int kLastLevel = 255;

// The measuring copy's sides for a picture of width x height.
void MeasureSize(int width, int height, int* measureWidth, int* measureHeight) {
  constexpr int side = ClLevelsMeasure::kMeasureSide;
  if (width >= height) {
    *measureWidth = side;
    *measureHeight = static_cast<int>(static_cast<int64_t>(height) * side / width);
  } else {
    *measureWidth = static_cast<int>(static_cast<int64_t>(width) * side / height);
    *measureHeight = side;
  }
  *measureWidth = std::max(1, *measureWidth);
  *measureHeight = std::max(1, *measureHeight);
}

// The stretch a levels table holds: the last input still mapped to 0 and
// the first mapped to 255.
ClPictureLevels LevelsOfTable(const uint8_t* table) {
  ClPictureLevels levels;
  while (levels.low < kLastLevel && table[levels.low + 1] == 0) ++levels.low;
  while (levels.high > 0 && table[levels.high - 1] == kLastLevel) --levels.high;
  return levels;
}

// The likeness of a measuring copy; an empty one, which resembles nothing,
// when the cells cannot be made.
ClPictureLikeness LikenessOf(const ClBitmap& copy) {
  ClPictureLikeness likeness;
  constexpr int side = ClPictureLikeness::kCellsPerSide;
  ClBitmap cells;
  if (TPLCreateImage(&cells, side, side, TPL_FORMAT_BGRA) != TPL_OK || !cells.HasPixels()) return likeness;
  if (TPLConvertImage(&cells, &copy) == TPL_OK) {
    likeness.width = copy.width;
    likeness.height = copy.height;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        std::memcpy(likeness.cells + (y * side + x) * 3, cells.pixels + y * cells.stride + x * 4, 3);
      }
    }
  }
  cells.Free();
  return likeness;
}

}  // namespace

bool ClPictureLikeness::Resembles(const ClPictureLikeness& other) const {
  if (width <= 0 || height <= 0 || other.width <= 0 || other.height <= 0) return false;
  const double proportions = static_cast<double>(width) / height;
  const double otherProportions = static_cast<double>(other.width) / other.height;
  if (std::abs(proportions - otherProportions) > kProportionTolerance * proportions) return false;
  for (int i = 0; i < kBytes; ++i) {
    if (std::abs(cells[i] - other.cells[i]) > kCellTolerance) return false;
  }
  return true;
}

ClLevelsMeasure::ClLevelsMeasure(const ClBitmap& picture) : m_copy(&picture) {
  if (std::max(picture.width, picture.height) > kMeasureSide) {
    int width = 0;
    int height = 0;
    MeasureSize(picture.width, picture.height, &width, &height);
    if (TPLCreateImage(&m_reduced, width, height, TPL_FORMAT_BGRA) != TPL_OK || !m_reduced.HasPixels()) {
      throw ClErrOutOfMemory();
    }
    // The destructor does not run when the constructor throws.
    const int converted = TPLConvertImage(&m_reduced, &picture);
    if (converted != TPL_OK) m_reduced.Free();
    ThrowOnTplFailure(converted);
    m_copy = &m_reduced;
  }
  m_likeness = LikenessOf(*m_copy);
}

ClLevelsMeasure::~ClLevelsMeasure() { m_reduced.Free(); }

bool ClLevelsMeasure::Measure(int minimumRange, ClPictureLevels* levels) const {
  TPLLevelsFilter* filter = TPLCreateLevelsFilter();
  if (!filter) return false;
  const bool measured = filter->AutoLevelsImage(m_copy, minimumRange) == TPL_OK;
  if (measured) *levels = LevelsOfTable(filter->GetTable());
  filter->Release();
  return measured;
}
