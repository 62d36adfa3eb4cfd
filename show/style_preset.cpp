/*
 * Turns a stored path into one that exists on a case-sensitive file system and opens presets
 * through it. The path as written is tried first; only if that fails is each folder searched for a
 * name that matches without regard to case.
 */
#include "show/style_preset.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>

#include "core/path_aliases.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The entry of the folder whose name matches without regard to case, or "".
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::string();
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

ClString ResolveStylePath(const char* path) {
  if (!path || !*path) return ClString("");
  std::string plain = ExpandPath(path).GetText();
  for (char& c : plain) {
    if (c == '\\') c = '/';
  }
  if (Exists(plain)) return ClString(plain.c_str());
  // Part by part: the exact name when it exists, else one that differs in case.
  std::string resolved = plain[0] == '/' ? "/" : "";
  size_t start = plain[0] == '/' ? 1 : 0;
  while (start <= plain.size()) {
    size_t end = plain.find('/', start);
    if (end == std::string::npos) end = plain.size();
    const std::string part = plain.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::string next = resolved + part;
    // For "Fx/Blur.xml" on a disk holding "fx/blur.xml", "Fx" is replaced by "fx", and the next
    // search then runs in "fx/". Each part builds on the corrected ones before it.
    if (!Exists(next)) {
      const std::string match = FindNoCase(resolved, part);
      // One part without a match ends the search, and the corrections made so far are dropped in
      // favour of the plain path.
      if (match.empty()) return ClString(plain.c_str());
      next = resolved + match;
    }
    resolved = next;
    if (end < plain.size()) resolved += '/';
  }
  return ClString(resolved.c_str());
}

ClStylePreset::ClStylePreset(const char* path) {
  if (path && *path) (void)m_file.Open(ResolveStylePath(path), 1, nullptr);
}

ClStylePreset::~ClStylePreset() { (void)m_file.Close(); }
