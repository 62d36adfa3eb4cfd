// The last step: one large button per exporter plug-in found at start-up
// (at most ten), each running its exporter over the show under the
// progress dialog. Next leads nowhere: the step list ends here.
#pragma once

#include "wizard/pages/wizard_list_page.h"

class ClPluginEntry;
class ClPluginList;

class COutputPage : public CWizardListPage {
 public:
  static constexpr UINT kHelpId = 16;
  static constexpr int kMaxExporters = 10;
  // The picture of an exporter that brings none.
  static constexpr WORD kGenericExporterImage = 6;
  // The step Next names: past the last, so no page.
  static constexpr int kNoNextStep = 10001;

  // The items come from the plug-in list as it is now.
  explicit COutputPage(ClPluginList& plugins);

 protected:
  void OnExport(UINT id);
  void OnUpdateExport(CCmdUI* state);

  DECLARE_MESSAGE_MAP()

 private:
  // The image of the entry's button: its plug-in's picture, else the
  // generic one.
  WORD ExporterImage(ClPluginEntry& entry);

  ClPluginList& m_plugins;
};
