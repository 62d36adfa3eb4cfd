/*
 * Carries a command's state to its menu item or control. DoUpdate sends the object itself to the
 * target, whose handler calls back Enable, SetCheck or SetText. CQuietCmdUI leaves out calls that
 * would not change a control.
 */
#include "ui/classlib/cmd_ui.h"

#include "ui/classlib/cmd_target.h"

void CCmdUI::Enable(BOOL on) {
  if (m_pMenu) EnableMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  if (m_pOther) {
    // A control losing its enabled state while it has the focus passes the focus on.
    if (!on && GetFocus() == m_pOther) {
      HWND dialog = GetParent(m_pOther);
      if (dialog) SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
    }
    EnableWindow(m_pOther, on);
  }
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
  if (m_pMenu) CheckMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  // Only controls that call themselves buttons get the message, since its number could mean
  // something else to another class.
  if (m_pOther && (SendMessageA(m_pOther, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
    SendMessageA(m_pOther, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

void CCmdUI::SetText(const char* text) {
  if (m_pMenu) {
    // The item is replaced by one with the new text and the same state.
    const UINT state = GetMenuState(m_pMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED | MF_DISABLED);
    // Reinserting at the same index keeps the positions of the other items.
    DeleteMenu(m_pMenu, m_nIndex, MF_BYPOSITION);
    InsertMenuA(m_pMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
  } else if (m_pOther) {
    SetWindowTextA(m_pOther, text);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (m_nID == 0 || !target) return TRUE;
  m_bEnableChanged = FALSE;
  const BOOL handled = target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  if (!handled && disableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{};
    // Passing info makes this a lookup only: the command is enabled if it has a handler, and it is
    // not run.
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}

void CQuietCmdUI::Enable(BOOL on) {
  if (!m_pMenu && m_pOther && (IsWindowEnabled(m_pOther) != FALSE) == (on != FALSE)) {
    // Still recorded, so DoUpdate knows that the state was decided.
    m_bEnableChanged = TRUE;
    return;
  }
  CCmdUI::Enable(on);
}

void CQuietCmdUI::SetCheck(int check) {
  if (!m_pMenu && m_pOther && SendMessageA(m_pOther, BM_GETCHECK, 0, 0) == check) return;
  CCmdUI::SetCheck(check);
}
