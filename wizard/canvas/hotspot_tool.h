// The draggable hot-spot marker: an icon centred on a picture point, kept
// inside a limit rectangle, that reports its moves to a listener.
#pragma once

#include "wizard/canvas/canvas_tool.h"

class CToolListener;

class CHotspotTool : public CCanvasTool {
 public:
  static constexpr int kDefaultLimit = 10000;

  CHotspotTool(HICON icon, CToolListener* listener);

  void DrawOverlay(CDC* dc, const RECT* update) override;
  // Attaching and detaching are told to the listener.
  BOOL Attach(CToolServer* server) override;
  void Detach() override;
  // A press reports TOOL_CHANGE_PRESSED and moves the marker there; moves
  // with the left button held drag it; the release moves it a last time
  // and reports with flag 0.
  void OnMouseMove(UINT keyFlags, int x, int y) override;
  void OnLButtonDown(UINT keyFlags, int x, int y) override;
  void OnLButtonUp(UINT keyFlags, int x, int y) override;
  // Calls the listener's OnToolChanged.
  virtual void Notify(int code, int flag);

  // Clamps the point into the limits; when it moved (or `flag` is 0)
  // repaints both places and reports TOOL_CHANGE_MOVED with `flag`.
  void MoveTo(int x, int y, BOOL flag);
  // Places the marker without clamping or reporting.
  void SetPosition(int x, int y);
  POINT GetPosition() const { return m_position; }
  // The rectangle (picture coordinates, right and bottom included) the
  // marker is dragged within.
  void SetLimits(const RECT& limits) { m_limits = limits; }
  RECT GetLimits() const { return m_limits; }
  // The icon's area in window coordinates, centred on the position.
  RECT GetIconRect() const;

 private:
  void InvalidateIcon();

  CToolListener* m_listener;
  HICON m_icon;
  RECT m_limits{0, 0, kDefaultLimit, kDefaultLimit};
  POINT m_position{0, 0};
};
