// One export run of the plug-in list: progress display, exporter instance,
// export source, and the exporter's failures.
#include "core/exception.h"
#include "core/message_word.h"
#include "core/module.h"
#include "core/progress.h"
#include "playback/export_project.h"
#include "playback/export_source.h"
#include "playback/plugin_list.h"
#include "resources/VistrelleRizurez/resource_ids.h"

namespace {

// The progress display held open for one export and its model started:
// both end however the run ends, so the application is never left busy.
class ExportProgressScope {
 public:
  explicit ExportProgressScope(ClExportProgressHost& host) : m_host(host), m_progress(host.Open()) {}
  ~ExportProgressScope() {
    if (m_started) StopQuietly();
    m_host.Close();
  }
  ExportProgressScope(const ExportProgressScope&) = delete;
  ExportProgressScope& operator=(const ExportProgressScope&) = delete;

  ClProgress* Start() {
    if (m_progress) {
      m_progress->Start(nullptr);
      m_started = true;
    }
    return m_progress;
  }

 private:
  void StopQuietly() noexcept {
    try {
      m_progress->Stop();
    } catch (...) {  // an unwinding run keeps its own error
    }
  }

  ClExportProgressHost& m_host;
  ClProgress* m_progress;
  bool m_started = false;
};

}  // namespace

void ClPluginList::ReportExporterFailure() {
  ClModule::ShowRememberedMessage(GetWindow(), IDS_EXPORTER_FAILED | message_word::kError | message_word::kOkButton,
                                  message_options::kNoCheckBox);
}

void ClPluginList::ReportReleaseError(const ClException& error) { ClModule::ShowError(GetWindow(), error); }

int ClPluginList::RunExport(int n) {
  if (n < 0 || !m_project || !m_progress) return 0;
  ExportProgressScope display(*m_progress);
  ClProgress* progress = display.Start();
  ClPluginInstance* instance = nullptr;
  try {
    // An entry whose plug-in no longer loads makes no instance: nothing to run.
    instance = CreateInstance(static_cast<unsigned>(n));
    if (instance) {
      CExportSource source(*m_project, progress);
      instance->GetExporter()->Export(&source);
    }
  } catch (...) {  // the plug-in's failure, whether it made the instance or ran it
    ReportExporterFailure();
  }
  if (instance) {
    try {
      instance->Release();
    } catch (const ClException& error) {
      ReportReleaseError(error);
    }
  }
  return 1;
}
