// The red-eye page's tool in the editor's view: a left press on the
// picture is kept as a picture point and reported to the listener.
#pragma once

#include "wizard/canvas/canvas_tool.h"
#include "wizard/canvas/tool_listener.h"

class CRedEyeTool : public CCanvasTool {
 public:
  // The change code of a press.
  static constexpr int kPressed = 1;

  CRedEyeTool(CToolListener* listener, HCURSOR cursor);

  BOOL Attach(CToolServer* server) override;
  void Detach() override;
  void OnLButtonDown(UINT keyFlags, int x, int y) override;

  // The picture point of the last press.
  POINT GetPoint() const { return POINT{m_x, m_y}; }

 private:
  CToolListener* m_listener;
  int m_x = 0;
  int m_y = 0;
};
