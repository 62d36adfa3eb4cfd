// A tool server that shows a picture: scroll bars when it is larger than
// the view, fitting, and a back buffer the picture is scaled into once per
// change of offset, scale, picture or size; paints copy from it.
#pragma once

#include "ui/classlib/gdi_objects.h"
#include "wizard/canvas/tool_server.h"

class ClBitmap;

class CToolServerPreview : public CToolServer {
  DECLARE_DYNAMIC(CToolServerPreview)

 public:
  // The picture stays the caller's and must outlive its use by the view.
  explicit CToolServerPreview(const ClBitmap* picture = nullptr);
  ~CToolServerPreview() override;

  // Shows another picture (null or one without pixels: none); fitted when
  // `fit` is set or the view is in fit mode, else redrawn as it is.
  void SetPicture(const ClBitmap* picture, BOOL fit);
  const ClBitmap* GetPicture() const;
  // The colour around the picture.
  void SetBackgroundColor(COLORREF color) { m_background = color; }
  COLORREF GetBackgroundColor() const { return m_background; }
  // In fit mode the picture always fills the view and no scroll bars show.
  void SetFitMode(BOOL on);
  BOOL IsFitMode() const { return m_fitMode; }
  BOOL HasHorizontalBar() const;
  BOOL HasVerticalBar() const;

  void GetImageSize(SIZE* size) const override;
  void GetViewSize(SIZE* size) const override;
  void Fit(BOOL redraw) override;
  void UpdateView(BOOL redraw) override;
  // Clamps the offsets so the picture covers the view where it is larger
  // and centres it where it is smaller; the scroll positions follow.
  void ApplyOffsets(BOOL redraw) override;
  // Shows the scroll bars the picture at this scale needs and sets their
  // ranges, pages and positions.
  void UpdateScrollBars();
  void Draw(CDC* dc, const RECT* update) override;

  // Renders the back buffer now when it is out of date (what a paint
  // does first); for callers that time or read the view.
  void RenderNow();

 protected:
  BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnSize(UINT type, int width, int height);
  void OnScroll(int bar, int request, int thumb);
  // Scales the picture into the back buffer (sized to the view) with the
  // background around it.
  void RenderBackBuffer(HDC windowDc);
  void DrawPicture(HDC dc, const ClBitmap& picture, const RECT& inside);
  // The client size with the shown scroll bars' room added back.
  SIZE ClientWithoutBars() const;
  // The picture's size on screen at the current scale.
  SIZE ShownSize() const;

  const ClBitmap* m_picture = nullptr;
  COLORREF m_background = 0;
  BOOL m_fitMode = FALSE;
  // The view size, and the window it was measured for.
  SIZE& View() const;
  mutable SIZE m_view{0, 0};
  mutable HWND m_viewOf = nullptr;
  BOOL m_layoutGuard = FALSE;
  BOOL m_dirty = TRUE;
  SIZE m_bufferSize{0, 0};
  CBitmap m_buffer;
};
