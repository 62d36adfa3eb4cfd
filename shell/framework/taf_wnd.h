// The framework's custom-drawn window: painting through one Draw
// operation, commands and notifications it does not handle passed to its
// owner (as a control bar does), tool tips from the string table, and
// fly-by help in the frame's status line while the mouse rests over a hot
// spot.
#pragma once

#include "ui/classlib/dc.h"
#include "ui/classlib/wnd.h"

// The fly-by timers: the wait before showing, and the check while shown.
constexpr UINT_PTR kFlybyWaitTimer = 0xE000;
constexpr UINT_PTR kFlybyCheckTimer = 0xE001;
constexpr UINT kFlybyWaitMs = 300;
constexpr UINT kFlybyCheckMs = 200;
// Messages to the frame that shows the status text.
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT WM_POPMESSAGESTRING = 0x0375;
constexpr UINT kIdleMessageId = 0xE001;

class CTAFWnd : public CWnd {
  DECLARE_DYNAMIC(CTAFWnd)

 public:
  ~CTAFWnd() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The hot spot under a point: a child control with an id, else the
  // fly-by hot spot; filled into `tool` (when it is at least the first
  // version's size) as a tool of this window with callback text. A hit of 0
  // counts as none (-1).
  virtual INT_PTR OnToolHitTest(POINT point, TOOLINFOA* tool) const;
  // Tracks the mouse for the fly-by help, then offers the message to the
  // top-level frame and the frames that own it (not while the frame is in
  // context-help mode); TRUE when one of them consumed it.
  BOOL PreTranslateMessage(MSG* msg) override;

  // The fly-by id (a string id) of the hot spot under a point, with its
  // rectangle; -1 when none.
  virtual int HitTestFlyby(POINT point, RECT* rect) const;
  // Shows (id >= 0) or removes (-1) the fly-by text in the frame.
  virtual BOOL ShowFlybyText(int id);
  virtual void Draw(CDC* dc, const RECT* rect);

  void SetFlybyTimer(UINT_PTR timer, UINT milliseconds);
  BOOL IsFlybyTextShown() const { return m_statusShown; }

 protected:
  // The frame whose status line shows the fly-by text: the top-level
  // window when it is a frame. The application's windows live in dialogs
  // and have none: then only the timers run.
  virtual CWnd* GetFlybyFrame() const;
  // Shows, moves or removes the fly-by text as a mouse message asks.
  void TrackFlyby(const MSG& msg);
  void OnFlybyTimer(UINT_PTR timer);
  void OnMenuSelect(UINT item, UINT flags);
  // The owner of routed messages: the owner window, else the parent.
  HWND RouteTarget() const;

  BOOL m_statusShown = FALSE;
  // The hot spot the status line was last about, -1 when none.
  int m_lastStatus = -1;
};
