/*
 * Carries out the host's export call: it restores the user's last choices from the registry, loads
 * the presets that fit the show's aspect ratio, hands the job to the registered wizard and stores
 * the choices again. Job and status live on Export's stack, so the wizard has to end its worker
 * before it returns. Progress, result text and the cancel flag cross threads, each behind a lock.
 */
#include "plugins/wmv/wmv_exporter.h"

#include <atomic>
#include <cstring>

#include "core/path_aliases.h"
#include "core/path_compare.h"
#include "core/path_files.h"
#include "core/registry_access.h"
#include "plugins/wmv/plg_module.h"

namespace {

std::atomic<WmvExportWizardFunction> g_wizard{nullptr};
const char kExportKey[] = "GUI\\ExportWMV";
constexpr DWORD kNoPresetRemembered = 1000;

void CopyText(char* target, size_t size, const char* text) {
  // strncpy writes no terminator when the text fills the space, hence the explicit one on the next
  // line.
  std::strncpy(target, text ? text : "", size - 1);
  target[size - 1] = '\0';
}

}  // namespace

void WmvExportStatus::SetProgress(double percent) {
  ClAutoLock guard(lock);
  progress = percent;
}

double WmvExportStatus::GetProgress() {
  ClAutoLock guard(lock);
  return progress;
}

void WmvExportStatus::SetResultText(const char* text) {
  ClAutoLock guard(lock);
  CopyText(resultText, sizeof resultText, text);
}

void WmvSetExportWizard(WmvExportWizardFunction wizard) { g_wizard.store(wizard); }

void CWmvExporter::Cancel() {
  ClAutoLock guard(m_lock);
  m_cancel = 1;
}

bool CWmvExporter::IsCancelled() {
  ClAutoLock guard(m_lock);
  return m_cancel != 0;
}

ClString WmvDefaultOutputPath(const char* lastExportLocation) {
  ClString folder;
  const char* last = lastExportLocation ? lastExportLocation : "";
  const char* end = nullptr;
  // Remembers the position just after the last separator: "C:\Videos\a.wmv" keeps "C:\Videos\". A
  // text without any separator falls back to the user's folder.
  for (const char* p = last; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') end = p + 1;
  if (end) {
    folder = ClString(last);
    folder.GetBuffer()[end - last] = '\0';
    folder = ClString(folder.GetText());
  } else {
    folder = ExpandPath("{USR}");
    folder = ClString("%s%c", folder.GetText(), PathSeparatorOf(folder.GetText()));
  }
  ClString path("%sUntitled.wmv", folder.GetText());
  for (int n = 1; PathTaken(path); ++n) path = ClString("%sUntitled%d.wmv", folder.GetText(), n);
  return path;
}

int CWmvExporter::Export(PLGExportSource* source) {
  CPlgModuleBase* module = CPlgModuleBase::GetRegistered();
  if (!source) {
    if (module) module->ReportError(WMV_MSG_INIT_FAILED);
    return 0;
  }
  WmvExportStatus status;
  WmvExportJob job;
  job.exporter = this;
  job.source = source;
  job.status = &status;
  try {
    char last[MAX_PATH] = "";
    RegReadUser(REG_SZ, kExportKey, "LastExportLocation", last, sizeof last, "");
    CopyText(job.outputPath, sizeof job.outputPath, WmvDefaultOutputPath(last));
    // 1000 stands for "nothing stored" and becomes -1, the job's value for no selection.
    DWORD index = kNoPresetRemembered;
    RegReadUser(REG_DWORD, kExportKey, "ProfileIndex", &index, sizeof index, &kNoPresetRemembered);
    job.selectedPreset = index == kNoPresetRemembered ? -1 : static_cast<int>(index);
    if (!WmvLoadPresets(WmvPresetFilePath(), WmvPresetSection(source->GetAspectRatio()), job.presets)) {
      WmvFreePresets(job.presets);
      if (module) module->ReportError(WMV_MSG_INIT_FAILED);
      return 0;
    }
    if (WmvExportWizardFunction wizard = g_wizard.load()) wizard(job);
  } catch (...) {
    // The table holds owned pointers, so the presets are freed on this path too before the
    // exception goes on to the caller.
    WmvFreePresets(job.presets);
    throw;
  }
  WmvFreePresets(job.presets);
  // A selection of -1 is stored as 0xFFFFFFFF and turns back into -1 when it is next read. Both
  // values are written whether or not the wizard's export succeeded.
  const DWORD remembered = static_cast<DWORD>(job.selectedPreset);
  RegWriteUser(REG_DWORD, kExportKey, "ProfileIndex", &remembered, sizeof remembered);
  RegWriteUser(REG_SZ, kExportKey, "LastExportLocation", job.outputPath,
               static_cast<DWORD>(std::strlen(job.outputPath)));
  return 1;
}
