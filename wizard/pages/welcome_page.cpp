/*
 * Sets the greeting and gives the New and Open buttons their pictures from one bitmap strip. If
 * the strip cannot be loaded, the page still opens, with the buttons left as the template made
 * them.
 */
#include "wizard/pages/welcome_page.h"

#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"
#include "ui/tui/tui_api.h"
#include "wizard/wizard_pictures.h"

CWelcomePage::CWelcomePage() : CWizardPage(IDD_WELCOME_PAGE) {
  m_backgroundId = IDB_WELCOME_CORNER;
  SetHelpId(kHelpId);
}

BOOL CWelcomePage::OnInitDialog() {
  CWizardPage::OnInitDialog();
  char text[256] = "";
  ClModule::LoadString(IDS_WELCOME_TEXT, text, sizeof text);
  SetDlgItemTextA(m_hWnd, IDC_WELCOME_TEXT, text);
  HIMAGELIST pictures = ImageList_LoadImageA(ClModule::GetInstance(), MAKEINTRESOURCEA(IDB_WELCOME_BUTTONS),
                                             kLargeButtonCell, 0, kPictureMask, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (pictures) {
    // Both buttons get the same image list and differ in the first picture named: 0 for New, 3 for
    // Open.
    constexpr int kNewPicture = 0, kOpenPicture = 3, kOneSet = 1;
    SendDlgItemMessageA(m_hWnd, ID_FILE_NEW, TUI_BM_SETIMAGELIST, ButtonPictures(kOneSet, kNewPicture),
                        reinterpret_cast<LPARAM>(pictures));
    SendDlgItemMessageA(m_hWnd, ID_FILE_OPEN, TUI_BM_SETIMAGELIST, ButtonPictures(kOneSet, kOpenPicture),
                        reinterpret_cast<LPARAM>(pictures));
    // The page keeps no handle to the list, so it is released once both buttons have had their
    // message.
    ImageList_Destroy(pictures);
  }
  return TRUE;
}
