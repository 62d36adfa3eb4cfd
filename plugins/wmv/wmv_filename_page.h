// The export wizard's second page: the output file, chosen with the save
// dialog.
#pragma once

#include "core/framework/taf_property_page.h"
#include "plugins/wmv/wmv_exporter.h"

class CWmvFilenamePage : public CTAFPropertyPageHandler {
 public:
  explicit CWmvFilenamePage(WmvExportJob& job);

  BOOL OnInitDialog() override;

 protected:
  void OnSaveAs();
  DECLARE_MESSAGE_MAP()

 private:
  WmvExportJob& m_job;
};
