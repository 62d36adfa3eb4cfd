/*
 * Gives tab pages tool tips from the string table and ties a record-bound page to its chain of
 * control binders. The chain gets each window message ahead of the page. A control change comes
 * back through Root, which marks the page modified, until OK or Apply stores the record and clears
 * the mark.
 */
#include "core/framework/taf_property_page.h"

#include "core/framework/tool_tip_text.h"

IMPLEMENT_DYNAMIC(CTAFPropertyPage, CTUITabPage)
IMPLEMENT_DYNAMIC(CTAFPropertyPageHandler, CTAFPropertyPage)

BOOL CTAFPropertyPage::OnInitDialog() {
  const BOOL focus = CTUITabPage::OnInitDialog();
  EnableToolTips(TRUE);
  return focus;
}

BOOL CTAFPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // A null header gives code 0, which matches neither tool tip code, so the base page handles it.
  const int code = header ? static_cast<int>(header->code) : 0;
  if (code == TTN_NEEDTEXTA || code == TTN_NEEDTEXTW) return FrameworkToolTipText(header, result);
  return CTUITabPage::OnNotify(wParam, lParam, result);
}

CTAFPropertyPageHandler::CTAFPropertyPageHandler(UINT templateId, UINT titleId, BOOL owned)
    : CTAFPropertyPage(templateId, titleId, owned) {}

CTAFPropertyPageHandler::~CTAFPropertyPageHandler() { m_root.Detach(); }

LRESULT CTAFPropertyPageHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The chain's answer reads the other way round here: 0 means it failed, while for the messages
    // below nonzero means it has consumed the message.
    if (m_root.OnMessage(m_hWnd, message, wParam, lParam) == 0) return 0;
    return CTAFPropertyPage::WindowProc(message, wParam, lParam);
  }
  if (m_root.OnMessage(m_hWnd, message, wParam, lParam)) return 1;
  return CTAFPropertyPage::WindowProc(message, wParam, lParam);
}

BOOL CTAFPropertyPageHandler::OnButton(UINT id, BOOL) {
  constexpr UINT kOk = 1, kApply = 6;
  return id == kOk || id == kApply ? Apply() : TRUE;
}

BOOL CTAFPropertyPageHandler::Apply() {
  // With no record bound nothing is stored, yet the page still counts as unmodified afterwards.
  if (m_root.GetRecord()) m_root.StoreRecord();
  SetModified(FALSE);
  return TRUE;
}

void CTAFPropertyPageHandler::Root::OnChanged(UINT controlId, BOOL tracking) {
  m_page->SetModified(TRUE);
  m_page->OnBinderChanged(controlId, tracking);
  ClDlgBinder::OnChanged(controlId, tracking);
}

BOOL CTAFPropertyPageHandler::Root::Attach(HWND dialog, LPARAM lParam) {
  // A page made again (the dialog run again) binds its new window.
  m_window = dialog;
  return AttachAndLoad(dialog, lParam);
}
