/*
 * Adds a menu of preset durations to a time binder. A command from the button opens the menu, and
 * the chosen id is turned into ticks and set as the value. The button's id may be given before the
 * dialog exists: AttachButton keeps it, and Attach calls it again later.
 */
#include "shell/framework/duration_field.h"

#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/framework/duration_presets.h"

void CDurationField::AttachButton(int buttonId) {
  m_buttonId = buttonId;
  if (!buttonId || !m_window || !Dialog()) return;
  m_button = ::GetDlgItem(Dialog(), buttonId);
  if (m_button)
    ::SendMessageA(m_button, BM_SETIMAGE, IMAGE_ICON,
                   reinterpret_cast<LPARAM>(ClModule::LoadIcon(MAKEINTRESOURCEA(IDI_DURATION_MENU))));
}

BOOL CDurationField::Attach(HWND dialog, LPARAM lParam) {
  const BOOL attached = ClTimeBinder::Attach(dialog, lParam);
  if (m_buttonId) AttachButton(m_buttonId);
  return attached;
}

int CDurationField::OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && m_buttonId && LOWORD(wParam) == m_buttonId) {
    ShowPresets(dialog);
    return TRUE;
  }
  return ClTimeBinder::OnMessage(dialog, message, wParam, lParam);
}

void CDurationField::Enable(BOOL enable) {
  if (m_button) ::EnableWindow(m_button, enable);
  ClTimeBinder::Enable(enable);
}

void CDurationField::ShowPresets(HWND dialog) {
  if (!m_buttonId || !m_button) return;
  RECT r;
  ::GetWindowRect(m_button, &r);
  // The limits are read at each opening, so the menu follows a changed range.
  HMENU menu = MakeDurationMenu(GetMinimum().GetTicks(), GetMaximum().GetTicks());
  // TPM_RETURNCMD returns the chosen id instead of sending a command; a dismissed menu returns 0,
  // which is no preset's id.
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, r.left, r.bottom, 0, dialog, nullptr));
  ::DestroyMenu(menu);
  const long long ticks = DurationPresetTicks(chosen);
  // Zero ticks is a real choice ("0 sec"), so the test is for a negative value.
  if (ticks < 0) return;  // none chosen
  SetValue(ClTime(static_cast<int64_t>(ticks)));
  Changed(FALSE);
}
