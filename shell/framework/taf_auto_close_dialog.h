// A framework dialog that closes itself, as with OK, once the mouse has
// left it while no window holds the capture (checked on each tick of its
// timer 1).
#pragma once

#include "shell/framework/taf_dialog.h"

class CTAFAutoCloseDialog : public CTAFDialog {
 public:
  explicit CTAFAutoCloseDialog(UINT templateId, CWnd* parent = nullptr) : CTAFDialog(templateId, parent) {}

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr UINT_PTR kCheckTimer = 1;
  static constexpr UINT kCheckMs = 100;

 protected:
  // TRUE when the dialog should close now.
  BOOL ShouldClose() const;
  void StopTimer();
};
