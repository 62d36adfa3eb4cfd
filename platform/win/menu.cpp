// Menus: item lists with ids, texts, states and sub-menus; the system menu
// of a window; menus loaded from resources; pop-up menus shown by the
// toolkit.
#include <QAction>
#include <QMenu>

#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/resources.h"
#include "platform/win/dialog.h"
#include "platform/win/dispatch_guard.h"
#include "platform/win/gui_thread.h"
#include "platform/win/message_loop.h"
#include "platform/win/test_support.h"
#include "platform/win/utf.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

// One entry of a menu. flags keeps the MF_ bits it was added with, and EnableMenuItem and
// CheckMenuItem change them in place. MakeItem fills either subMenu or id, depending on MF_POPUP;
// the other keeps its zero.
struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  // Goes down with its item in DestroyMenu and DeleteMenu, while RemoveMenu leaves it alive.
  HMENU subMenu = nullptr;
  std::string text;
};

// What an HMENU stands for: the handle is this object's address, so it may be dereferenced only
// after FindMenu has found it in the set. The index in items is the position that MF_BYPOSITION
// calls use.
struct MenuObject {
  std::vector<MenuItem> items;
};

std::mutex& MenuLock() {
  static std::mutex lock;
  return lock;
}
// To be touched only with MenuLock held. The set is not deleted, so no destructor at process exit
// can pull it away from a late menu call.
std::unordered_set<MenuObject*>& Menus() {
  static auto* menus = new std::unordered_set<MenuObject*>;  // lives as long as the process
  return *menus;
}

// Looks the address up without dereferencing it, so null, a destroyed menu or a stray value gives
// nullptr instead of a crash.
MenuObject* FindMenu(HMENU menu) {
  std::lock_guard<std::mutex> guard(MenuLock());
  auto* m = reinterpret_cast<MenuObject*>(menu);
  return Menus().count(m) ? m : nullptr;
}

HMENU NewMenu() {
  auto* m = new MenuObject;
  std::lock_guard<std::mutex> guard(MenuLock());
  Menus().insert(m);
  return reinterpret_cast<HMENU>(m);
}

// The item named by command (searching sub-menus) or by position.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, MenuObject** owner = nullptr, size_t* index = nullptr) {
  MenuObject* m = FindMenu(menu);
  if (!m) return nullptr;
  // A position counts in this menu alone, separators included; sub-menus are searched only by
  // command.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    if (index) *index = item;
    return &m->items[item];
  }
  // Depth first in item order, so of two items with the same id the earlier one wins, even if it
  // sits in a sub-menu. owner and index then name the menu that directly holds the item, which
  // need not be the one passed in.
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    // Sub-menu items carry id 0 and must not answer a search for command 0.
    if (!(it.flags & MF_POPUP) && it.id == item) {
      if (owner) *owner = m;
      if (index) *index = i;
      return &it;
    }
    if (it.subMenu)
      if (MenuItem* found = FindItem(it.subMenu, item, flags, owner, index)) return found;
  }
  return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  MenuItem it;
  // MF_BYPOSITION tells InsertMenuA how to read its position argument and says nothing about the
  // item, so it is not stored.
  it.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP)
    it.subMenu = reinterpret_cast<HMENU>(idOrSubMenu);
  else
    it.id = static_cast<UINT>(idOrSubMenu);
  // For an owner-drawn item the Windows API lets this pointer be the application's own data, not a
  // string, so it must not be read as text.
  if (text && !(flags & (MF_SEPARATOR | MF_OWNERDRAW))) it.text = text;
  return it;
}

