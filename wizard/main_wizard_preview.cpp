// The main wizard's side area: the help pane and the preview in its four
// modes.
#include <algorithm>

#include "platform/win/win.h"
#include "ui/tui/tui_entry_points.h"
#include "wizard/main_wizard_dlg.h"

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

// Asking the page through OnKillActive comes before any change, so a refusal returns 0 with the
// buttons, help pane and mode untouched. When the full preview is already on, the call returns 1
// without asking the page a second time.
int CMainWizardDlg::TogglePreview(int on) {
  CTUITabPage* page = GetPage(GetCurrentPage());
  if (on) {
    if (m_previewMode == kFullPreview) return 1;
    if (page && !page->OnKillActive()) return 0;
    if (m_helpPane && ::IsWindowVisible(m_helpPane)) ::ShowWindow(m_helpPane, SW_HIDE);
    ShowButtons(false);
    SetPreviewMode(kFullPreview);
    EnableCloseButton(m_hWnd, FALSE);
    // ShowProject is called only when the player is on another source; a player already on the
    // project goes straight to Play.
    if (m_player.GetCurrentSourceIndex() != PREVIEW_SOURCE_PROJECT) m_player.ShowProject();
    m_player.EnablePresent();
    m_player.Play(1);
    return 1;
  }
  EnableCloseButton(m_hWnd, TRUE);
  SetPreviewMode(kNoPreview);
  // The welcome step keeps the help pane hidden, so only the other steps get it back.
  if (m_helpPane && GetCurrentPage() != kWelcomeStep) ::ShowWindow(m_helpPane, SW_SHOW);
  ShowButtons(true);
  // The page was deactivated on the way in, so it is activated again here and its answer becomes
  // the result; without a page the result is TRUE.
  return page ? page->OnSetActive() : TRUE;
}

// A call with the current mode returns at once, even with another rectangle or page, so moving a
// page preview means passing through kNoPreview first. The old mode is torn down before the new
// one is built because the page and full modes share the one m_bar.
void CMainWizardDlg::SetPreviewMode(int mode, const RECT* rect, CWnd* page) {
  if (mode == m_previewMode) return;
  LeavePreviewMode(m_previewMode);
  m_previewMode = mode;
  EnterPreviewMode(mode, rect, page);
}

