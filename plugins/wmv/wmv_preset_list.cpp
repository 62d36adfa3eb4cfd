/*
 * Fills a list box from the preset file and keeps the chosen preset's index as the control's
 * value. Source, value and description control may be set before the box exists: they are stored,
 * and Attach then applies them through Fill. Each item carries its preset's index, because
 * positions in the box need not match positions in the section.
 */
#include "plugins/wmv/wmv_preset_list.h"

#include "platform/win/common_controls.h"

void CWmvPresetList::SetSource(const char* path, const char* section) {
  m_path = ClString(path ? path : "");
  // A null section keeps the one set before, whereas an empty one selects the root.
  if (section) m_section = ClString(section);
  if (m_window) Fill();
}

void CWmvPresetList::SetValue(int index) {
  m_value = index;
  if (!m_window) return;
  Select();
  ShowDescription();
}

void CWmvPresetList::SetDescriptionControl(int id) {
  m_descriptionId = id;
  if (m_window) ShowDescription();
}

bool CWmvPresetList::IsListed(int index) const {
  // Before the control is attached, nothing counts as listed.
  if (!m_window || index < 0) return false;
  const int count = static_cast<int>(::SendMessageA(m_window, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<int>(::SendMessageA(m_window, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == index) return true;
  return false;
}

BOOL CWmvPresetList::Attach(HWND dialog, LPARAM lParam) {
  const BOOL attached = ClCtrlBinder::Attach(dialog, lParam);
  Fill();
  return attached;
}

int CWmvPresetList::OnCommand(HWND, WPARAM wParam, LPARAM) {
  // The box sends this for the user's own choices and not for LB_SETCURSEL, so SetValue does not
  // run through Changed.
  if (HIWORD(wParam) != LBN_SELCHANGE) return TRUE;
  const LRESULT position = ::SendMessageA(m_window, LB_GETCURSEL, 0, 0);
  if (position < 0) return TRUE;
  m_value = static_cast<int>(::SendMessageA(m_window, LB_GETITEMDATA, static_cast<WPARAM>(position), 0));
  ShowDescription();
  Changed(FALSE);
  return TRUE;
}

void CWmvPresetList::Fill() {
  if (!m_window) return;
  ::SendMessageA(m_window, LB_RESETCONTENT, 0, 0);
  for (const WmvPresetItem& item : WmvListPresets(m_path, m_section)) {
    if (!Accept(item)) continue;
    // The index is attached at the position the box returns, which differs from the order of
    // adding if the box sorts.
    const LRESULT position = ::SendMessageA(m_window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.name.GetText()));
    if (position >= 0)
      ::SendMessageA(m_window, LB_SETITEMDATA, static_cast<WPARAM>(position), static_cast<LPARAM>(item.index));
  }
  Select();
  ShowDescription();
}

// Searches by item data; m_value stays unchanged even when no item matches it.
void CWmvPresetList::Select() {
  const int count = static_cast<int>(::SendMessageA(m_window, LB_GETCOUNT, 0, 0));
  int position = 0;
  while (position < count &&
         static_cast<int>(::SendMessageA(m_window, LB_GETITEMDATA, static_cast<WPARAM>(position), 0)) != m_value)
    ++position;
  // A value not in the list selects nothing.
  ::SendMessageA(m_window, LB_SETCURSEL, position < count ? static_cast<WPARAM>(position) : static_cast<WPARAM>(-1), 0);
}

void CWmvPresetList::ShowDescription() {
  if (!m_descriptionId || !Dialog()) return;
  const ClString text = WmvPresetDescription(m_path, m_section, m_value);
  ::SetDlgItemTextA(Dialog(), m_descriptionId, text.GetText());
}
