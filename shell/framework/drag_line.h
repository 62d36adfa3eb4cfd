// The inverted halftone line shown while a bar's edge is dragged: drawn
// with a pattern brush and an XOR raster operation over a frame, and drawn
// again at the same place to erase it. The frame's painting is frozen for
// the drag (LockWindowUpdate) so that nothing paints over the line.
#pragma once

#include "platform/win/win.h"

class CTAFDragLine {
 public:
  CTAFDragLine() = default;
  CTAFDragLine(const CTAFDragLine&) = delete;
  CTAFDragLine& operator=(const CTAFDragLine&) = delete;
  ~CTAFDragLine() { End(); }

  // Starts over `frame` with the line at `rect` (frame client coordinates).
  void Begin(HWND frame, const RECT& rect);
  // Moves the line: erases the old one and draws the new one.
  void Move(const RECT& rect);
  // Erases the line and unfreezes the frame; nothing when not started.
  void End();
  BOOL IsActive() const { return m_frame != nullptr; }

 private:
  void Invert(const RECT& rect) const;

  HWND m_frame = nullptr;
  HBRUSH m_brush = nullptr;
  RECT m_rect{};
  bool m_locked = false;
};
