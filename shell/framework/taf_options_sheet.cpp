/*
 * Runs an options dialog that adds the default buttons only when the caller has added none, and
 * passes a Help click to the base class when the context help declines it.
 */
#include "shell/framework/taf_options_sheet.h"

#include "shell/framework/context_help.h"

CTAFOptionsSheet::CTAFOptionsSheet(const char* caption) { SetCaption(caption); }

int CTAFOptionsSheet::RunModal(UINT options) {
  if (m_buttons.empty()) AddDefaultButtons();
  return CTUITabDialog::RunModal(options);
}

BOOL CTAFOptionsSheet::OnInitDialog() {
  const BOOL focus = CTUITabDialog::OnInitDialog();
  EnableToolTips(TRUE);
  return focus;
}

BOOL CTAFOptionsSheet::OnButton(UINT id) {
  if (id == kTabHelp && AskFrameworkContextHelp(GetHelpId())) return TRUE;
  return CTUITabDialog::OnButton(id);
}
