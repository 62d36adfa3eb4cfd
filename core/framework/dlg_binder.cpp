/*
 * Passes dialog messages and record transfers down a linked chain of binders, each handling its
 * part and calling the next. Attaching runs the same way: every Attach here sends WM_INITDIALOG on
 * to the following binder, and the end of the chain answers TRUE. A change made by the user takes
 * the other direction, from the control's binder straight to the root. Bind does not link a binder
 * into the chain; Append does.
 */
#include "core/framework/dlg_binder.h"

ClDlgBinder::~ClDlgBinder() {
  if (m_prev) m_prev->m_next = m_next;
  if (m_next) m_next->m_prev = m_prev;
}

void ClDlgBinder::OnChanged(UINT controlId, BOOL) {
  if (m_next) m_next->OnChanged(controlId, FALSE);
}

void ClDlgBinder::Detach() {
  // The rest goes first, because m_next is gone once this binder is deleted. In a chain A, B, C, C
  // is therefore deleted before B.
  DetachRest();
  if (m_autoDelete) delete this;
}

void ClDlgBinder::DetachRest() {
  ClDlgBinder* next = m_next;
  // Both links are cut before Detach, so the destructor of a deleted binder does not reach back
  // into this one.
  m_next = nullptr;
  if (!next) return;
  next->m_prev = nullptr;
  next->Detach();
}

int ClDlgBinder::OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return Attach(dialog, lParam);
  return m_next ? m_next->OnMessage(dialog, message, wParam, lParam) : 0;
}

void ClDlgBinder::Load(const void* record) {
  if (m_next) m_next->Load(record);
}

void ClDlgBinder::Store(void* record) {
  if (m_next) m_next->Store(record);
}

// The binder may bring followers of its own, but must not be in this chain already: that would
// close a loop and the walk would not end.
void ClDlgBinder::Append(ClDlgBinder* binder) {
  ClDlgBinder* last = this;
  while (last->m_next) last = last->m_next;
  last->m_next = binder;
  if (binder) binder->m_prev = last;
}

ClDlgBinderRoot::~ClDlgBinderRoot() { DetachRest(); }

BOOL ClDlgBinderRoot::Attach(HWND dialog, LPARAM lParam) {
  if (!m_window) m_window = dialog;
  return m_next ? m_next->OnMessage(dialog, WM_INITDIALOG, 0, lParam) : TRUE;
}

BOOL ClDlgBinderRoot::AttachAndLoad(HWND dialog, LPARAM lParam) {
  // Called by class name, so a derived Attach may use this method without calling itself.
  if (!ClDlgBinderRoot::Attach(dialog, lParam)) return FALSE;
  if (m_record) Load(m_record);
  return TRUE;
}

void ClCtrlBinder::Bind(ClDlgBinderRoot* root, int controlId, int recordOffset) {
  m_root = root;
  m_controlId = controlId;
  m_offset = recordOffset;
  // Before the dialog exists this stays null, and Attach looks the control up later.
  m_window = Dialog() ? ::GetDlgItem(Dialog(), controlId) : nullptr;
}

HWND ClCtrlBinder::Item(int id) const { return Dialog() && id >= 0 ? ::GetDlgItem(Dialog(), id) : nullptr; }

void ClCtrlBinder::Changed(BOOL tracking) {
  if (m_root) m_root->OnChanged(static_cast<UINT>(m_controlId), tracking);
}

BOOL ClCtrlBinder::Attach(HWND dialog, LPARAM lParam) {
  if (!m_window) m_window = ::GetDlgItem(dialog, m_controlId);
  return m_next ? m_next->OnMessage(dialog, WM_INITDIALOG, 0, lParam) : TRUE;
}

void ClCtrlBinder::Enable(BOOL enable) {
  if (m_window) ::EnableWindow(m_window, enable);
}

int ClCtrlBinder::OnCommand(HWND, WPARAM, LPARAM) { return 0; }

int ClCtrlBinder::OnNotify(HWND, NMHDR*) { return 0; }

int ClCtrlBinder::OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // A notification from this control stops here, so a later binder with the same id does not see
  // it. The unbound id -1 matches nothing, as LOWORD gives 0 to 65535.
  if (message == WM_NOTIFY && static_cast<int>(LOWORD(wParam)) == m_controlId)
    return OnNotify(dialog, reinterpret_cast<NMHDR*>(lParam));
  if (message == WM_COMMAND && static_cast<int>(LOWORD(wParam)) == m_controlId)
    return OnCommand(dialog, wParam, lParam);
  return ClDlgBinder::OnMessage(dialog, message, wParam, lParam);
}

void ClCheckBinder::SetValue(BYTE bits) {
  // The mask must be set first, since mask 0 drops all bits. With mask 0x06, bits 0x0A become
  // 0x02, and one remaining bit checks the box.
  m_bits = bits & m_mask;
  if (m_window) ::SendMessageA(m_window, BM_SETCHECK, m_bits ? BST_CHECKED : BST_UNCHECKED, 0);
}

BOOL ClCheckBinder::Attach(HWND dialog, LPARAM lParam) {
  const BOOL attached = ClCtrlBinder::Attach(dialog, lParam);
  // Shows a value that was set before the control had a window.
  SetValue(m_bits);
  return attached;
}

int ClCheckBinder::OnCommand(HWND, WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return TRUE;
  // A click sets all mask bits or none, and does so before the root is told, so its handler reads
  // the new value.
  m_bits = ::SendMessageA(m_window, BM_GETCHECK, 0, 0) == BST_CHECKED ? m_mask : 0;
  Changed(FALSE);
  return TRUE;
}

void ClCheckBinder::Load(const void* record) {
  if (record) SetValue(*At<BYTE>(record));
  ClCtrlBinder::Load(record);
}

void ClCheckBinder::Store(void* record) {
  if (record) {
    // Bits outside the mask survive, so several boxes can share a byte: 0xF5 with mask 0x06 and
    // bits 0x02 becomes 0xF3.
    BYTE* byte = At<BYTE>(record);
    *byte = static_cast<BYTE>((*byte & ~m_mask) | m_bits);
  }
  ClCtrlBinder::Store(record);
}
