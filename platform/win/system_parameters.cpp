/*
 * Answers two queries by filling the caller's structure from GetSystemMetrics and the stock GUI
 * font, so the answers agree with those sources and no state is kept here.
 */
#include "platform/win/system_parameters.h"

#include <cstring>
#include <initializer_list>

namespace {

// Cleared first, so the fields are defined even if GetObjectA writes nothing.
void GuiFont(LOGFONTA* font) {
  memset(font, 0, sizeof *font);
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof *font, font);
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT, void* pvParam, UINT) {
  if (!pvParam) return FALSE;
  if (action == SPI_GETWORKAREA) {
    *static_cast<RECT*>(pvParam) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  if (action != SPI_GETNONCLIENTMETRICS) return FALSE;
  auto* metrics = static_cast<NONCLIENTMETRICSA*>(pvParam);
  // Checked before the first write: another size means another layout, and filling it could run
  // past the caller's memory.
  if (metrics->cbSize != sizeof(NONCLIENTMETRICSA)) return FALSE;
  metrics->iBorderWidth = GetSystemMetrics(SM_CXBORDER);
  metrics->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  metrics->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  metrics->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
  metrics->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
  metrics->iSmCaptionWidth = GetSystemMetrics(SM_CXSIZE);
  metrics->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
  metrics->iMenuWidth = GetSystemMetrics(SM_CXSIZE);
  metrics->iMenuHeight = GetSystemMetrics(SM_CYMENU);
  // All five fonts are the same GUI font.
  for (LOGFONTA* font : {&metrics->lfCaptionFont, &metrics->lfSmCaptionFont, &metrics->lfMenuFont,
                         &metrics->lfStatusFont, &metrics->lfMessageFont})
    GuiFont(font);
  return TRUE;
}
