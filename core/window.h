// Binds an object to a window without a class library: one shared window
// procedure finds the object through the window's user data and calls its
// virtual window procedure. A window is either created by the object
// (attached while it receives WM_NCCREATE) or subclassed afterwards.
#pragma once

#include "platform/types.h"
#include "platform/win/window.h"

// The window and dialog procedure of every ClWindow. While it handles a
// message it holds a reference to the object, so an object lives at least
// as long as a message is being handled for it.
LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class ClWindow {
 public:
  // With releaseWithWindow set, the window's destruction releases the
  // creator's reference, so an object nobody else holds is deleted with its
  // window. Objects on the stack or inside another object pass 0.
  explicit ClWindow(BOOL releaseWithWindow);
  virtual ~ClWindow();
  ClWindow(const ClWindow&) = delete;
  ClWindow& operator=(const ClWindow&) = delete;

  // Creates the window with the object as creation parameter (rect null:
  // default position and size); a window whose class procedure is not the
  // shared one is subclassed. True when a window is attached.
  virtual bool Create(HWND parent, LPCSTR className, LPCSTR windowName, DWORD style, const RECT* rect,
                      UINT_PTR menuOrId);
  virtual BOOL Destroy();
  // The default handling: the subclassed window's own procedure, else
  // DefWindowProcA.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual HWND GetHwnd() const { return m_window; }

  // Subclasses an existing window; false when the object already has a
  // window, the window is null or it has no procedure.
  bool Attach(HWND window);
  // Gives the window back its own procedure and clears its user data.
  void Detach();

  void AddRef() { ++m_refCount; }
  // Deletes the object when the last reference goes.
  void Release();

 protected:
  HWND m_window = nullptr;

 private:
  friend LRESULT CALLBACK SharedWindowProc(HWND, UINT, WPARAM, LPARAM);
  void Bind(HWND window);

  int m_refCount = 1;
  BOOL m_releaseWithWindow;
  WNDPROC m_savedProc = nullptr;
};
