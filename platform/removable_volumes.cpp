/*
 * Filters a mount table down to the rows whose source resolves to a removable block device, labels
 * each from the device links, and then appends the desktop's camera mounts. The reading function
 * takes the table's text and each folder as parameters, so it also runs on a made-up tree. The
 * listing function feeds it this machine's paths, unless a test list is set, which it returns
 * unchanged. A device that can't be resolved drops its row, and a folder that can't be opened
 * counts as empty.
 */
#include "platform/removable_volumes.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::mutex g_testLock;
// Guarded by g_testLock. A list that is set but empty means "no volumes", which differs from no
// list at all.
std::optional<std::vector<VrVolume>> g_testVolumes;

// Mount tables escape blanks and backslashes as "\" and three octal digits.
std::string UnescapeOctal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // All three digits must lie inside the text: "\040" becomes a blank, while a cut-off "\04" at
    // the end stays as it is.
    if (text[i] == '\\' && i + 3 < text.size() &&
        text.substr(i + 1, 3).find_first_not_of("01234567") == std::string::npos) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Device links name labels with "\xHH" escapes.
std::string UnescapeHex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Near the end compare() sees fewer than two characters and just reports a difference. "\x20"
    // becomes a blank.
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Follows links to the real path, so two names of one device compare equal. An empty result means
// the path doesn't resolve.
std::string Canonical(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? std::string() : resolved.string();
}

// A missing or unreadable file gives an empty line, which the caller takes as "not removable".
std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool IsRemovableDevice(const std::string& device, const std::string& sysRoot) {
  // /dev/sdb1 is looked up as class/block/sdb1, a link whose target path names the buses the
  // device hangs on.
  const fs::path block = fs::path(sysRoot) / "class" / "block" / fs::path(device).filename();
  const std::string where = Canonical(block);
  if (where.empty()) return false;
  // The bus is asked first because many USB disks report 0 in their removable flag.
  if (where.find("/usb") != std::string::npos || where.find("/mmc") != std::string::npos) return true;
  // A partition's flag is its disk's.
  std::error_code error;
  // Only a partition's folder holds "partition". For .../block/sdb/sdb1 the flag is then read from
  // .../block/sdb.
  const fs::path disk = fs::exists(block / "partition", error) ? fs::path(where).parent_path() : fs::path(where);
  return ReadFirstLine(disk / "removable") == "1";
}

std::string LabelOf(const std::string& device, const std::string& labelFolder) {
  std::error_code error;
  for (const fs::directory_entry& link : fs::directory_iterator(labelFolder, error)) {
    // The device must already be canonical, since the link's resolved target is compared with it
    // as text.
    if (Canonical(link.path()) == device) return UnescapeHex(link.path().filename().string());
  }
  return {};
}

// "gphoto2:host=Maker_Camera" shows as "Maker Camera".
std::string CameraLabel(const std::string& name) {
  // Without "host=" the text after the first colon is used; without a colon, npos + 1 wraps to 0
  // and the whole name stays.
  const size_t host = name.find("host=");
  std::string label = host == std::string::npos ? name.substr(name.find(':') + 1) : name.substr(host + 5);
  const size_t more = label.find(',');
  if (more != std::string::npos) label.erase(more);
  for (char& c : label)
    if (c == '_') c = ' ';
  return label;
}

}  // namespace

std::vector<VrVolume> VrReadRemovableVolumes(const std::string& mountInfo, const std::string& sysRoot,
                                             const std::string& labelFolder, const std::string& desktopMounts) {
  std::vector<VrVolume> volumes;
  // The first entry for a mount point keeps its label; later ones are dropped.
  auto add = [&](const std::string& mountPoint, const std::string& label) {
    for (const VrVolume& v : volumes)
      if (v.mountPoint == mountPoint) return;
    volumes.push_back({mountPoint, label});
  };
  std::istringstream lines(mountInfo);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream fields(line);
    std::string id, parent, numbers, root, mountPoint, field;
    if (!(fields >> id >> parent >> numbers >> root >> mountPoint)) continue;
    // The number of optional fields varies, so they are skipped up to the "-". If it is missing,
    // the next read fails and the row is skipped.
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    if (!(fields >> type >> source)) continue;
    source = UnescapeOctal(source);
    // Sources such as "proc" or "tmpfs" are no device paths.
    if (source.rfind('/', 0) != 0) continue;
    const std::string device = Canonical(source);
    if (device.empty() || !IsRemovableDevice(device, sysRoot)) continue;
    add(UnescapeOctal(mountPoint), LabelOf(device, labelFolder));
  }
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(desktopMounts, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("gphoto2:", 0) == 0 || name.rfind("mtp:", 0) == 0) add(entry.path().string(), CameraLabel(name));
  }
  return volumes;
}

std::vector<VrVolume> VrListRemovableVolumes() {
  {
    // The lock covers only the test list and is released before the machine is read.
    std::lock_guard<std::mutex> guard(g_testLock);
    if (g_testVolumes) return *g_testVolumes;
  }
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream table;
  table << in.rdbuf();
  return VrReadRemovableVolumes(table.str(), "/sys", "/dev/disk/by-label",
                                "/run/user/" + std::to_string(getuid()) + "/gvfs");
}

void VrSetRemovableVolumesForTest(const std::vector<VrVolume>* volumes) {
  // The list is copied, so the caller may free its own afterwards.
  std::lock_guard<std::mutex> guard(g_testLock);
  if (volumes)
    g_testVolumes = *volumes;
  else
    g_testVolumes.reset();
}
