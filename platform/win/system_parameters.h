// System-wide settings a program reads: the work area of the screen and
// the sizes and fonts of window frames, captions, menus and scroll bars.
#pragma once

#include "platform/win/gdi.h"

#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETWORKAREA 0x0030

struct NONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
};

// Only reading is supported: SPI_GETWORKAREA (pvParam a RECT, the screen
// less nothing: there is no task bar here) and SPI_GETNONCLIENTMETRICS
// (pvParam a NONCLIENTMETRICSA whose cbSize is set). Other actions, and a
// wrong size, fail.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);
