// A scroll bar for a zoomable range: a total range, a visible window in it
// (position and length, never shorter than a minimum length) and an
// optional cursor position. The window's ends are dragged to change its
// length, its body to move it; a click beside it moves it there, the wheel
// moves it by a share of its length, a double click toggles between the
// whole range and the window before, and the right button offers the zoom
// commands. Every change redraws the bar and tells the parent with
// WM_COMMAND (VBN_CHANGED, the bar's id, the bar's window).
#pragma once

#include <cstdint>

#include "shell/framework/taf_wnd.h"

constexpr WORD VBN_CHANGED = 1;

class CTAFViewBar : public CTAFWnd {
 public:
  ~CTAFViewBar() override;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Values set by the owner are kept without a notification.
  void SetRange(int minimum, int maximum);
  void SetVisible(int position, int length);
  void SetMinLength(int length);
  void SetCursorPos(int position);
  void ClearCursorPos();
  int GetRangeMin() const { return m_rangeMin; }
  int GetRangeMax() const { return m_rangeMax; }
  int GetPosition() const { return m_position; }
  int GetLength() const { return m_length; }
  BOOL HasCursorPos() const { return m_hasCursor; }
  // The mouse cursor over the window's start (3002) or finish end (3001).
  HCURSOR GetEndCursor(bool start) const { return start ? m_startCursor : m_finishCursor; }

  // The commands of the pop-up menu (34001-34004); each notifies when it
  // changed the window. A range of zero width ignores them.
  void CenterAroundCursor();
  void AutoFit();
  void ZoomIn();
  void ZoomOut();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  enum class Hit { kNone, kBefore, kAfter, kStartEnd, kFinishEnd, kBody };
  virtual bool IsVertical() const { return false; }
  // The coordinate of a point along the bar, and the bar's length in pixels.
  int Along(POINT point) const { return IsVertical() ? point.y : point.x; }
  int PixelLength() const;
  int PixelOf(int64_t value) const;
  int64_t ValueOf(int pixel) const;
  Hit HitTest(POINT point) const;
  bool IsEmptyRange() const { return m_rangeMax <= m_rangeMin; }

  // Applies a window (kept in range, at least the minimum length) and
  // notifies the parent when it differs.
  void Change(int64_t position, int64_t length);
  void Normalize(int64_t* position, int64_t* length) const;
  void Notify();
  void Draw(CDC* dc, const RECT* rect) override;
  void OnButtonDown(POINT point);
  void OnMouseMove(POINT point);
  void OnDoubleClick(POINT point);
  void OnWheel(int delta);
  void OnContextMenu(POINT point);
  BOOL OnSetCursor();

  HCURSOR m_startCursor = nullptr;
  HCURSOR m_finishCursor = nullptr;
  int m_rangeMin = 0;
  int m_rangeMax = 0;
  int m_position = 0;
  int m_length = 0;
  int m_minLength = 1;
  int m_cursor = 0;
  bool m_hasCursor = false;
  // The window before a double click made it the whole range.
  int m_previousPosition = 0;
  int m_previousLength = 0;
  bool m_hasPrevious = false;
  // The drag under way: what is dragged, where it started, and the window then.
  Hit m_drag = Hit::kNone;
  int m_dragAnchor = 0;
  int m_dragPosition = 0;
  int m_dragLength = 0;
};

// The same bar standing upright: the range runs from the top down.
class CTAFViewBarVert : public CTAFViewBar {
 protected:
  bool IsVertical() const override { return true; }
};
