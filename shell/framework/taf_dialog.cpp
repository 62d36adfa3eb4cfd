/*
 * Switches tool tips on after the base has set the dialog up, and answers both the ANSI and the
 * Unicode request for tip text; other notifications go to the base.
 */
#include "shell/framework/taf_dialog.h"

#include "core/framework/tool_tip_text.h"

BOOL CTAFDialog::OnInitDialog() {
  const BOOL focus = CTUIDialog::OnInitDialog();
  EnableToolTips(TRUE);
  return focus;
}

BOOL CTAFDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  const int code = header ? static_cast<int>(header->code) : 0;
  if (code == TTN_NEEDTEXTA || code == TTN_NEEDTEXTW) return FrameworkToolTipText(header, result);
  return CTUIDialog::OnNotify(wParam, lParam, result);
}
