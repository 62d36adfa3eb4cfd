/*
 * Ties window handles to CWnd objects and brings each window's messages to its object.
 * SubclassWindow records the pair in the handle map and installs AfxWndProc; a message then passes
 * through AfxCallWndProc and the virtual WindowProc to OnWndMsg, and what is not handled there
 * goes to DefWindowProc. Commands and notifications are routed by id through OnCmdMsg. After
 * WM_NCDESTROY the pair is dissolved. The map's lock covers the map itself, not the objects it
 * points to.
 */
#include "ui/classlib/wnd.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "ui/classlib/cmd_ui.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

// Handles to objects: the permanent ones (attached) and the temporary ones
// FromHandle made for windows of no object, freed when their window goes.
struct HandleMap {
  std::mutex lock;
  // Not owned: the object takes its entry out itself in Detach.
  std::unordered_map<HWND, CWnd*> permanent;
  std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};

// Made at first use and kept for the program's life (windows may outlive
// static destruction); a plug-in's copy frees it when unloaded.
std::atomic<HandleMap*> g_map{nullptr};

HandleMap& Map() {
  HandleMap* map = g_map.load(std::memory_order_acquire);
  if (map) return *map;
  auto* made = new HandleMap;
  // When the exchange fails it writes the winner's pointer into `map`, which the last line then
  // returns.
  if (g_map.compare_exchange_strong(map, made, std::memory_order_acq_rel)) return *made;
  delete made;  // another thread made it first
  return *map;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // The derived parts are already gone here, so messages sent during destruction reach CWnd's own
  // virtuals. A class that handles WM_DESTROY itself has to destroy its window earlier.
  if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  if (m_hWnd) Detach();
}

// The lock is released on return, so the pointer is good only as long as the object's owner keeps
// it alive.
CWnd* CWnd::FromHandlePermanent(HWND window) {
  HandleMap& map = Map();
  std::lock_guard<std::mutex> guard(map.lock);
  auto it = map.permanent.find(window);
  return it == map.permanent.end() ? nullptr : it->second;
}

// For a window without an attached object the result is a temporary one owned by the map, so do
// not store the pointer.
CWnd* CWnd::FromHandle(HWND window) {
  if (!window) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(window)) return wnd;
  HandleMap& map = Map();
  std::lock_guard<std::mutex> guard(map.lock);
  // A temporary object outlives its window only until the handle is asked for again.
  for (auto it = map.temporary.begin(); it != map.temporary.end();)
    it = ::IsWindow(it->first) ? std::next(it) : map.temporary.erase(it);
  auto& slot = map.temporary[window];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = window;
  }
  return slot.get();
}

void CWnd::FreeHandleMap() {
  // Taken out of g_map before it is freed, so a second call finds nothing. No other thread may
  // still be using the map.
  HandleMap* map = g_map.exchange(nullptr, std::memory_order_acq_rel);
  if (!map) return;
  // The temporary objects go without looking their handles up again.
  for (auto& entry : map->temporary) entry.second->m_hWnd = nullptr;
  delete map;
}

// Keeps one object to a handle and one handle to an object: if either is already taken, it returns
// FALSE and changes nothing.
BOOL CWnd::Attach(HWND window) {
  if (!window || m_hWnd) return FALSE;
  HandleMap& map = Map();
  std::lock_guard<std::mutex> guard(map.lock);
  if (map.permanent.count(window)) return FALSE;
  map.permanent[window] = this;
  map.temporary.erase(window);
  m_hWnd = window;
  return TRUE;
}