// Only the page mode destroys its display here, since that display was created in the page's
// window. The style and full modes leave theirs to EnterPreviewMode, which destroys it for
// kNoPreview.
void CMainWizardDlg::LeavePreviewMode(int mode) {
  switch (mode) {
    case kStylePreview:
      if (m_helpPane)
        ::SetWindowPos(m_helpPane, nullptr, m_sideRect.left, m_sideRect.top, Width(m_sideRect), Height(m_sideRect),
                       SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case kPagePreview:
      m_player.DestroyDisplay();
      [[fallthrough]];
    case kFullPreview:
      m_bar.DetachPlayer();
      // The page mode may have been entered without a usable rectangle or page, in which case no
      // bar window exists.
      if (m_bar.m_hWnd) m_bar.DestroyWindow();
      break;
    default:
      break;
  }
}

void CMainWizardDlg::EnterPreviewMode(int mode, const RECT* rect, CWnd* page) {
  switch (mode) {
    case kNoPreview:
      m_player.DestroyDisplay();
      break;
    case kStylePreview: {
      // A 4:3 picture at the top of the side area, the help below it.
      const RECT& side = m_sideRect;
      // Multiplying before dividing keeps the integer result close: a side area 202 wide gives 606
      // / 4 = 151 rows.
      const RECT display{side.left, side.top, side.right, side.top + Width(side) * 3 / 4};
      m_player.CreateDisplay(m_hWnd, display);
      // The help pane gets the height that remains, held at 0 when the picture is taller than the
      // side area: 120 high with a 150 high picture would otherwise give -30.
      if (m_helpPane)
        ::SetWindowPos(m_helpPane, nullptr, side.left, display.bottom, Width(side),
                       std::max(0, static_cast<int>(side.bottom - display.bottom)), SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case kPagePreview: {
      // The mode is already recorded as kPagePreview at this point, but neither bar nor display is
      // made.
      if (!rect || !page || !page->m_hWnd) break;
      m_bar.Create(page, CPlaybackBar::kNoCloseButton);
      m_player.AttachView(&m_bar);
      RECT bar{};
      ::GetWindowRect(m_bar.m_hWnd, &bar);
      // The bar has to exist first because its window height divides the rectangle. With 300 rows
      // and a bar of 40, the display gets 260; with only 30 rows the bar takes them all and the
      // display has height 0.
      const int barHeight = std::min(Height(bar), Height(*rect));
      const RECT display{rect->left, rect->top, rect->right, rect->bottom - barHeight};
      m_player.CreateDisplay(page->m_hWnd, display);
      m_bar.Place(RECT{rect->left, display.bottom, rect->right, rect->bottom});
      break;
    }
    case kFullPreview: {
      DestroyMessageControls();
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      // The side area widened to the right edge, with the side area's margin
      // on both sides; the player letterboxes the show in it.
      const int margin = m_sideRect.left;
      m_player.CreateDisplay(m_hWnd, RECT{m_sideRect.left, m_sideRect.top, client.right - margin, m_sideRect.bottom});
      m_bar.Create(this, 0);
      m_player.AttachView(&m_bar);
      m_bar.Place(m_buttonStrip);
      break;
    }
    default:
      break;
  }
}

void CMainWizardDlg::CreateSidePane(int left, int top, int right, int bottom) {
  // The pane's window type: a bare child of the wizard in the side area.
  constexpr DWORD kPaneMembers =
      HHWIN_PARAM_PROPERTIES | HHWIN_PARAM_STYLES | HHWIN_PARAM_EXSTYLES | HHWIN_PARAM_RECT | HHWIN_PARAM_SHOWSTATE;
  constexpr DWORD kPaneProperties =
      HHWIN_PROP_NOTITLEBAR | HHWIN_PROP_NODEF_STYLES | HHWIN_PROP_NODEF_EXSTYLES | HHWIN_PROP_NO_TOOLBAR;
  constexpr DWORD kPaneOwnStyle = 0x0400;  // the help window's own style bit the design sets
  constexpr DWORD kPaneStyles = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kPaneOwnStyle;
  HH_WINTYPE type{};
  type.cbStruct = sizeof type;
  type.pszType = kHelpWindowType;
  type.fsValidMembers = kPaneMembers;
  type.fsWinProperties = kPaneProperties;
  type.pszCaption = "";
  type.dwStyles = kPaneStyles;
  type.dwExStyles = 0;
  type.rcWindowPos = RECT{left, top, right, bottom};
  type.nShowState = SW_SHOW;
  // The window type is defined before the topic is opened, so that the help window can be created
  // with these child styles and this rectangle. fsValidMembers names the fields HTML Help is to
  // read.
  HtmlHelpA(m_hWnd, m_helpPath.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
  m_helpPane = HtmlHelpA(m_hWnd, m_helpPath.c_str(), HH_HELP_CONTEXT, kFirstHelpTopic);
  if (m_helpPane) SetWindowLongA(m_helpPane, GWL_ID, kTabSidePaneId);
}

void CMainWizardDlg::ShowHelpTopic(UINT topic) {
  // Topic 0 leaves the pane on whatever it shows.
  if (m_helpPane && topic) HtmlHelpA(m_hWnd, m_helpPath.c_str(), HH_HELP_CONTEXT, topic);
}

void CMainWizardDlg::DestroyHelpPane() {
  // The handle may outlive its window, so it is checked before use; clearing it afterwards makes
  // the other methods skip the pane.
  if (m_helpPane && ::IsWindow(m_helpPane)) ::DestroyWindow(m_helpPane);
  m_helpPane = nullptr;
}
