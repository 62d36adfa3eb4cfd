// The layers a text title lays into a frame: a soft glow around the glyphs,
// a drop shadow, and the blend of a mask into the frame's rows (all of them,
// or those of one field).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/rgb.h"
#include "plugin_api/picture.h"

// An 8-bit mask that owns its pixels (rows of the default stride).
class ClTitleMask {
 public:
  ClTitleMask() = default;
  ClTitleMask(const ClTitleMask&) = delete;
  ClTitleMask& operator=(const ClTitleMask&) = delete;

  // A cleared mask of that size; false (and empty) when it cannot be had.
  bool Allocate(int width, int height);
  void Free();
  bool IsEmpty() const { return m_image.pixels == nullptr; }
  int GetWidth() const { return m_image.width; }
  int GetHeight() const { return m_image.height; }
  TPLImage& GetImage() { return m_image; }
  const TPLImage& GetImage() const { return m_image; }
  // The rectangle at (x, y) as a picture sharing the pixels.
  TPLImage View(int x, int y, int width, int height) const;

 private:
  std::vector<uint8_t> m_pixels;
  TPLImage m_image{TPL_FORMAT_GRAY, 0, 0, 0, 8, nullptr};
};

// Half of a symmetric blur kernel (centre first) of radius r whose taps sum
// to 256 over both sides; empty when it cannot be built.
std::vector<uint8_t> MakeGlowKernel(float radius);

// The glow of a visible text mask: the mask blurred into a picture grown by
// the margin on every side, minus the mask itself. Returns the margin;
// `glow` is left empty only when it cannot be allocated.
struct ClGlowMargin {
  int x;
  int y;
};
ClGlowMargin BuildGlow(ClTitleMask& glow, const TPLImage& visible, int frameWidth, int layoutHeight, double pixelAspect,
                       double charWidth, double charHeight);

// The glow colour of a text colour: a light glow around dark text, a dark
// one around light text.
ClRgb GlowColor(ClRgb text);

// An inclusive-exclusive rectangle in layout pixels.
struct ClLayoutRect {
  int left;
  int top;
  int right;
  int bottom;
};

// Frame kinds as the blend takes them.
enum { kCompositeOddField = 1, kCompositeEvenField = 2, kCompositeFull = 3 };

// Tints the frame toward the colour through the mask placed at `origin`
// (layout pixels), within the clip rectangle and the layout (the frame, or
// the full frame a field belongs to, twice its height); a field takes only
// its own layout rows. Alpha is clamped to 0..1.
void CompositeMask(TPLImage* frame, const TPLImage& mask, int originX, int originY, const ClLayoutRect& clip,
                   ClRgb color, double alpha, int kind);
