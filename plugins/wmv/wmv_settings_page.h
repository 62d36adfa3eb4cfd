// The export wizard's first page: the preset list of the show's aspect
// ratio with the selected preset's description. Next needs a preset.
#pragma once

#include "core/framework/taf_property_page.h"
#include "plugins/wmv/wmv_exporter.h"
#include "plugins/wmv/wmv_preset_list.h"

class CWmvSettingsPage : public CTAFPropertyPageHandler {
 public:
  explicit CWmvSettingsPage(WmvExportJob& job);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnBinderChanged(UINT controlId, BOOL tracking) override;

 private:
  // A listed preset that was loaded for the export.
  bool IsUsable(int index) const;
  void EnableNext();

  WmvExportJob& m_job;
  CWmvPresetList m_list;
};
