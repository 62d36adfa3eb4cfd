// Small pieces the plate and tile objects share: reading and writing their
// track children, rounding to pixels, and the rows of an area that fall on
// one field of an interlaced frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/store/store_node.h"
#include "imaging/frame.h"
#include "imaging/picture_view.h"
#include "show/key_track.h"

namespace titleparts {

// Loads the child track when the child exists; the result of the load.
inline bool LoadChildTrack(CTAFStoreNode* node, const char* name, ClKeyTrack& track) {
  CTAFNodeRef child(node->OpenChild(name));
  return child && track.Load(child.get());
}

inline bool SaveChildTrack(CTAFStoreNode* node, const char* name, ClKeyTrack& track) {
  CTAFNodeRef child(node->OpenOrCreateChild(name));
  return child && track.Save(child.get());
}

// Writes the track only when it has keys; false when that write fails.
template <class Track>
bool SaveKeyedChildTrack(CTAFStoreNode* node, const char* name, Track& track) {
  return track.GetKeyCount() == 0 || SaveChildTrack(node, name, track);
}

// Pixel edges are held within this distance of the frame's origin: far
// beyond any frame, and the sizes made from two edges still fit an int.
inline constexpr double kMaxPixelEdge = 65536.0;

// The nearest pixel edge, halves up. Rounded toward zero instead, an area
// reaching past the left or top edge would lose a pixel of its size. Edges
// beyond kMaxPixelEdge (a hostile size, position or tile count) are held at
// it; not a number reads as 0.
inline int SnapToPixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::floor(v + 0.5), -kMaxPixelEdge, kMaxPixelEdge));
}

// The full-frame height a frame's picture belongs to: twice a field's.
inline int FullFrameHeight(const ClFrame& frame) {
  const int kind = frame.GetKind();
  const int height = frame.GetImage().height;
  return kind == FRAME_ODD_FIELD || kind == FRAME_EVEN_FIELD ? 2 * height : height;
}

// The rows of an area of a full frame (top, height) that lie on a field:
// frame row 2k + 1 (odd field) or 2k (even field) is field row k.
struct FieldRows {
  int top;       // first field row
  int height;    // number of field rows
  int firstRow;  // the area's row the field starts at (0 or 1)
};

inline int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
inline int CeilHalf(int v) { return -FloorHalf(-v); }

inline FieldRows RowsOnField(int top, int height, int kind) {
  const bool oddTop = (top & 1) != 0;
  if (kind == FRAME_ODD_FIELD) {
    const int first = FloorHalf(top);
    return FieldRows{first, FloorHalf(top + height) - first, oddTop ? 0 : 1};
  }
  const int first = CeilHalf(top);
  return FieldRows{first, CeilHalf(top + height) - first, oddTop ? 1 : 0};
}

// Lines up an area's own picture (mask or cache) with where it lands on a
// frame at (x, y) of full-frame rows: on a field only the rows of that
// field, then both clipped to the frame's picture. False when nothing of
// it is visible.
inline bool PlaceOnFrame(const TPLImage& frame, int kind, int x, int y, const TPLImage& area, TPLImage& target,
                         TPLImage& source) {
  source = area;
  int top = y;
  if (kind == FRAME_ODD_FIELD || kind == FRAME_EVEN_FIELD) {
    const FieldRows rows = RowsOnField(y, area.height, kind);
    top = rows.top;
    if (rows.height < 1) return false;
    source.pixels += static_cast<ptrdiff_t>(rows.firstRow) * area.stride;
    source.stride = 2 * area.stride;
    source.height = rows.height;
  }
  int skipX = 0, skipY = 0;
  if (x < 0) skipX = -x;
  if (top < 0) skipY = -top;
  const int left = x + skipX;
  const int upper = top + skipY;
  const int width = std::min(source.width - skipX, frame.width - left);
  const int height = std::min(source.height - skipY, frame.height - upper);
  if (width < 1 || height < 1) return false;
  source = SubView(source, skipX, skipY, width, height);
  target = SubView(frame, left, upper, width, height);
  return true;
}

}  // namespace titleparts
