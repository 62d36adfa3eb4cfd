/*
 * Keeps a page's title, chain links and modified flag, and passes changes on to the owning dialog.
 * The owner is null until the dialog sets it during its initialisation, so earlier calls only
 * store their values. The default handlers accept every button and page change, leaving refusal to
 * derived pages.
 */
#include "ui/tui/tui_tab_page.h"

#include <cstring>

#include "platform/resources.h"
#include "ui/tui/tui_tab_dialog.h"

IMPLEMENT_DYNAMIC(CTUITabPage, CTUIDialog)

namespace {

constexpr double kComputedProgress = -1.0;
constexpr int kTitleMax = 260;

}  // namespace

CTUITabPage::CTUITabPage(UINT templateId, UINT titleId, BOOL owned) : CTUIDialog(templateId) {
  InitTabPage(MAKEINTRESOURCEA(templateId), titleId, owned);
}

void CTUITabPage::InitTabPage(LPCSTR pageTemplate, UINT titleId, BOOL owned) {
  m_template = pageTemplate;
  m_titleId = titleId;
  m_owned = owned;
  m_progressPosition = kComputedProgress;
  m_owner = nullptr;
  m_modified = FALSE;
  // By default the chain follows page order: page 2 links back to 1 and on to 3.
  m_previous = {-1, kLinkRelative};
  m_next = {1, kLinkRelative};
}

BOOL CTUITabPage::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent, void* dialogInit,
                                 HINSTANCE instance) {
  return CreatePatched(dialogTemplate, parent, dialogInit, instance, true);
}

BOOL CTUITabPage::OnButton(UINT, BOOL) { return TRUE; }
BOOL CTUITabPage::OnKillActive() { return TRUE; }
BOOL CTUITabPage::OnSetActive() { return TRUE; }

BOOL CTUITabPage::GetTitle(char* buffer, int size) const {
  if (!buffer || size <= 0) return FALSE;
  if (m_titleId == 0) {
    buffer[0] = '\0';
    // Before the window exists this gives FALSE and an empty buffer; an empty window text still
    // counts as success.
    return m_hWnd && ::GetWindowTextA(m_hWnd, buffer, size) >= 0;
  }
  char text[kTitleMax + 1] = "";
  const int length = ::LoadStringA(GetResourceModule(), m_titleId, text, sizeof text);
  // The terminator needs room too: a title of 20 characters requires a size of 21.
  if (length <= 0 || length >= size) return FALSE;
  std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
  return TRUE;
}

void CTUITabPage::EnableButton(UINT id, BOOL enable) {
  if (m_owner) m_owner->EnableButton(id, enable);
}

void CTUITabPage::SetModified(BOOL modified) {
  // Compared as truth values, so 1 and 5 are the same state and the owner hears only of real
  // changes.
  if ((m_modified != FALSE) == (modified != FALSE)) return;
  m_modified = modified;
  if (m_owner) m_owner->OnPageModified(modified);
}

void CTUITabPage::SetPreviousPage(int step, int kind) {
  m_previous = {step, kind};
  if (m_owner) m_owner->RefreshNav();
}

void CTUITabPage::SetNextPage(int step, int kind) {
  m_next = {step, kind};
  if (m_owner) m_owner->RefreshNav();
}
