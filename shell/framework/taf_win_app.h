// The framework's application: the program's message boxes (error, warning
// and info captions over the skinned box), pop-up menus that are brought up
// to date and edited before they show, and the help pages (the help file's
// path, context help, closing every help window at the end).
#pragma once

#include <string>

#include "ui/classlib/win_app.h"

class CCmdTarget;

// An entry of the table TrackPopupMenu applies: flags with a bit of 0x1200
// remove the item; otherwise flags & 3 is its enabled state (enabled,
// greyed, disabled) and flags & 8 its check mark. The table ends with id 0.
struct TAFMenuItemState {
  int id;
  int flags;
};

class CTAFWinApp : public CWinApp {
  DECLARE_DYNAMIC(CTAFWinApp)

 public:
  // Message kinds of ShowMessage.
  enum { kError = 0, kWarning = 1, kInfo = 2 };

  CTAFWinApp();
  ~CTAFWinApp() override;

  // A box captioned "<title> - Error/Warning/Info" with the matching icon,
  // OK (and Cancel with okCancel), over the main window; TRUE for OK.
  virtual BOOL ShowMessage(const char* text, int type, BOOL okCancel);
  // The help file: the folder followed by the program's file name and
  // ".chm"; the help system is started.
  virtual void SetHelpFile(const char* folder);
  virtual void CloseHelp();
  // Opens the help window at the key's context (the table has no entries,
  // so every key opens context 0); TRUE when a window showed.
  virtual BOOL ShowContextHelp(int key);

  // Loads menu `menuId`, takes its sub-menu, updates the items' states
  // through `target` (then the main window), applies the item table, tracks
  // the pop-up and returns the command chosen (0: none). The menu is
  // destroyed on every path.
  UINT TrackPopupMenu(CCmdTarget* target, UINT menuId, int subMenu, int x, int y, const TAFMenuItemState* items,
                      UINT flags);
  // Offers every command item of the menu (and of nested pop-ups) to the
  // target and, unhandled, to the main window.
  void UpdateMenu(CCmdTarget* target, HMENU menu);

  const std::string& GetHelpPath() const { return m_helpPath; }

 private:
  std::string m_helpPath;
  DWORD m_helpCookie = 0;
};
