// Clicks on a tab dialog's controls and tabs, through the message queue.
#pragma once

#include "platform/win/test_support.h"
#include "platform/win/win.h"
#include "ui/tui/tui_tab_dialog.h"

namespace tabtest {

inline void Click(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  VrPostClick(control, r.right / 2, r.bottom / 2);
  VrPumpMessages();
}

inline void ClickTab(HWND dialog, int position) {
  HWND strip = GetDlgItem(dialog, kTabStripId);
  RECT r{};
  SendMessageA(strip, TCM_GETITEMRECT, position, reinterpret_cast<LPARAM>(&r));
  VrPostClick(strip, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  VrPumpMessages();
}

}  // namespace tabtest
