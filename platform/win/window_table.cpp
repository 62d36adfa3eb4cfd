// The handle table of windows and the registry of window classes.
#include <strings.h>

#include <cstring>

#include <algorithm>
#include <atomic>
#include <set>

#include "platform/win/window_object.h"

namespace vrwin {
namespace {

// Keyed by the handle's value, so a walk goes in creation order, since handles only grow. The
// entry's shared pointer keeps the object alive until UnregisterWindowObject. Use it only with
// WindowLock held.
std::map<uintptr_t, WindowPtr>& Table() {
  static auto* table = new std::map<uintptr_t, WindowPtr>;  // lives as long as the process
  return *table;
}

// Holds handle values, not objects, so an entry may outlast its window; FindPaintCandidate drops
// such leftovers. WindowLock guards it, and a window invalidated many times still has one entry.
std::set<uintptr_t>& PaintCandidates() {
  static auto* candidates = new std::set<uintptr_t>;  // lives as long as the process
  return *candidates;
}

// Not recursive: AddClass and AddBuiltinClass take it themselves, so neither may be called while
// it is held.
std::mutex& ClassLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::shared_ptr<WindowClass>>& Classes() {
  static auto* classes = new std::vector<std::shared_ptr<WindowClass>>;
  return *classes;
}

// A name argument that is really a small integer carries an atom in its low 16 bits and is
// compared by value. This test must come first, because strcasecmp would read such a value as an
// address.
bool ClassMatches(const WindowClass& c, LPCSTR nameOrAtom) {
  if (IS_INTRESOURCE(nameOrAtom)) return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom));
  return strcasecmp(c.name.c_str(), nameOrAtom) == 0;
}

}  // namespace

std::recursive_mutex& WindowLock() {
  static std::recursive_mutex lock;
  return lock;
}

// A window marked destroyed counts as gone even while its table entry remains. The returned
// pointer keeps the object alive after the lock is released, but does not guard its fields.
WindowPtr FindWindowObject(HWND handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(WindowLock());
  auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
  if (it == Table().end() || it->second->destroyed) return nullptr;
  return it->second;
}

// Handles run 0x10002, 0x10006, 0x1000A and so on. The handle is stored in the object before the
// object enters the table, so a lookup on another thread never finds a window without one.
WindowPtr RegisterWindowObject(WindowPtr window) {
  // Handles are never reused, so a stale handle never names a new window.
  static std::atomic<uintptr_t> next{0x10002};
  window->handle = reinterpret_cast<HWND>(next.fetch_add(4));
  std::lock_guard<std::recursive_mutex> guard(WindowLock());
  Table()[reinterpret_cast<uintptr_t>(window->handle)] = window;
  return window;
}

// Drops only the table's reference; the object lives on while someone holds a WindowPtr. Its paint
// candidate, if any, stays until the next search passes it.
void UnregisterWindowObject(HWND handle) {
  std::lock_guard<std::recursive_mutex> guard(WindowLock());
  Table().erase(reinterpret_cast<uintptr_t>(handle));
}

// Returns a snapshot, so the caller can create or destroy windows while walking it. A window in it
// may be destroyed before the caller reaches it.
std::vector<WindowPtr> AllWindows() {
  std::lock_guard<std::recursive_mutex> guard(WindowLock());
  std::vector<WindowPtr> all;
  all.reserve(Table().size());
  for (auto& [key, w] : Table())
    if (!w->destroyed) all.push_back(w);
  return all;
}

// Call this after the invalid region has grown: a search running in between would find the region
// still empty and drop the entry, and the window would miss its paint.
void AddPaintCandidate(HWND handle) {
  std::lock_guard<std::recursive_mutex> guard(WindowLock());
  PaintCandidates().insert(reinterpret_cast<uintptr_t>(handle));
}

// Windows that `accept` refuses stay listed for a later search with another test. `accept` runs
// inside the walk, so it must not start a search itself, which could erase the entry the iterator
// stands on.
WindowPtr FindPaintCandidate(const std::function<bool(const Window&)>& accept) {
  std::lock_guard<std::recursive_mutex> guard(WindowLock());
  auto& candidates = PaintCandidates();
  for (auto it = candidates.begin(); it != candidates.end();) {
    auto found = Table().find(*it);
    // An invalidation adds its window again after it changed the region.
    if (found == Table().end() || found->second->destroyed || found->second->invalid.isEmpty()) {
      it = candidates.erase(it);
      continue;
    }
    if (accept(*found->second)) return found->second;
    ++it;
  }
  return nullptr;
}

std::shared_ptr<WindowClass> FindClass(LPCSTR nameOrAtom, HINSTANCE instance) {
  if (!nameOrAtom) return nullptr;
  // Has to run before ClassLock is taken, because AddBuiltinClass locks the same mutex.
  RegisterBuiltinClasses();
  std::lock_guard<std::mutex> guard(ClassLock());
  std::shared_ptr<WindowClass> any;
  for (auto& c : Classes()) {
    if (!ClassMatches(*c, nameOrAtom)) continue;
    // The asking module's own class wins wherever it stands in the list. Otherwise the earliest
    // match is used: if modules A and B both registered "View", in that order, module C gets A's.
    if (c->instance == instance) return c;
    if (!any) any = c;
  }
  return any;
}

}  // namespace vrwin

using namespace vrwin;

