// A tool of a picture canvas: a counted object that a CToolServer holds
// while it is attached and hands mouse, key and timer input to, the mouse
// positions already in picture coordinates. The input handlers do nothing
// here; a tool overrides those it needs.
#pragma once

#include "core/ref_object.h"
#include "platform/win/win.h"

class CDC;
class CToolServer;

class CCanvasTool : public ClRefObject {
 public:
  // With a server, the server's SetTool(this) is called: it keeps a
  // reference of its own, and the creator still releases the first one.
  explicit CCanvasTool(CToolServer* server = nullptr);
  ~CCanvasTool() override;

  // Paints over the rendered picture after each paint (window coordinates).
  virtual void DrawOverlay(CDC* dc, const RECT* update);
  // Fails (FALSE) for a null server or while attached; passes the tool's
  // cursor on to the server.
  virtual BOOL Attach(CToolServer* server);
  virtual void Detach();

  virtual void OnMouseMove(UINT keyFlags, int x, int y);
  virtual void OnLButtonDown(UINT keyFlags, int x, int y);
  virtual void OnLButtonDblClk(UINT keyFlags, int x, int y);
  virtual void OnLButtonUp(UINT keyFlags, int x, int y);
  virtual void OnRButtonDown(UINT keyFlags, int x, int y);
  virtual void OnRButtonDblClk(UINT keyFlags, int x, int y);
  virtual void OnRButtonUp(UINT keyFlags, int x, int y);
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnTimer();

  // Stores the cursor and, when attached, hands it to the server.
  void SetCursor(HCURSOR cursor);
  HCURSOR GetCursor() const { return m_cursor; }
  CToolServer* GetServer() const { return m_server; }

 protected:
  CToolServer* m_server = nullptr;
  HCURSOR m_cursor = nullptr;
};
