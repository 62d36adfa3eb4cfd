/*
 * Binds the preset list to the wizard page and keeps the job's selected preset in step with it. A
 * change in the list goes into the job at once and again when the page is left, and Next is
 * enabled only while that index is usable.
 */
#include "plugins/wmv/wmv_settings_page.h"

#include "core/module.h"
#include "resources/Vidmarrow/resource_ids.h"
#include "ui/tui/tui_tab_dialog.h"

CWmvSettingsPage::CWmvSettingsPage(WmvExportJob& job)
    : CTAFPropertyPageHandler(IDD_WMV_SETTINGS_PAGE, 0, FALSE), m_job(job) {
  SetResourceModule(ClModule::GetInstance());
  m_list.Bind(&m_root, IDC_WMV_PRESETS, 0);
  m_root.Append(&m_list);
  const double aspect = job.source ? job.source->GetAspectRatio() : 0;
  m_list.SetSource(WmvPresetFilePath(), WmvPresetSection(aspect));
  m_list.SetDescriptionControl(IDC_WMV_DESCRIPTION);
}

// The range test comes first, so that a remembered -1, or an index from a longer list, never
// reaches the array.
bool CWmvSettingsPage::IsUsable(int index) const {
  return index >= 0 && index < kWmvMaxPresets && m_job.presets[index] && m_list.IsListed(index);
}

BOOL CWmvSettingsPage::OnInitDialog() {
  const BOOL focus = CTAFPropertyPageHandler::OnInitDialog();
  // A remembered index that names no loaded, listed preset means none.
  if (!IsUsable(m_job.selectedPreset)) m_job.selectedPreset = -1;
  return focus;
}

void CWmvSettingsPage::EnableNext() { EnableButton(kTabNext, IsUsable(m_job.selectedPreset)); }

BOOL CWmvSettingsPage::OnSetActive() {
  EnableButton(kTabOk, FALSE);
  // The list takes the job's index before Next is judged.
  m_list.SetValue(m_job.selectedPreset);
  EnableNext();
  return TRUE;
}

BOOL CWmvSettingsPage::OnKillActive() {
  m_job.selectedPreset = m_list.GetValue();
  return TRUE;
}

void CWmvSettingsPage::OnBinderChanged(UINT, BOOL) {
  m_job.selectedPreset = m_list.GetValue();
  EnableNext();
}
