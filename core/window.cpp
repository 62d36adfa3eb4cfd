/*
 * Routes window messages to ClWindow objects through a pointer kept in the window's user data.
 * Bind stores it when window creation or dialog start delivers the object; Attach stores it for an
 * existing window and swaps in SharedWindowProc, keeping the old procedure for the default
 * handling. WM_NCDESTROY ends the binding and may drop the creator's reference too.
 */
#include "core/window.h"

#include "core/module.h"
#include "platform/win/dialog.h"

namespace {

ClWindow* ObjectOf(HWND window) { return reinterpret_cast<ClWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

// A window that runs SharedWindowProc as its dialog procedure: before the
// object arrives with WM_INITDIALOG its messages get the dialog default.
bool IsOwnDialog(HWND window) {
  return GetWindowLongPtrA(window, DWLP_DLGPROC) == reinterpret_cast<LONG_PTR>(&SharedWindowProc);
}

// A dialog procedure answers 0 for messages it leaves alone, and the dialog manager then does the
// default; DefWindowProcA is for ordinary windows.
LRESULT Unbound(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsOwnDialog(window)) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ClWindow* object = nullptr;
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      object = create ? static_cast<ClWindow*>(create->lpCreateParams) : nullptr;
      if (!object) return DefWindowProcA(window, message, wParam, lParam);
      object->AddRef();
      object->Bind(window);
      break;
    }
    case WM_INITDIALOG:
      object = reinterpret_cast<ClWindow*>(lParam);
      if (!object) return Unbound(window, message, wParam, 0);
      object->AddRef();
      object->Bind(window);
      break;
    case WM_NCDESTROY:
      object = ObjectOf(window);
      if (!object) return Unbound(window, message, wParam, lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      // With release-with-window the creator's reference goes with it.
      if (!object->m_releaseWithWindow) object->AddRef();
      break;
    default:
      object = ObjectOf(window);
      if (!object) return Unbound(window, message, wParam, lParam);
      object->AddRef();
      break;
  }
  const LRESULT result = object->WindowProc(window, message, wParam, lParam);
  // Pairs with the AddRef above. From a count of 1, WM_NCDESTROY goes 1, 2, 1 normally but 1, 0
  // with release-with-window, which deletes the object, so it is not used after this.
  object->Release();
  return result;
}

ClWindow::ClWindow(BOOL releaseWithWindow) : m_releaseWithWindow(releaseWithWindow) {}

ClWindow::~ClWindow() { Detach(); }

void ClWindow::Release() {
  if (--m_refCount == 0) delete this;
}

void ClWindow::Bind(HWND window) {
  m_window = window;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

bool ClWindow::Create(HWND parent, LPCSTR className, LPCSTR windowName, DWORD style, const RECT* rect,
                      UINT_PTR menuOrId) {
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  // The rectangle holds edges, not a size: left 10 and right 110 give x 10 and width 100.
  if (rect) {
    x = rect->left;
    y = rect->top;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  }
  HWND window = CreateWindowExA(0, className, windowName, style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(menuOrId), ClModule::GetInstance(), this);
  if (!window) return false;
  // A class with another procedure, such as a system control, did not pass WM_NCCREATE to
  // SharedWindowProc, so nothing is bound yet.
  if (GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&SharedWindowProc)) Attach(window);
  return m_window != nullptr;
}

bool ClWindow::Attach(HWND window) {
  if (m_window || m_savedProc || !window) return false;
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  if (!proc) return false;
  m_window = window;
  m_savedProc = proc;
  // User data goes in before the procedure; the other way round, a message arriving between would
  // find no object and skip the old procedure.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedWindowProc));
  return true;
}

void ClWindow::Detach() {
  if (!m_window) return;
  if (m_savedProc) {
    SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_savedProc));
    m_savedProc = nullptr;
  }
  SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
}

LRESULT ClWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    if (m_savedProc) {
      // The old procedure must see its last message before Detach forgets it. Clearing m_window
      // then keeps the destructor from touching a dead handle.
      const LRESULT result = CallWindowProcA(m_savedProc, window, message, wParam, lParam);
      Detach();
      m_window = nullptr;
      return result;
    }
    m_window = nullptr;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (m_savedProc) return CallWindowProcA(m_savedProc, window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL ClWindow::Destroy() {
  // Destruction sends WM_NCDESTROY before returning and may delete this object, so no member is
  // read afterwards.
  if (m_window && IsWindow(m_window)) return DestroyWindow(m_window);
  return FALSE;
}
