// One export run of the plug-in list: progress display, exporter instance,
// export source, and the exporter's failures.
#include "core/exception.h"
#include "core/message_box.h"
#include "core/module.h"
#include "core/progress.h"
#include "playback/export_source.h"
#include "playback/plugin_list.h"
#include "resources/VistrelleRizurez/resource_ids.h"

namespace {

// Error category, an OK button, no remembered answer.
constexpr UINT kErrorCategory = 2u << 16;
constexpr UINT kOkButton = 1u << 20;

}  // namespace

void ClPluginList::ReportExporterFailure() {
  ClModule::ShowRememberedMessage(GetWindow(), IDS_EXPORTER_FAILED | kErrorCategory | kOkButton,
                                  ClMessageBox::kNoCheckBox);
}

void ClPluginList::ReportReleaseError(const ClException& error) { ClModule::ShowError(GetWindow(), error); }

int ClPluginList::RunExport(int n) {
  if (n < 0 || !m_project || !m_progress) return 0;
  ClProgress* progress = m_progress->Open();
  if (progress) progress->Start(nullptr);
  // An entry whose plug-in no longer loads makes no instance: nothing to run.
  if (ClPluginInstance* instance = CreateInstance(static_cast<unsigned>(n))) {
    try {
      CExportSource source(*m_project, progress);
      instance->GetExporter()->Export(&source);
    } catch (...) {
      ReportExporterFailure();
    }
    try {
      instance->Release();
    } catch (const ClException& error) {
      ReportReleaseError(error);
    }
  }
  if (progress) progress->Stop();
  m_progress->Close();
  return 1;
}
