// A window object over a window handle. Each window made or attached
// through the class library is found again from its handle in a map of the
// library's own (the window's user data stays free for its owner), and its
// messages go through WindowProc to the class's message map.
#pragma once

#include "platform/win/win.h"
#include "ui/classlib/cmd_target.h"

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // Destroys a window still attached.
  ~CWnd() override;

  // The object attached to a handle; null when none.
  static CWnd* FromHandlePermanent(HWND window);
  // The attached object, or a temporary one kept until the handle goes away.
  static CWnd* FromHandle(HWND window);
  // Frees the handle table with its temporary objects. A copy of the class
  // library inside a plug-in calls it when it is unloaded, as its table would
  // be left behind unreachable; no window of that copy may be left then.
  static void FreeHandleMap();
  // Binds this object to a handle without taking its messages.
  BOOL Attach(HWND window);
  HWND Detach();
  // Binds this object to an existing window and routes its messages here.
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id);
  virtual BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return GetSafeHwnd(); }
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }
  void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  // Sends every child (and the child's children, with `deep`) a message.
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
  // Asks the update handlers for the state of every child control with an
  // id, greying those nobody handles when `disableIfNoHandler`.
  void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);

  // Gives every child control with an id a tip, asked of this window with
  // TTN_NEEDTEXTA/W when it shows; FALSE removes them.
  BOOL EnableToolTips(BOOL enable = TRUE);
  HWND GetToolTip() const { return m_toolTip; }

  // The message path: the message map, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Offered a queued message of this window or of one of its children
  // before the message loop translates and dispatches it; TRUE consumes it.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Offers a queued message to each window object from the message's window
  // up through its parents to the top-level window; TRUE when one consumed
  // it. The class library's message loops call this first.
  static BOOL WalkPreTranslateTree(MSG* msg);
  // Called after the window is gone; the object may delete itself here.
  virtual void PostNcDestroy() {}

  HWND m_hWnd = nullptr;

  DECLARE_MESSAGE_MAP()

 protected:
  // The procedure the window had before it was routed here.
  WNDPROC m_pfnSuper = nullptr;
  HWND m_toolTip = nullptr;
  // Set for windows whose default handling is the dialog manager's: a
  // message nobody handled is then reported as not handled.
  bool m_dialogDefault = false;
  bool m_defaultCalled = false;

  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
  friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};

LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs a message through a window object's message path.
LRESULT AfxCallWndProc(CWnd* wnd, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