namespace {

// The duplicate check and the insertion share one lock, so two threads cannot both register the
// same name for one instance. The same name under another instance is accepted and gets its own
// atom.
ATOM AddClass(std::shared_ptr<WindowClass> cls) {
  static std::atomic<ATOM> nextAtom{0xC000};
  std::lock_guard<std::mutex> guard(ClassLock());
  for (auto& c : Classes())
    if (strcasecmp(c->name.c_str(), cls->name.c_str()) == 0 && c->instance == cls->instance) return 0;
  cls->atom = nextAtom++;
  Classes().push_back(cls);
  return cls->atom;
}

}  // namespace

namespace vrwin {
// The instance stays null, which makes the class a fallback for every module and keeps
// UnregisterClassA from removing it. The atom is the caller's choice, and duplicates are not
// checked.
ATOM AddBuiltinClass(const char* name, ATOM atom, UINT style, WNDPROC proc, int wndExtra, HBRUSH background,
                     HCURSOR cursor) {
  auto cls = std::make_shared<WindowClass>();
  cls->name = name;
  cls->style = style | CS_GLOBALCLASS;
  cls->proc = proc;
  cls->wndExtra = wndExtra;
  cls->background = background;
  cls->cursor = cursor;
  std::lock_guard<std::mutex> guard(ClassLock());
  cls->atom = atom;
  Classes().push_back(cls);
  return atom;
}
}  // namespace vrwin

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) return 0;
  RegisterBuiltinClasses();
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  // Negative extra sizes count as zero; for classExtra a negative value would otherwise turn into
  // a huge size.
  cls->wndExtra = std::max(0, wc->cbWndExtra);
  cls->classExtra.assign(std::max(0, wc->cbClsExtra), 0);
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->smallIcon = wc->hIconSm;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  // A menu given by integer id is not kept, so GetClassInfoExA reports a null menu name for it.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) cls->menuName = wc->lpszMenuName;
  return AddClass(cls);
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                 wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                 wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExA(&ex);
}

// Needs the exact instance, without FindClass's fallback to other modules. Windows of the class
// keep it alive through their own shared pointer.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  std::lock_guard<std::mutex> guard(ClassLock());
  auto& classes = Classes();
  for (auto it = classes.begin(); it != classes.end(); ++it)
    if (ClassMatches(**it, className) && (*it)->instance == instance && (*it)->instance) {
      classes.erase(it);
      return TRUE;
    }
  return FALSE;
}

// The name pointers lead into the class object's own strings, so they hold only while that class
// exists. The atom serves as the nonzero success value.
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* out) {
  auto cls = FindClass(className, instance);
  if (!cls || !out) return FALSE;
  out->style = cls->style;
  out->lpfnWndProc = cls->proc;
  out->cbClsExtra = static_cast<int>(cls->classExtra.size());
  out->cbWndExtra = cls->wndExtra;
  // A class without an instance, such as a built-in one, is reported as belonging to the asking
  // module.
  out->hInstance = cls->instance ? cls->instance : instance;
  out->hIcon = cls->icon;
  out->hCursor = cls->cursor;
  out->hbrBackground = cls->background;
  out->lpszMenuName = cls->menuName.empty() ? nullptr : cls->menuName.c_str();
  out->lpszClassName = cls->name.c_str();
  out->hIconSm = cls->smallIcon;
  return cls->atom;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out) {
  WNDCLASSEXA ex{};
  if (!out || !GetClassInfoExA(instance, className, &ex)) return FALSE;
  *out = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                   ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int bufferMax) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !buffer || bufferMax <= 0) return 0;
  // One byte is kept for the terminator, which string::copy does not write: "Button" with
  // bufferMax 4 gives "But" and returns 3.
  const size_t n = std::min(w->cls->name.size(), static_cast<size_t>(bufferMax - 1));
  w->cls->name.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

ULONG_PTR GetClassLongPtrA(HWND window, int index) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return 0;
  WindowClass& c = *w->cls;
  switch (index) {
    case GCL_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(c.background);
    case GCL_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCL_HICON:
      return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
      return c.style;
    case GCL_CBWNDEXTRA:
      return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA:
      return c.classExtra.size();
    default:
      // A nonnegative index is a byte offset into the class's extra bytes, and the whole value
      // must fit: with 16 extra bytes and 8-byte values, offset 8 is the last accepted. memcpy
      // allows unaligned offsets.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.classExtra.size()) {
        ULONG_PTR v;
        memcpy(&v, c.classExtra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

// The class object is shared, so a change is seen through every window of the class. Zero is
// returned both for a refused index and for an old value of zero.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return 0;
  // Read before the switch overwrites it.
  const ULONG_PTR old = GetClassLongPtrA(window, index);
  WindowClass& c = *w->cls;
  switch (index) {
    case GCL_HBRBACKGROUND:
      c.background = reinterpret_cast<HBRUSH>(value);
      break;
    case GCL_HCURSOR:
      c.cursor = reinterpret_cast<HCURSOR>(value);
      break;
    case GCL_HICON:
      c.icon = reinterpret_cast<HICON>(value);
      break;
    case GCL_WNDPROC:
      c.proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCL_STYLE:
      c.style = static_cast<UINT>(value);
      break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= c.classExtra.size())
        memcpy(c.classExtra.data() + index, &value, sizeof value);
      else
        return 0;
  }
  return old;
}
