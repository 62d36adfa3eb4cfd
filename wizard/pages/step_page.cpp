/*
 * Fills a step's window from string resources: the title comes from the id given to the
 * constructor and the body from one string shared by all such steps, both read through the same
 * buffer.
 */
#include "wizard/pages/step_page.h"

#include "core/module.h"
#include "resources/VistrelleRizurez/resource_ids.h"

CStepPage::CStepPage(UINT titleStringId, UINT helpId, UINT backgroundId)
    : CWizardPage(IDD_STEP_PAGE), m_titleStringId(titleStringId) {
  m_backgroundId = backgroundId;
  SetHelpId(helpId);
}

BOOL CStepPage::OnInitDialog() {
  const BOOL result = CWizardPage::OnInitDialog();
  char text[128] = "";
  ClModule::LoadString(m_titleStringId, text, sizeof text);
  SetWindowTextA(m_hWnd, text);
  ClModule::LoadString(IDS_STEP_COMING, text, sizeof text);
  SetDlgItemTextA(m_hWnd, IDC_STEP_TEXT, text);
  return result;
}
