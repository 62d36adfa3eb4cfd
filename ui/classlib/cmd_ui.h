// The state of a command's user interface (a menu item, a button), filled in
// by the ON_UPDATE_COMMAND_UI handler the command is routed to. A command
// nobody handles is greyed.
#pragma once

#include "platform/win/win.h"

class CCmdTarget;

class CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetText(const char* text);

  // Routes the update to `target`; with no handler and `disableIfNoHandler`
  // the command is greyed, unless there is a handler for the command itself.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  HMENU m_pMenu = nullptr;  // a menu item's menu
  HWND m_pOther = nullptr;  // a control
  BOOL m_bEnableChanged = FALSE;
};

// A state update that touches a control only when its state really
// changes, so controls refreshed on every idle turn do not flicker. Menu
// items are updated as by CCmdUI.
class CQuietCmdUI : public CCmdUI {
 public:
  void Enable(BOOL on = TRUE) override;
  void SetCheck(int check = 1) override;
};
