// System colours (a fixed classic palette, the same on every desktop so
// pictures and tests are stable) and system metrics (sizes from the screen).
#include "platform/win/gdi_objects.h"
#include "platform/win/gui_thread.h"

DWORD GetSysColor(int index) {
  static const COLORREF kPalette[31] = {
      RGB(212, 208, 200),  // scroll bar
      RGB(58, 110, 165),   // desktop
      RGB(10, 36, 106),    // active caption
      RGB(128, 128, 128),  // inactive caption
      RGB(212, 208, 200),  // menu
      RGB(255, 255, 255),  // window
      RGB(0, 0, 0),        // window frame
      RGB(0, 0, 0),        // menu text
      RGB(0, 0, 0),        // window text
      RGB(255, 255, 255),  // caption text
      RGB(212, 208, 200),  // active border
      RGB(212, 208, 200),  // inactive border
      RGB(128, 128, 128),  // application workspace
      RGB(10, 36, 106),    // highlight
      RGB(255, 255, 255),  // highlight text
      RGB(212, 208, 200),  // button face
      RGB(128, 128, 128),  // button shadow
      RGB(128, 128, 128),  // grey text
      RGB(0, 0, 0),        // button text
      RGB(212, 208, 200),  // inactive caption text
      RGB(255, 255, 255),  // button highlight
      RGB(64, 64, 64),     // 3D dark shadow
      RGB(212, 208, 200),  // 3D light
      RGB(0, 0, 0),        // tool tip text
      RGB(255, 255, 225),  // tool tip background
      RGB(181, 181, 181),  // (unused)
      RGB(0, 0, 128),      // hot tracking
      RGB(166, 202, 240),  // active caption gradient
      RGB(192, 192, 192),  // inactive caption gradient
      RGB(10, 36, 106),    // menu highlight
      RGB(212, 208, 200),  // menu bar
  };
  return index >= 0 && index < 31 ? kPalette[index] : 0;
}

int GetSystemMetrics(int index) {
  auto screen = [](bool height) {
    int width = 0, tall = 0;
    vrwin::ScreenSize(&width, &tall);
    return height ? tall : width;
  };
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED:
      return screen(false);
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED:
      return screen(true);
    case SM_CYFULLSCREEN:
      return screen(true) - 19;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_SWAPBUTTON:
      return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 16;
    case SM_CYCAPTION:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 19;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CYSMCAPTION:
      return 15;
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMINTRACK:
      return 27;
    // The largest tracking size: the virtual screen with a sizing frame on each side.
    case SM_CXMAXTRACK:
      return screen(false) + 2 * GetSystemMetrics(SM_CXFRAME);
    case SM_CYMAXTRACK:
      return screen(true) + 2 * GetSystemMetrics(SM_CYFRAME);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CMONITORS:
      return 1;
    default:
      return 0;
  }
}

LONG GetDialogBaseUnits() {
  const SIZE units = vrwin::FontBaseUnits(vrwin::StockFont(SYSTEM_FONT));
  return MAKELONG(units.cx, units.cy);
}
