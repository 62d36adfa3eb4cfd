/*
 * Loads a template, runs it modally or modelessly with the object as creation parameter, and
 * routes each message that reaches WindowProc through the virtual DialogProc to OnOK or OnCancel.
 */
#include "core/dialog.h"

#include "core/module.h"
#include "platform/win/dialog.h"
#include "ui/tui/tui_entry_points.h"

// Keeps the pointer, not a copy: a name string must live until DoModal or CreateModeless has
// loaded the template.
ClDialog::ClDialog(LPCSTR templateName) : ClWindow(FALSE), m_template(templateName) {}

LRESULT ClDialog::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs before the handle is cleared, so a DialogProc override can still use m_window during
  // WM_NCDESTROY.
  const INT_PTR result = DialogProc(window, message, wParam, lParam);
  // The window is gone after this message; the object may outlive it.
  if (message == WM_NCDESTROY) m_window = nullptr;
  return result;
}

INT_PTR ClDialog::RunModal(HWND parent, LPCDLGTEMPLATEA dialogTemplate) {
  // Set first, because the next call returns only after the dialog ends and handlers may ask
  // IsModal meanwhile.
  m_modal = true;
  return TUIDialogBoxIndirectParamEx(ClModule::GetInstance(), dialogTemplate, parent, &SharedWindowProc,
                                     reinterpret_cast<LPARAM>(this), &ClModule::GetDialogInfo());
}

INT_PTR ClDialog::DoModal(HWND parent) {
  LPCDLGTEMPLATEA dialogTemplate = ClModule::LoadDialogTemplate(m_template);
  // Distinct from the 1 of OnOK and the 0 of OnCancel.
  if (!dialogTemplate) return -1;
  return RunModal(parent, dialogTemplate);
}

bool ClDialog::CreateModeless(HWND parent) {
  LPCDLGTEMPLATEA dialogTemplate = ClModule::LoadDialogTemplate(m_template);
  if (!dialogTemplate) return false;
  m_modal = false;
  HWND window = TUICreateDialogIndirectParamEx(ClModule::GetInstance(), dialogTemplate, parent, &SharedWindowProc,
                                               reinterpret_cast<LPARAM>(this), &ClModule::GetDialogInfo());
  if (window) m_window = window;
  return window != nullptr;
}

INT_PTR ClDialog::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND) {
    // The low word is the control id; the notification code in the high word is ignored.
    if (LOWORD(wParam) == IDOK)
      OnOK();
    else if (LOWORD(wParam) == IDCANCEL)
      OnCancel();
  }
  return 0;
}

void ClDialog::OnOK() { EndDialog(m_window, 1); }

void ClDialog::OnCancel() { EndDialog(m_window, 0); }
