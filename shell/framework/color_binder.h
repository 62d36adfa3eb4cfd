// A button bound to a colour: it opens the colour chooser, and an
// owner-drawn swatch beside it (a double click opens the chooser too) shows
// the colour. The chooser's sixteen custom colours are kept for the user in
// the registry value "CustomColors" under the product key's "GUI".
#pragma once

#include "core/framework/dlg_binder.h"

class ClColorBinder : public ClCtrlBinder {
 public:
  static constexpr int kCustomColorCount = 16;

  void BindExtraControl(int swatchId) { m_swatchId = swatchId; }
  void SetValue(COLORREF color);
  COLORREF GetValue() const { return m_color; }

  BOOL Attach(HWND dialog, LPARAM lParam) override;
  int OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) override;
  void Load(const void* record) override;
  void Store(void* record) override;

  // The stored custom colours, or the defaults when there are none of the
  // right size.
  static void ReadCustomColors(COLORREF colors[kCustomColorCount]);
  static void WriteCustomColors(const COLORREF colors[kCustomColorCount]);

 private:
  COLORREF m_color = 0;
  int m_swatchId = -1;
  HWND m_swatch = nullptr;
};
