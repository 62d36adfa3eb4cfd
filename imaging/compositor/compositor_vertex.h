// A vertex of the polygons the compositor draws: five floats, the layout
// TseBmp reads.
#pragma once

struct ClCompositorVertex {
  float u;  // texture column (or shading position for quad shading)
  float v;  // texture row, in frame rows of the texture
  float w;  // 1 / (camera distance + z); before projection, z
  float x;  // target column
  float y;  // target row
};
static_assert(sizeof(ClCompositorVertex) == 5 * sizeof(float));
