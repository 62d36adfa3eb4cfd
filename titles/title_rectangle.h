// A filled, optionally rounded rectangle in one colour and opacity: the
// plate titles put behind their text. Every value is a keyframe track at
// the title's relative time; sizes are fractions of the frame.
#pragma once

#include "core/sync.h"
#include "imaging/bitmap.h"
#include "imaging/rgb.h"
#include "show/color_track.h"
#include "show/key_track.h"
#include "titles/title_object.h"

class ClTitleRectangle : public ClTitleObject {
 public:
  explicit ClTitleRectangle(ClTitleCaption* caption);
  ~ClTitleRectangle() override;

  // Frees the cached mask; not passed on.
  void Reset() override;
  void ResetOwn() override { Reset(); }
  BOOL Load(CTAFStoreNode* node, int arg) override;
  BOOL Save(CTAFStoreNode* node, int arg) override;
  void Render(const TitleRenderContext& context) override;

  // Draws the rectangle (x, y, w, h in full-frame pixels) into the frame
  // with the colour, the corner radius as a fraction of the shorter side
  // and the opacity (lock held).
  void DrawMask(ClFrame* frame, int x, int y, int w, int h, DWORD color, double radius, double alpha);

  // The corner radius in pixels for a size and radius fraction: at most
  // half the shorter side, rounded up.
  static int CornerPixels(int w, int h, double radius);

 private:
  void FillMask(int radius, int opacity);

  ClKeyTrack2 m_position;
  ClKeyTrack2 m_offset;
  ClKeyTrack2 m_size;
  ClColorTrack m_color;
  ClKeyTrack1 m_alpha;
  ClKeyTrack1 m_cornerRadius;
  ClCriticalSection m_lock;
  ClBitmap m_mask;  // grey, the last drawn size
  int m_maskRadius = 0;
  int m_maskOpacity = -1;
};
