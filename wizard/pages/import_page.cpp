/*
 * Hosts the storyboard, passes it the commands the page does not handle itself, and lets the
 * number of scenes decide where the wizard's Next leads. UpdateNextLink makes that decision when
 * the page is set up, at each activation and whenever a project is loaded or a scene comes or
 * goes.
 */
#include "wizard/pages/import_page.h"

#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "shell/app/slideshow_app.h"
#include "show/change_codes.h"
#include "ui/tui/tui_api.h"
#include "ui/tui/tui_tab_dialog.h"
#include "wizard/dialogs/card_import_dlg.h"
#include "wizard/wizard_pictures.h"

BEGIN_MESSAGE_MAP(CImportPage, CWizardPage)
ON_BN_CLICKED(IDC_IMPORT_CARD, CImportPage::OnCard)
ON_UPDATE_COMMAND_UI(IDC_IMPORT_CARD, CWizardPage::OnUpdateEnableWhenNotBusy)
END_MESSAGE_MAP()

CImportPage::CImportPage() : CWizardPage(IDD_IMPORT_PAGE) {
  for (UINT id :
       {static_cast<UINT>(ID_INSERT_SCENES), static_cast<UINT>(ID_DELETE_SCENES), static_cast<UINT>(IDC_IMPORT_CARD)})
    AddCommandId(id);
}

BOOL CImportPage::OnInitDialog() {
  CWizardPage::OnInitDialog();
  SetHelpId(kHelpId);
  // The storyboard takes the place of its placeholder.
  if (HWND place = ::GetDlgItem(m_hWnd, IDC_STORYBOARD_PLACE)) {
    RECT rect{};
    ::GetWindowRect(place, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    ::DestroyWindow(place);
    constexpr UINT kNoControlId = static_cast<UINT>(-1);
    m_storyboard.Create(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE, rect, this, kNoControlId);
    // The page's own message map knows just the card button; inserting and deleting scenes is left
    // to the storyboard.
    SetCommandTarget(&m_storyboard);
  }
  HIMAGELIST pictures = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_IMPORT_BUTTONS),
                                             kLargeButtonCell, 0, kPictureMask, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (pictures) {
    constexpr int kOneSet = 1;
    const struct {
      int id;
      // Each button has three pictures in a row, hence 0, 3 and 6.
      int first;
    } buttons[] = {{ID_INSERT_SCENES, 0}, {IDC_IMPORT_CARD, 3}, {ID_DELETE_SCENES, 6}};
    for (const auto& b : buttons)
      SendDlgItemMessageA(m_hWnd, b.id, TUI_BM_SETIMAGELIST, ButtonPictures(kOneSet, b.first),
                          reinterpret_cast<LPARAM>(pictures));
    ImageList_Destroy(pictures);
  }
  UpdateNextLink();
  return TRUE;
}

BOOL CImportPage::OnSetActive() {
  m_storyboard.Refresh();
  UpdateNextLink();
  return CWizardPage::OnSetActive();
}

int CImportPage::OnChange(int code, int param) {
  // Of the changes reported, these are the ones taken to affect the scene count.
  if (code == CHANGE_PROJECT_LOADED || code == CHANGE_SCENE_INSERTED || code == CHANGE_SCENE_REMOVED) UpdateNextLink();
  return CWizardPage::OnChange(code, param);
}

// With scenes, Next goes one step on from here; an empty show has nothing to configure and jumps
// to a fixed step instead. While work is running, both buttons are switched off after the link is
// set.
void CImportPage::UpdateNextLink() {
  CSlideshowApp* app = CSlideshowApp::Get();
  if (app && app->GetSceneCount() > 0) {
    SetNextPage(1, kLinkRelative);
    if (CAppBusyState::Get().GetBusy() != CAppBusyState::kIdle) {
      EnableButton(kTabNext, FALSE);
      EnableButton(kTabPrevious, FALSE);
    }
  } else {
    SetNextPage(kOpenEndStep, kLinkAbsolute);
  }
}

void CImportPage::OnCard() {
  // Tested here too, since the button's disabled state may lag behind the start of other work.
  if (CAppBusyState::Get().GetBusy() != CAppBusyState::kIdle) return;
  CCardImportDlg dialog(this);
  dialog.DoModal();
}
