// Framework dialogs that are the root of a chain of control binders: the chain sees
// every message first, WM_INITDIALOG attaches it and loads the bound
// record, and OK stores the controls back into the record (Cancel stores
// nothing). CGradientDialog paints its background as a vertical gradient
// around the skin's dialog colour.
#pragma once

#include "core/framework/dlg_binder.h"
#include "shell/framework/taf_dialog.h"

class CBinderDialog : public CTAFDialog, public ClDlgBinderRoot {
 public:
  explicit CBinderDialog(UINT templateId, CWnd* parent = nullptr) : CTAFDialog(templateId, parent) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
};

// The top and bottom colours of the gradient: the skin colour lightened and
// darkened by the same amount, each channel held to 0..255.
void GradientColorsFor(COLORREF skin, COLORREF* top, COLORREF* bottom);

class CGradientDialog : public CBinderDialog {
 public:
  explicit CGradientDialog(UINT templateId, CWnd* parent = nullptr) : CBinderDialog(templateId, parent) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnEraseBkgnd(WPARAM dc, LPARAM);

  DECLARE_MESSAGE_MAP()
};
