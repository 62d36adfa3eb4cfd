// What one drawing of a 3D surface holds: the compositor over the target
// frame, the bitmap records of the two faces with their texture rectangles,
// and a flat-colour face picture when a face shows the colour. Everything is
// released when the drawing leaves scope, also on an exception.
#pragma once

#include "effects/effect_pictures.h"
#include "effects/mesh/mesh_surface.h"
#include "imaging/compositor/compositor.h"

class ClSurfaceDrawing {
 public:
  ClSurfaceDrawing() = default;
  ClSurfaceDrawing(const ClSurfaceDrawing&) = delete;
  ClSurfaceDrawing& operator=(const ClSurfaceDrawing&) = delete;
  ~ClSurfaceDrawing() {
    m_target.Release();
    m_front.Release();
    m_back.Release();
  }

  ClCompositor compositor;
  // The face bitmaps to map, null for a face that draws nothing.
  ClCompositorBitmap* front = nullptr;
  ClCompositorBitmap* back = nullptr;
  ClTexRect frontRect{};
  ClTexRect backRect{};
  float pixelAspect = 1.0f;

 private:
  friend class ClSurface3D;
  ClCompositorBitmap m_target;
  ClCompositorBitmap m_front;
  ClCompositorBitmap m_back;
  ClOwnedImage m_colorFace;
};
