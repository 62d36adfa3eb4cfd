/*
 * Holds one colour and moves it between a record, a swatch and the colour chooser. Load and a
 * confirmed choice both go through SetValue, which repaints the swatch at once; Store writes the
 * colour back. OnMessage answers the swatch's drawing and double click itself and leaves the rest
 * to ClCtrlBinder. OnCommand reads the custom colours before the chooser opens and writes them
 * when it closes.
 */
#include "shell/framework/color_binder.h"

#include <algorithm>
#include <iterator>

#include "core/registry_access.h"
#include "ui/tui/tui_entry_points.h"

namespace {

constexpr const char* kGuiKey = "GUI";
constexpr const char* kCustomColorsValue = "CustomColors";
constexpr DWORD kChooserOptions = 7;
constexpr WORD kSwatchDoubleClick = 1;  // STN_DBLCLK
// A COLORREF holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr COLORREF kDefaultCustomColors[ClColorBinder::kCustomColorCount] = {
    0xFFFFFF, 0xA8A8A8, 0x545454, 0x000000, 0x0000FF, 0x000080, 0xFF0000, 0x800000,
    0x00FF00, 0x008000, 0xFF00FF, 0x800080, 0xFFFF00, 0x808000, 0x00FFFF, 0x008080};

}  // namespace

void ClColorBinder::ReadCustomColors(COLORREF colors[kCustomColorCount]) {
  std::copy(std::begin(kDefaultCustomColors), std::end(kDefaultCustomColors), colors);
  // Read into a scratch buffer: a value of another size leaves the defaults.
  COLORREF stored[kCustomColorCount];
  if (RegReadUser(REG_BINARY, kGuiKey, kCustomColorsValue, stored, sizeof stored, nullptr)) {
    DWORD type = 0, size = 0;
    HKEY key = nullptr;
    const std::string path = std::string(kProductRegistryKey) + "\\" + kGuiKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      // A null data pointer asks for the length alone. Sixteen colours of 4 bytes make 64, and a
      // shorter value would leave part of the scratch buffer unset.
      const bool exact = RegQueryValueExA(key, kCustomColorsValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                         size == sizeof stored;
      RegCloseKey(key);
      if (exact) std::copy(std::begin(stored), std::end(stored), colors);
    }
  }
}

void ClColorBinder::WriteCustomColors(const COLORREF colors[kCustomColorCount]) {
  RegWriteUser(REG_BINARY, kGuiKey, kCustomColorsValue, colors, sizeof(COLORREF) * kCustomColorCount);
}

void ClColorBinder::SetValue(COLORREF color) {
  m_color = color;
  if (m_swatch) {
    ::InvalidateRect(m_swatch, nullptr, FALSE);
    ::UpdateWindow(m_swatch);
  }
}

BOOL ClColorBinder::Attach(HWND dialog, LPARAM lParam) {
  const BOOL attached = ClCtrlBinder::Attach(dialog, lParam);
  // Without a swatch id (-1) the handle stays null, and SetValue then just stores the colour.
  if (!m_swatch && m_swatchId >= 0) m_swatch = ::GetDlgItem(dialog, m_swatchId);
  return attached;
}

int ClColorBinder::OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && m_swatchId >= 0 && static_cast<int>(wParam) == m_swatchId) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->hwndItem) {
      HBRUSH brush = ::CreateSolidBrush(m_color);
      ::FillRect(item->hDC, &item->rcItem, brush);
      ::DeleteObject(brush);
    }
    return TRUE;
  }
  // The high word carries the notification code; other notifications of the swatch, such as a
  // single click, go on to the base class.
  if (message == WM_COMMAND && m_swatchId >= 0 && static_cast<int>(LOWORD(wParam)) == m_swatchId &&
      HIWORD(wParam) == kSwatchDoubleClick)
    return OnCommand(dialog, wParam, lParam);
  return ClCtrlBinder::OnMessage(dialog, message, wParam, lParam);
}

int ClColorBinder::OnCommand(HWND dialog, WPARAM, LPARAM) {
  COLORREF custom[kCustomColorCount];
  ReadCustomColors(custom);
  TUICOLORDIALOG chooser{sizeof(TUICOLORDIALOG), dialog, kChooserOptions, 0, 0, m_color, 0, 0, custom};
  if (TUIDialogColor(&chooser)) {
    SetValue(chooser.color);
    Changed(FALSE);
  }
  // This runs after a cancelled chooser too, so what it left in the array is stored even when the
  // colour is not taken.
  WriteCustomColors(custom);
  return TRUE;
}

void ClColorBinder::Load(const void* record) {
  // A null record leaves the colour as it is, but the base class is still told.
  if (record) SetValue(*At<COLORREF>(record));
  ClCtrlBinder::Load(record);
}

void ClColorBinder::Store(void* record) {
  if (record) *At<COLORREF>(record) = m_color;
  ClCtrlBinder::Store(record);
}
