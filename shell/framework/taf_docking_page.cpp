/*
 * Copies docking options into the page's buttons when it opens, and back when OK or Apply is
 * pressed. A click on one of these buttons marks the page modified, and Store clears the mark. The
 * options are written through the caller's pointer, so they must outlive the page's use; with a
 * null pointer nothing is filled in or stored.
 */
#include "shell/framework/taf_docking_page.h"

#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/classlib/frame_wnd.h"
#include "ui/tui/tui_tab_dialog.h"

namespace {

struct PositionButton {
  int id;
  DWORD align;
};
constexpr PositionButton kPositions[] = {{IDC_DOCK_RIGHT, CBRS_ALIGN_RIGHT},
                                         {IDC_DOCK_LEFT, CBRS_ALIGN_LEFT},
                                         {IDC_DOCK_BOTTOM, CBRS_ALIGN_BOTTOM},
                                         {IDC_DOCK_TOP, CBRS_ALIGN_TOP}};

// The range test relies on the ids: right must be the lowest of the four positions and top the
// highest.
bool IsPageControl(int id) {
  return id == IDC_DOCK_FORCE_FLOATING || id == IDC_DOCK_FORCE_DOCKED || id == IDC_DOCK_SHOW_CLOSE ||
         (id >= IDC_DOCK_RIGHT && id <= IDC_DOCK_TOP);
}

}  // namespace

CTAFDockingPage::CTAFDockingPage(TAFDockingOptions* options)
    : CTAFPropertyPage(IDD_DOCKING, 0, FALSE), m_options(options) {}

BOOL CTAFDockingPage::OnInitDialog() {
  const BOOL focus = CTAFPropertyPage::OnInitDialog();
  if (!m_options) return focus;
  ::CheckDlgButton(m_hWnd, IDC_DOCK_FORCE_FLOATING, m_options->forceFloating ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_DOCK_FORCE_DOCKED, m_options->forceDocked ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_DOCK_SHOW_CLOSE, m_options->showCloseButton ? BST_CHECKED : BST_UNCHECKED);
  // A position of 0, the default, matches no entry and leaves all four unchecked.
  for (const PositionButton& button : kPositions)
    ::CheckDlgButton(m_hWnd, button.id, m_options->position == button.align ? BST_CHECKED : BST_UNCHECKED);
  return focus;
}

void CTAFDockingPage::Store() {
  if (!m_options || !m_hWnd) return;
  m_options->forceFloating = ::IsDlgButtonChecked(m_hWnd, IDC_DOCK_FORCE_FLOATING) == BST_CHECKED;
  m_options->forceDocked = ::IsDlgButtonChecked(m_hWnd, IDC_DOCK_FORCE_DOCKED) == BST_CHECKED;
  m_options->showCloseButton = ::IsDlgButtonChecked(m_hWnd, IDC_DOCK_SHOW_CLOSE) == BST_CHECKED;
  // With no position checked, the earlier one is kept.
  for (const PositionButton& button : kPositions)
    if (::IsDlgButtonChecked(m_hWnd, button.id) == BST_CHECKED) m_options->position = button.align;
  SetModified(FALSE);
}

BOOL CTAFDockingPage::OnButton(UINT id, BOOL current) {
  // Stored first, so the options are current when the base handles the button.
  if (id == kTabOk || id == kTabApply) Store();
  return CTAFPropertyPage::OnButton(id, current);
}

BOOL CTAFDockingPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && IsPageControl(LOWORD(wParam))) SetModified(TRUE);
  return CTAFPropertyPage::OnCommand(wParam, lParam);
}