// Reads one level of a binary menu resource.
const WORD* ReadMenuLevel(HMENU menu, const WORD* p, const WORD* end) {
  // Each turn reads one item: a flags word, an id word unless it is a popup, then the text. A
  // popup's children follow directly; the recursive call reads them and returns where the next
  // sibling begins.
  while (p < end) {
    const WORD flags = *p++;
    UINT id = 0;
    if (!(flags & MF_POPUP)) {
      // Data cut off after the flags: the item is dropped, and returning end stops the outer
      // levels as well.
      if (p >= end) return end;
      id = *p++;
    }
    std::string text;
    p = ReadUtf16String(p, end, &text);
    if (flags & MF_POPUP) {
      // Attached to the parent below, so destroying the top menu frees it too.
      HMENU sub = NewMenu();
      p = ReadMenuLevel(sub, p, end);
      AppendMenuA(menu, (flags & ~MF_END) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if (text.empty() && id == 0) {
      // The resource format writes a separator as an item with neither text nor id; an item with
      // an id but no text stays an ordinary one.
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu, flags & ~MF_END, id, text.c_str());
    }
    // Tested after the item was added, because the item that carries MF_END is itself the last of
    // its level.
    if (flags & MF_END) break;
  }
  return p;
}

// Copies the menu into the toolkit's at this moment; later changes to the items do not show in it.
// The actions of all levels write to the same chosen, which must outlive them.
void FillQMenu(QMenu* target, HMENU menu, UINT* chosen) {
  MenuObject* m = FindMenu(menu);
  if (!m) return;
  for (const MenuItem& it : m->items) {
    if (it.flags & MF_SEPARATOR) {
      target->addSeparator();
      continue;
    }
    const QString text = QString::fromUtf8(it.text.c_str());
    if (it.subMenu) {
      QMenu* sub = target->addMenu(text);
      sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      FillQMenu(sub, it.subMenu, chosen);
      continue;
    }
    QAction* action = target->addAction(text);
    action->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
    action->setCheckable((it.flags & MF_CHECKED) != 0);
    // Choosing the action toggles only the toolkit's copy of the check; the item keeps MF_CHECKED
    // until CheckMenuItem changes it.
    action->setChecked((it.flags & MF_CHECKED) != 0);
    // Copied for the lambda, since the item's place in the vector may change while the menu is up.
    const UINT id = it.id;
    QObject::connect(action, &QAction::triggered, [chosen, id] { *chosen = id; });
  }
}

}  // namespace

// The second word gives the number of header bytes between the first two words and the items: with
// 4 there, reading starts at word 2 + 4 / 2 = 4. Sizes under 4 are refused because both words are
// read unconditionally.
HMENU LoadMenuFromTemplate(const void* data, size_t size) {
  if (!data || size < 4) return nullptr;
  const WORD* p = static_cast<const WORD*>(data);
  // An odd last byte is left out: 11 bytes count as 5 words.
  const WORD* end = p + size / 2;
  const WORD headerSize = p[1];
  p += 2 + headerSize / 2;
  HMENU menu = CreateMenu();
  ReadMenuLevel(menu, p, end);
  return menu;
}

}  // namespace vrwin

using namespace vrwin;

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }
BOOL IsMenu(HMENU menu) { return FindMenu(menu) != nullptr; }

// Destroys the sub-menus first, then takes the handle out of the set, and only then frees the
// object, so FindMenu cannot find a freed one. A handle that was already destroyed gives FALSE.
BOOL DestroyMenu(HMENU menu) {
  MenuObject* m = FindMenu(menu);
  if (!m) return FALSE;
  for (MenuItem& it : m->items)
    if (it.subMenu) DestroyMenu(it.subMenu);
  {
    // Locked only now: the recursive calls above take the same lock, and a std::mutex must not be
    // locked twice by one thread.
    std::lock_guard<std::mutex> guard(MenuLock());
    Menus().erase(m);
  }
  delete m;
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  MenuObject* m = FindMenu(menu);
  if (!m) return FALSE;
  m->items.push_back(MakeItem(flags, idOrSubMenu, text));
  return TRUE;
}

// position is an index with MF_BYPOSITION, otherwise the id of the item to insert before. An index
// past the end is cut to the size, so position 10 in a menu of 3 appends, as an unknown id does.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  MenuObject* m = FindMenu(menu);
  if (!m) return FALSE;
  size_t at = m->items.size();
  if (flags & MF_BYPOSITION)
    at = std::min<size_t>(position, m->items.size());
  else {
    MenuObject* owner = nullptr;
    size_t index = 0;
    // The search also enters sub-menus, where index would count in another vector; such a match is
    // ignored and the item goes to the end.
    if (FindItem(menu, position, MF_BYCOMMAND, &owner, &index) && owner == m) at = index;
  }
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, idOrSubMenu, text));
  return TRUE;
}

