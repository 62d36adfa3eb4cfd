// What a canvas tool tells the page or dialog that uses it.
#pragma once

class CCanvasTool;

// Change codes a tool passes to OnToolChanged.
enum : int {
  TOOL_CHANGE_MOVED = 1,    // the tool's point moved (flag 1 while dragging, 0 on release)
  TOOL_CHANGE_PRESSED = 2,  // the left button went down on the canvas
};

class CToolListener {
 public:
  virtual ~CToolListener() = default;
  virtual void OnToolAttached(CCanvasTool* tool) = 0;
  virtual void OnToolDetached(CCanvasTool* tool) = 0;
  virtual void OnToolChanged(CCanvasTool* tool, int code, int flag) = 0;
};
