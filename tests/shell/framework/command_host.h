// A small top-level window that hosts the class under test and records
// the WM_COMMAND messages its children send it.
#pragma once

#include <vector>

#include "shell/framework/taf_window_class.h"
#include "ui/classlib/wnd.h"

struct ReceivedCommand {
  WORD id;
  WORD code;
  HWND from;
};

class CommandHost : public CWnd {
 public:
  explicit CommandHost(int width = 400, int height = 100) {
    CreateEx(0, TAFWindowClass(), "host", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) {
      commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<ReceivedCommand> commands;
};

inline LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