// Erases from the menu that directly holds the item, which for a command may be a nested one.
static BOOL TakeOut(HMENU menu, UINT item, UINT flags, bool destroySub) {
  MenuObject* owner = nullptr;
  size_t index = 0;
  MenuItem* it = FindItem(menu, item, flags, &owner, &index);
  if (!it) return FALSE;
  // Has to come before the erase, which invalidates the item pointer.
  if (destroySub && it->subMenu) DestroyMenu(it->subMenu);
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return TakeOut(menu, item, flags, true); }
// The sub-menu's handle stays valid, and the caller now has to destroy it or attach it elsewhere.
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return TakeOut(menu, item, flags, false); }

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return static_cast<UINT>(-1);
  const UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so passing neither enables the item.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return static_cast<UINT>(-1);
  // The item count goes above the low byte: flags of 0x10 on a sub-menu with 3 items give 0x310.
  if (it->subMenu) return (it->flags & 0xFF) | (static_cast<UINT>(GetMenuItemCount(it->subMenu)) << 8);
  return it->flags;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return static_cast<DWORD>(-1);
  const DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

int GetMenuItemCount(HMENU menu) {
  MenuObject* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// -1 stands for a sub-menu as well as for a bad position.
UINT GetMenuItemID(HMENU menu, int position) {
  MenuObject* m = FindMenu(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[position];
  return it.subMenu ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuObject* m = FindMenu(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[position].subMenu;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int bufferMax, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return 0;
  if (!buffer || bufferMax <= 0) return static_cast<int>(it->text.size());
  // One byte is kept for the terminator: "&Move" with bufferMax 4 copies "&Mo" and returns 3.
  const size_t n = std::min(it->text.size(), static_cast<size_t>(bufferMax - 1));
  it->text.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// The menu is built on the first request and kept with the window, so changes made to it last.
// Reverting destroys it and returns null; the next call builds a new one from the style the window
// has then.
HMENU GetSystemMenu(HWND window, BOOL revert) {
  WindowPtr w = FindWindowObject(window);
  if (!w || !(w->style & WS_SYSMENU)) return nullptr;
  if (revert) {
    if (w->systemMenu) DestroyMenu(w->systemMenu);
    w->systemMenu = nullptr;
    return nullptr;
  }
  if (!w->systemMenu) {
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING | MF_GRAYED, SC_RESTORE, "&Restore");
    AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(m, MF_STRING | ((w->style & WS_THICKFRAME) ? 0 : MF_GRAYED), SC_SIZE, "&Size");
    AppendMenuA(m, MF_STRING | ((w->style & WS_MINIMIZEBOX) ? 0 : MF_GRAYED), SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(m, MF_STRING | ((w->style & WS_MAXIMIZEBOX) ? 0 : MF_GRAYED), SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    w->systemMenu = m;
  }
  return w->systemMenu;
}

HMENU GetMenu(HWND window) {
  WindowPtr w = FindWindowObject(window);
  // The id field serves two purposes: a control id in a child window, a menu handle in others,
  // hence the style test.
  return w && !(w->style & WS_CHILD) ? reinterpret_cast<HMENU>(w->id) : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
  WindowPtr w = FindWindowObject(window);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  // Only the handle is stored; the menu set before is not destroyed.
  w->id = reinterpret_cast<LONG_PTR>(menu);
  return TRUE;
}

BOOL DrawMenuBar(HWND window) { return IsWindow(window); }

namespace {

// The owner sets up the menu and each sub-menu before it shows (all at the
// start, on the owner's thread, so the toolkit's thread never waits for it).
void InitPopups(HWND owner, HMENU menu, int position) {
  // Sent before the items are counted, because the owner may add or remove some in its handler.
  SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, FALSE));
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (HMENU sub = GetSubMenu(menu, i)) InitPopups(owner, sub, i);
}

// The menu that holds a command, searched through the sub-menus.
HMENU MenuHolding(HMENU menu, UINT id) {
  // Searches in the same order as FindItem, so both settle on the same item when an id occurs
  // twice.
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (HMENU found = MenuHolding(sub, id)) return found;
    } else if (GetMenuItemID(menu, i) == id) {
      return menu;
    }
  }
  return nullptr;
}

// The chosen item is reported selected, then the menu closed.
void ReportSelection(HWND owner, HMENU menu, UINT chosen) {
  if (chosen) {
    HMENU holder = MenuHolding(menu, chosen);
    const UINT state = holder ? GetMenuState(holder, chosen, MF_BYCOMMAND) & 0xFFFF : 0;
    SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(chosen, state), reinterpret_cast<LPARAM>(holder));
  }
  // In the Windows API, flags of 0xFFFF with a null menu say that the menu has closed.
  SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
}

// One turn of a menu's loop: what waits in the thread's queue is dispatched
// (timers, paints, posted messages of other windows), each message guarded
// as in every loop that dispatches. kMenuQuit when the quit request came,
// which ends the menu and stays for the loop outside; else how many
// messages were dispatched.
constexpr int kMenuQuit = -1;
int MenuLoopTurn() {
  MSG msg;
  int dispatched = 0;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has already taken the quit request off the queue, so it is posted anew for the
      // outer loop to see.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return kMenuQuit;
    }
    VrGuardDispatch(&msg, [&] {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    });
    ++dispatched;
  }
  return dispatched;
}