// Leaves the window procedure as it is; UnsubclassWindow is the call that also puts the earlier
// one back.
HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (!window) return nullptr;
  HandleMap& map = Map();
  std::lock_guard<std::mutex> guard(map.lock);
  auto it = map.permanent.find(window);
  if (it != map.permanent.end() && it->second == this) map.permanent.erase(it);
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  // Attached before the procedure is swapped, so the first message through AfxWndProc already
  // finds its object.
  if (!Attach(window)) return FALSE;
  m_pfnSuper =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // Restored while m_hWnd is still set, since Detach clears it.
  if (m_pfnSuper) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id) {
  HWND window = ::CreateWindowExA(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  // The object is attached only once creation has finished, so it does not see WM_CREATE; set up
  // after this call instead.
  return window ? SubclassWindow(window) : FALSE;
}

BOOL CWnd::EnableToolTips(BOOL enable) {
  if (!enable) {
    if (m_toolTip && ::IsWindow(m_toolTip)) ::DestroyWindow(m_toolTip);
    m_toolTip = nullptr;
    return TRUE;
  }
  if (!m_hWnd) return FALSE;
  // Children are registered only when the tip window is made. Those added later need tips switched
  // off and on again.
  if (m_toolTip && ::IsWindow(m_toolTip)) return TRUE;
  m_toolTip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_hWnd,
                                nullptr, nullptr, nullptr);
  if (!m_toolTip) return FALSE;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const int id = ::GetDlgCtrlID(child);
    // Skips children without a usable id; 0xFFFF is -1 held in 16 bits.
    if (id <= 0 || id == 0xFFFF) continue;
    // The tool is named by the child's handle, the tip watches the child's mouse messages itself,
    // and the text is asked of this window when it is needed.
    TOOLINFOA tool{sizeof tool,
                   TTF_IDISHWND | TTF_SUBCLASS,
                   m_hWnd,
                   reinterpret_cast<UINT_PTR>(child),
                   {},
                   nullptr,
                   LPSTR_TEXTCALLBACKA,
                   0,
                   nullptr};
    ::SendMessageA(m_toolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageA(child, message, wParam, lParam);
    // Childless windows are passed over, which avoids making temporary objects for them.
    if (deep && ::GetWindow(child, GW_CHILD))
      FromHandle(child)->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const int id = ::GetDlgCtrlID(child);
    if (id <= 0 || id == 0xFFFF) continue;
    // Fresh for each child, so one control's state does not carry over to the next.
    CCmdUI state;
    state.m_nID = static_cast<UINT>(id);
    state.m_pOther = child;
    // Only push buttons are greyed for lack of a handler; other controls need not have one.
    const bool button = (::SendMessageA(child, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    state.DoUpdate(target, disableIfNoHandler && button);
  }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // These two go by command id, so a map entry for the raw message is not looked up. FALSE lets
  // default processing go on.
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message, 0, 0);
  if (!entry) return FALSE;
  *result = CallHandler(*entry, 0, nullptr, wParam, lParam);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  // Without an earlier procedure, a window with this flag only notes that the default was asked
  // for; nothing is carried out here.
  if (m_dialogDefault) {
    m_defaultCalled = true;
    return 0;
  }
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Menus and accelerators send codes 0 and 1: both are the command itself.
  const int code = lParam ? HIWORD(wParam) : static_cast<int>(CN_COMMAND);
  if (!lParam) {
    // A command is carried out only while its update handler leaves it enabled.
    struct Probe : CCmdUI {
      void Enable(BOOL on) override {
        enabled = on;
        m_bEnableChanged = TRUE;
      }
      void SetCheck(int) override {}
      void SetText(const char*) override {}
      BOOL enabled = TRUE;
    } probe;
    probe.m_nID = id;
    OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &probe, nullptr);
    // Reported as handled, so a disabled command goes no further. With no update handler `enabled`
    // keeps its initial TRUE and the command proceeds. Messages from controls, which carry a
    // handle in lParam, skip this check.
    if (!probe.enabled) return TRUE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  AFX_NOTIFY notify{result, header};
  // WM_NOTIFY in the high word keeps these codes apart from WM_COMMAND codes of the same number:
  // -2 becomes 0x004EFFFE.
  const int code = static_cast<int>(MAKELONG(static_cast<WORD>(header->code), WM_NOTIFY));
  return OnCmdMsg(static_cast<UINT>(header->idFrom), code, &notify, nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Climbs by parent and not by owner, so a popup's messages are not offered to the window that owns
// it.
BOOL CWnd::WalkPreTranslateTree(MSG* msg) {
  HWND window = msg->hwnd;
  while (window && ::IsWindow(window)) {
    // Taken first: the window may go away while it looks at the message.
    HWND parent = ::GetAncestor(window, GA_PARENT);
    CWnd* wnd = FromHandlePermanent(window);
    if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    window = parent;
  }
  return FALSE;
}

LRESULT AfxCallWndProc(CWnd* wnd, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = wnd->WindowProc(message, wParam, lParam);
  // The handler may have detached or deleted the object, so the map is asked again; comparing the
  // pointers does not touch the object.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == wnd) {
    wnd->Detach();
    wnd->m_pfnSuper = nullptr;
    // Comes last because an override may delete the object; only the local result is used
    // afterwards.
    wnd->PostNcDestroy();
  }
  return result;
}

LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(window);
  // Reached when an object was detached while this procedure stayed installed on its window.
  if (!wnd) return ::DefWindowProcA(window, message, wParam, lParam);
  return AfxCallWndProc(wnd, window, message, wParam, lParam);
}
