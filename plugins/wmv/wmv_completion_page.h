// The export wizard's last page: the result, and buttons that play the
// file, open its folder or send it by e-mail.
#pragma once

#include "core/framework/taf_property_page.h"
#include "plugins/wmv/wmv_exporter.h"

class CWmvCompletionPage : public CTAFPropertyPageHandler {
 public:
  explicit CWmvCompletionPage(WmvExportJob& job);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

 protected:
  void OnPlay();
  void OnOpenFolder();
  void OnSendMail();
  DECLARE_MESSAGE_MAP()

 private:
  // Shows the string through the host's message box, as the plug-in's errors are.
  void ReportFailure(UINT textId);

  WmvExportJob& m_job;
};