// Shows the menu and runs its loop until it closes; the chosen command, 0
// for none.
UINT RunPopupMenu(HMENU menu, int x, int y) {
  UINT chosen = 0;
  if (!OnGuiThread()) {
    // The toolkit's thread shows it; this thread's queue waits.
    RunOnGui([&] {
      QMenu popup;
      FillQMenu(&popup, menu, &chosen);
      popup.exec(QPoint(x, y));
    });
    return chosen;
  }
  QMenu popup;
  FillQMenu(&popup, menu, &chosen);
  popup.popup(QPoint(x, y));
  // popup() returns at once, unlike exec(), so this thread keeps dispatching its own messages.
  // PeekMessageA inside the turn also lets the toolkit handle the click that closes the menu.
  while (popup.isVisible()) {
    const int turn = MenuLoopTurn();
    if (turn == kMenuQuit) break;
    // Visibility is tested again because that turn may have closed the menu, and waiting then
    // could sleep with nothing left to wake it.
    if (turn == 0 && popup.isVisible()) WaitMessage();
  }
  popup.hide();
  return chosen;
}

}  // namespace

// The owner prepares the menu first, then the hook or the toolkit's menu makes the choice, then
// the selection is reported. With TPM_RETURNCMD the id is the result, 0 for none; otherwise it is
// posted, so the owner handles it after this call.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!FindMenu(menu)) return FALSE;
  const bool notify = owner && IsWindow(owner) && !(flags & TPM_NONOTIFY);
  if (notify) InitPopups(owner, menu, 0);
  UINT chosen = 0;
  bool hooked = RunPopupMenuHook(menu, &chosen);
  // A hook that keeps the menu open lets its loop turn until it chooses.
  while (hooked && chosen == kVrMenuStaysOpen) {
    const int turn = MenuLoopTurn();
    if (turn == kMenuQuit) {
      // The stay-open value is no command and must not be reported as one; a quit counts as
      // nothing chosen.
      chosen = 0;
      break;
    }
    // Nothing came: wait for the next message before asking again.
    if (turn == 0) WaitMessage();
    RunPopupMenuHook(menu, &chosen);
  }
  if (!hooked) chosen = RunPopupMenu(menu, x, y);
  if (notify) ReportSelection(owner, menu, chosen);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && owner && !(flags & TPM_NONOTIFY)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}
