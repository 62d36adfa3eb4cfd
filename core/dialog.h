// A dialog run from a dialog template of the module instance through the
// skinned-UI entry points, modal or modeless. The object is the dialog's
// creation parameter and is attached when WM_INITDIALOG arrives.
#pragma once

#include "core/window.h"
#include "platform/win/dialog.h"

class ClDialog : public ClWindow {
 public:
  // The RT_DIALOG resource of the module instance, by name or id.
  explicit ClDialog(LPCSTR templateName);

  // Forwards to DialogProc.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The end code; -1 when the template is missing or the dialog cannot be
  // made.
  virtual INT_PTR DoModal(HWND parent);
  // True when the modeless dialog was made.
  virtual bool CreateModeless(HWND parent);
  // IDOK calls OnOK, IDCANCEL calls OnCancel; answers 0 (the dialog default)
  // to everything.
  virtual INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void OnOK();      // ends with 1
  virtual void OnCancel();  // ends with 0

  bool IsModal() const { return m_modal; }

 protected:
  // Runs a modal dialog from a template already in memory.
  INT_PTR RunModal(HWND parent, LPCDLGTEMPLATEA dialogTemplate);

 private:
  LPCSTR m_template;
  bool m_modal = false;
};
