// An information note shown in another window: the window is subclassed
// until the user clicks it; the click records the note as seen (under the
// user key "GUI\Info", a DWORD 1 named after the note) and destroys the
// window. A window destroyed another way, or an object that goes first,
// removes the subclassing too.
#pragma once

#include <string>

#include "ui/classlib/wnd.h"

constexpr char kInfoNotesKey[] = "GUI\\Info";

class CTAFInfoWnd : public CWnd {
 public:
  explicit CTAFInfoWnd(std::string noteName) : m_noteName(std::move(noteName)) {}
  ~CTAFInfoWnd() override;

  BOOL Show(HWND window) { return SubclassWindow(window); }
  // TRUE when the note was clicked away before.
  static BOOL WasSeen(const char* noteName);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string m_noteName;
};
