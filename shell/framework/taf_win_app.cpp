/*
 * Shows message boxes, tracks pop-up menus and drives HTML Help, with the main window as the owner
 * where no other is given. TrackPopupMenu lets UpdateMenu refresh the items first and applies the
 * caller's table afterwards, so the table has the last word. SetHelpFile builds the path that
 * ShowContextHelp extends and obtains the cookie that CloseHelp hands back, so it has to run
 * before both.
 */
#include "shell/framework/taf_win_app.h"

#include "core/module.h"
#include "core/string.h"
#include "platform/library.h"
#include "platform/native_path.h"
#include "platform/win/shell_services.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/classlib/cmd_ui.h"
#include "ui/classlib/wnd.h"
#include "ui/tui/tui_entry_points.h"

IMPLEMENT_DYNAMIC(CTAFWinApp, CWinApp)

namespace {

constexpr UINT kRemoveBits = 0x1200;
constexpr UINT kStateBits = 3;
constexpr UINT kCheckBit = 8;
constexpr const char kContextWindow[] = ">ContextWnd";

struct HelpContext {
  int key;
  int context;
};
// The help-context table: no entries, only its end.
constexpr HelpContext kHelpContexts[] = {{0, 0}};

HWND MainWindowOf(const CWinApp& app) { return app.m_pMainWnd ? app.m_pMainWnd->GetSafeHwnd() : nullptr; }

}  // namespace

CTAFWinApp::CTAFWinApp() : CWinApp(nullptr) {}

CTAFWinApp::~CTAFWinApp() = default;

BOOL CTAFWinApp::ShowMessage(const char* text, int type, BOOL okCancel) {
  struct Kind {
    UINT caption;
    UINT icon;
  };
  static const Kind kKinds[] = {
      {IDS_CAPTION_ERROR, MB_ICONHAND}, {IDS_CAPTION_WARNING, MB_ICONEXCLAMATION}, {IDS_CAPTION_INFO, MB_ICONASTERISK}};
  ClString caption;
  UINT flags = okCancel ? MB_OKCANCEL : MB_OK;
  // A type outside the table leaves the caption empty and adds no icon; the box still shows.
  if (type >= 0 && type < static_cast<int>(std::size(kKinds))) {
    ClString title;
    if (ClModule* module = ClModule::GetModuleObject()) module->GetTitle(title);
    ClString format(kKinds[type].caption);
    caption = ClString(format.GetText(), title.GetText());
    flags |= kKinds[type].icon;
  }
  return TUIMessageBox(MainWindowOf(*this), text, caption, flags) == IDOK;
}

void CTAFWinApp::SetHelpFile(const char* folder) {
  char module[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string name = module;
  // Without a separator, find_last_of gives npos, which wraps to 0 when 1 is added, so nothing is
  // erased.
  name.erase(0, name.find_last_of("\\/") + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  // No separator is added, so the folder must end with one: "C:\Help\" and "Shell.exe" give
  // "C:\Help\Shell.chm".
  m_helpPath = std::string(folder ? folder : "") + name + ".chm";
  HtmlHelpA(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&m_helpCookie));
}

// The windows are closed while the help system still runs; only then is it shut down with its
// cookie.
void CTAFWinApp::CloseHelp() {
  HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
  HtmlHelpA(nullptr, nullptr, HH_UNINITIALIZE, m_helpCookie);
}

BOOL CTAFWinApp::ShowContextHelp(int key) {
  const HelpContext* entry = kHelpContexts;
  while (entry->key != 0 && entry->key != key) ++entry;
  const std::string path = m_helpPath + kContextWindow;
  return HtmlHelpA(MainWindowOf(*this), path.c_str(), HH_HELP_CONTEXT, static_cast<DWORD_PTR>(entry->context)) !=
         nullptr;
}

UINT CTAFWinApp::TrackPopupMenu(CCmdTarget* target, UINT menuId, int subMenu, int x, int y,
                                const TAFMenuItemState* items, UINT flags) {
  HMENU menu = LoadMenuA(ClModule::GetInstance(), MAKEINTRESOURCEA(menuId));
  if (!menu) return 0;
  UINT chosen = 0;
  if (HMENU popup = GetSubMenu(menu, subMenu)) {
    if (target) UpdateMenu(target, popup);
    for (const TAFMenuItemState* item = items; item && item->id; ++item) {
      const UINT id = static_cast<UINT>(item->id), state = static_cast<UINT>(item->flags);
      if (state & kRemoveBits) {
        DeleteMenu(popup, id, MF_BYCOMMAND);
      } else {
        EnableMenuItem(popup, id, MF_BYCOMMAND | (state & kStateBits));
        CheckMenuItem(popup, id, MF_BYCOMMAND | (state & kCheckBit));
      }
    }
    // A target that is not a window cannot own the pop-up, so the main window does.
    CWnd* owner = target ? dynamic_cast<CWnd*>(target) : nullptr;
    HWND ownerWindow = owner ? owner->GetSafeHwnd() : MainWindowOf(*this);
    // TPM_RETURNCMD makes the call return the chosen id, and carrying out the command is left to
    // the caller.
    chosen = static_cast<UINT>(::TrackPopupMenu(popup, flags | TPM_RETURNCMD, x, y, 0, ownerWindow, nullptr));
  }
  // Destroys the sub-menu along with the menu that holds it.
  DestroyMenu(menu);
  return chosen;
}

void CTAFWinApp::UpdateMenu(CCmdTarget* target, HMENU menu) {
  CCmdUI state;
  state.m_pMenu = menu;
  // The count is read again on each round because an update may remove items.
  for (int index = 0; index < GetMenuItemCount(menu);) {
    const UINT id = GetMenuItemID(menu, index);
    if (id == 0) {  // a separator
      ++index;
      continue;
    }
    if (id == static_cast<UINT>(-1)) {  // a nested pop-up
      if (HMENU nested = GetSubMenu(menu, index)) UpdateMenu(target, nested);
      ++index;
      continue;
    }
    const int before = GetMenuItemCount(menu);
    state.m_nID = id;
    state.m_nIndex = static_cast<UINT>(index);
    // The main window is asked only when the target left the item unhandled, and not a second time
    // when it is the target itself.
    if (!state.DoUpdate(target, FALSE) && m_pMainWnd && m_pMainWnd != target) state.DoUpdate(m_pMainWnd, FALSE);
    // An update that removed the item leaves the next one at this place.
    if (GetMenuItemCount(menu) >= before) ++index;
  }
}
