// A time binder with a drop-down button beside its edit that offers preset
// durations within the binder's range.
#pragma once

#include "shell/framework/time_binder.h"

class CDurationField : public ClTimeBinder {
 public:
  // Gives the button (when the dialog exists) its drop-down icon.
  void AttachButton(int buttonId);
  BOOL Attach(HWND dialog, LPARAM lParam) override;
  int OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  void Enable(BOOL enable) override;

 private:
  void ShowPresets(HWND dialog);

  int m_buttonId = 0;
  HWND m_button = nullptr;
};
