// The framework's small push button: drawn by the skinned-UI library's
// frame control with an icon (centred, greyed when disabled) or a text. It
// follows the mouse while pressed and, released over itself, sends
// WM_COMMAND (BN_CLICKED, its id, its window) to its owner.
#pragma once

#include "shell/framework/taf_wnd.h"

class CTAFButton : public CTAFWnd {
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The icon stays the caller's; null draws the text.
  void SetIcon(HICON icon);
  HICON GetIcon() const { return m_icon; }
  BOOL IsPressed() const { return m_pressed; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Draw(CDC* dc, const RECT* rect) override;
  bool IsInside(POINT point) const;
  void SetPressed(bool pressed);
  // The window commands go to: the owner, else the parent.
  HWND CommandTarget() const;

  HICON m_icon = nullptr;
  bool m_tracking = false;
  bool m_pressed = false;
};
