#include "plugins/wmv/wmv_export_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/native_path.h"

namespace {

// "XXXXXX" becomes a unique name; the extension keeps the file a video's.
constexpr char kTempName[] = "~export-XXXXXX.wmv";
constexpr int kTempSuffixLength = 4;  // ".wmv"
constexpr mode_t kNewFileMode = 0644;

// The length of the folder part of a path (up to its last separator).
size_t FolderLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  const char* last = slash > backslash ? slash : backslash;
  return last ? static_cast<size_t>(last - path + 1) : 0;
}

}  // namespace

int WmvExportToTarget(WmvExportJob& job, WmvExportStatus& status) {
  CWmvExporter* exporter = job.exporter;
  if (!exporter || job.selectedPreset < 0 || job.selectedPreset >= kWmvMaxPresets) return 0;
  WmvPreset* preset = job.presets[job.selectedPreset];
  WmvExportJob work = job;
  const size_t folder = FolderLength(job.outputPath);
  if (folder + sizeof kTempName > sizeof work.outputPath) return 0;
  std::memcpy(work.outputPath + folder, kTempName, sizeof kTempName);
  // The unique name is made on the file system's form of the path; the
  // name part is the same in both forms.
  std::string temp = VrNativePath(work.outputPath);
  // A folder that is not there yet (the user's documents on a new account)
  // is made, as saving a file there would.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(temp).parent_path(), ignored);
  const int fd = mkstemps(temp.data(), kTempSuffixLength);
  if (fd < 0) return 0;
  // The export takes the permissions of the file it replaces, else the usual ones.
  struct stat target {};
  fchmod(fd, stat(VrNativePath(job.outputPath).c_str(), &target) == 0 ? target.st_mode & 07777 : kNewFileMode);
  close(fd);
  std::memcpy(work.outputPath + folder, temp.c_str() + temp.size() - (sizeof kTempName - 1), sizeof kTempName - 1);

  const int exported = exporter->RunExport(job.source, work, preset, status);
  const bool keep =
      exported == 1 && !exporter->IsCancelled() && std::rename(temp.c_str(), VrNativePath(job.outputPath).c_str()) == 0;
  if (!keep) std::remove(temp.c_str());
  return keep ? 1 : 0;
}
