/*
 * Paints a rectangle with optional round corners by tinting the frame through a cached grey mask.
 * Render evaluates the tracks at the title's time and snaps the edges to pixels, then DrawMask
 * makes or reuses the mask and applies the colour. Opacity and corner radius are baked into the
 * mask, so a change of either refills it, while a change of size allocates a new one. The lock
 * guards the mask and the two values that describe it.
 */
#include "titles/title_rectangle.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "imaging/frame.h"
#include "imaging/pixel_ops.h"
#include "titles/object_tracks.h"

using namespace titleparts;

namespace {
constexpr int kMaxOpacity = 255;
}  // namespace

// Without an "Alpha" child the rectangle is opaque.
ClTitleRectangle::ClTitleRectangle(ClTitleCaption* caption) : ClTitleObject(caption) { m_alpha.SetStaticValue(1.0); }

ClTitleRectangle::~ClTitleRectangle() { m_mask.Free(); }

void ClTitleRectangle::Reset() {
  ClAutoLock lock(m_lock);
  m_mask.Free();
  m_mask = ClBitmap();
  // No real opacity is -1, so the next draw has to fill the mask again.
  m_maskOpacity = -1;
  m_maskRadius = 0;
}

BOOL ClTitleRectangle::Load(CTAFStoreNode* node, int) {
  if (!node) return FALSE;
  if (!LoadChildTrack(node, "Position", m_position) || !LoadChildTrack(node, "Size", m_size)) return FALSE;
  LoadChildTrack(node, "Offset", m_offset);
  LoadChildTrack(node, "Color", m_color);
  LoadChildTrack(node, "Alpha", m_alpha);
  LoadChildTrack(node, "CornerRadius", m_cornerRadius);
  Reset();
  return TRUE;
}

BOOL ClTitleRectangle::Save(CTAFStoreNode* node, int) {
  if (!node) return FALSE;
  WriteTitleObjectType(node, TITLE_OBJECT_RECTANGLE);
  // Position and size are written even without keys, because Load refuses a node that lacks
  // either.
  return SaveChildTrack(node, "Position", m_position) && SaveChildTrack(node, "Size", m_size) &&
         SaveKeyedChildTrack(node, "Offset", m_offset) && SaveKeyedChildTrack(node, "Color", m_color) &&
         SaveKeyedChildTrack(node, "Alpha", m_alpha) && SaveKeyedChildTrack(node, "CornerRadius", m_cornerRadius);
}

void ClTitleRectangle::Render(const TitleRenderContext& context) {
  ClFrame* frame = context.frame;
  const int kind = frame ? frame->GetKind() : 0;
  if (frame && kind >= FRAME_ODD_FIELD && kind <= FRAME_FULL) {
    ClAutoLock lock(m_lock);
    const double t = context.time;
    const double width = frame->GetImage().width;
    const double height = FullFrameHeight(*frame);
    const ClVector2 size = m_size.GetValue(t);
    const ClVector2 anchor = m_position.GetValue(t);
    const ClVector2 offset = m_offset.GetValue(t);
    const double sizeX = width * size.x;
    const double sizeY = height * size.y;
    const double left = width * anchor.x - sizeX * offset.x;
    const double top = height * anchor.y - sizeY * offset.y;
    const int x0 = SnapToPixel(left);
    const int y0 = SnapToPixel(top);
    DrawMask(frame, x0, y0, SnapToPixel(left + sizeX) - x0, SnapToPixel(top + sizeY) - y0, m_color.GetColor(t),
             m_cornerRadius.GetValue(t), m_alpha.GetValue(t));
  }
  ClTitleObject::Render(context);
}

int ClTitleRectangle::CornerPixels(int w, int h, double radius) {
  const int shorter = std::min(w, h);
  // Half the scaled side, rounded: 100 x 40 with a radius of 0.5 gives (20 + 1) * 0.5 = 10.5,
  // hence 10 pixels. A radius of 1.0 gives 20.5, which the limit below brings to 20. Comparing
  // before the cast also keeps a huge radius from overflowing the int.
  const double g = (shorter * std::max(radius, 0.0) + 1.0) * 0.5;
  // A radius above half the shorter side would cut outside the mask.
  const int most = (shorter + 1) / 2;
  return g >= most ? most : static_cast<int>(g);
}

void ClTitleRectangle::FillMask(int radius, int opacity) {
  (void)m_mask.Fill(static_cast<uint32_t>(opacity), TPL_COLOR_GRAY);
  m_maskRadius = radius;
  m_maskOpacity = opacity;
  const int w = m_mask.width;
  const int h = m_mask.height;
  const double g = radius;
  // u and v are distances from the centre of the corner circle, so the outermost row has u =
  // radius - 1. Each row clears inwards from the edge and stops after the first pixel that lies
  // within the radius, mirrored into the four corners. With a radius of 10 the top row clears
  // columns 0 to 5, since v = 4 gives 9.85. A radius of 0 clears nothing.
  for (int u = radius - 1; u >= 0; --u) {
    const int row = radius - 1 - u;
    uint8_t* upper = m_mask.pixels + static_cast<ptrdiff_t>(row) * m_mask.stride;
    uint8_t* lower = m_mask.pixels + static_cast<ptrdiff_t>(h - 1 - row) * m_mask.stride;
    for (int v = radius - 1; v >= 0; --v) {
      const int column = radius - 1 - v;
      upper[column] = upper[w - 1 - column] = 0;
      lower[column] = lower[w - 1 - column] = 0;
      if (std::sqrt(double(v) * v + double(u) * u) < g) break;
    }
  }
}

void ClTitleRectangle::DrawMask(ClFrame* frame, int x, int y, int w, int h, DWORD color, double radius, double alpha) {
  if (!(alpha > 0.0) || w < 1 || h < 1) return;
  // Rounded to the nearest level, so 0.5 becomes 128.
  const int opacity = static_cast<int>(std::min(alpha, 1.0) * kMaxOpacity + 0.5);
  const int corner = CornerPixels(w, h, radius);
  if (m_mask.HasPixels() && (m_mask.width != w || m_mask.height != h)) {
    m_mask.Free();
    m_mask = ClBitmap();
  }
  if (!m_mask.HasPixels()) {
    m_mask = ClBitmap(w, h, TPL_FORMAT_GRAY);
    if (!m_mask.HasPixels()) throw ClErrOutOfMemory();
    // A new bitmap may have the same radius and opacity as the old one, so the match is broken to
    // force a fill.
    m_maskOpacity = -1;
  }
  if (corner != m_maskRadius || opacity != m_maskOpacity) FillMask(corner, opacity);

  TPLImage target, source;
  if (!PlaceOnFrame(frame->GetImage(), frame->GetKind(), x, y, m_mask, target, source)) return;
  const ClRgb rgb(uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), kMaxOpacity);
  (void)TintThroughMaskOpaque(&target, &source, rgb);
}
