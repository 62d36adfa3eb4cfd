/*
 * Keeps the text in a string of its own and copies it to the edit field once that exists, so
 * SetText works before and after the dialog is created.
 */
#include "shell/framework/taf_property_page_log.h"

IMPLEMENT_DYNAMIC(CTAFPropertyPageLog, CTAFPropertyPage)

namespace {
constexpr DWORD kEditStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
}

CTAFPropertyPageLog::CTAFPropertyPageLog(UINT templateId, UINT titleId, const char* text)
    : CTAFPropertyPage(templateId, titleId, FALSE), m_text(text ? text : "") {}

void CTAFPropertyPageLog::SetText(const char* text) {
  m_text = text ? text : "";
  if (m_edit.m_hWnd) m_edit.SetWindowText(m_text.c_str());
}

void CTAFPropertyPageLog::PlaceEdit() {
  // WM_SIZE can arrive before OnInitDialog has created the edit field.
  if (!m_edit.m_hWnd) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::InflateRect(&client, -kInset, -kInset);
  ::MoveWindow(m_edit.m_hWnd, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
}

BOOL CTAFPropertyPageLog::OnInitDialog() {
  const BOOL focus = CTAFPropertyPage::OnInitDialog();
  // The field starts with an empty rectangle and gets its real place from PlaceEdit; if it cannot
  // be created, the page still opens without it.
  if (m_edit.Create(kEditStyle, RECT{0, 0, 0, 0}, this, kEditId)) {
    m_edit.SetWindowText(m_text.c_str());
    PlaceEdit();
  }
  return focus;
}

LRESULT CTAFPropertyPageLog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) PlaceEdit();
  return CTAFPropertyPage::WindowProc(message, wParam, lParam);
}
