#include "playback/preview_source.h"

#include "imaging/frame.h"

void CPreviewSource::LetterboxFit(ClFrame* frame) {
  if (!frame) return;
  const ClBitmap full = frame->GetImage();
  const int w = full.width, h = full.height;
  // Narrowing the view of a frame that owns its pixels would free them.
  if (w <= 0 || h <= 0 || !full.HasPixels() || frame->OwnsImage()) return;
  const double aspect = AspectOf(GetAspectIndex());
  // Any frame off the source's aspect by a pixel gets bars: a picture a few
  // per cent wider than the show would otherwise lose its top and bottom.
  const double ratio = static_cast<double>(w) / h;
  ClBitmap bar, view;
  if (ratio < aspect) {
    const int m = static_cast<int>((h - w / aspect) / 2);
    if (m <= 0) return;
    full.SubImage(&bar, ClBitmapRect{0, 0, w, m});
    (void)TPLFillImage(&bar, kOpaqueBlack, TPL_COLOR_RGBA);
    full.SubImage(&bar, ClBitmapRect{0, h - m, w, m});
    (void)TPLFillImage(&bar, kOpaqueBlack, TPL_COLOR_RGBA);
    full.SubImage(&view, ClBitmapRect{0, m, w, h - 2 * m});
  } else {
    const int m = static_cast<int>((w - h * aspect) / 2);
    if (m <= 0) return;
    full.SubImage(&bar, ClBitmapRect{0, 0, m, h});
    (void)TPLFillImage(&bar, kOpaqueBlack, TPL_COLOR_RGBA);
    full.SubImage(&bar, ClBitmapRect{w - m, 0, m, h});
    (void)TPLFillImage(&bar, kOpaqueBlack, TPL_COLOR_RGBA);
    full.SubImage(&view, ClBitmapRect{m, 0, w - 2 * m, h});
  }
  frame->SetImage(view, FRAME_FULL);
}

void CPreviewSource::FillBlack(ClSceneRenderRequest* request) {
  if (!request || !request->frame) return;
  ClBitmap& image = request->frame->GetImage();
  if (image.HasPixels()) (void)TPLFillImage(&image, kOpaqueBlack, TPL_COLOR_RGBA);
}
