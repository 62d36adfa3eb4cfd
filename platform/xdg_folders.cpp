/*
 * Resolves per-user folders, reading the environment at every call and falling back to a path
 * built under the home folder. Results are plain strings, neither cached nor checked for
 * existence.
 */
#include "platform/xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

// A variable set to nothing counts as unset, so callers need only test for an empty string.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string();
}

// A line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures".
std::string UserDirsEntry(const std::string& variable) {
  std::ifstream in(VrXdgConfigHome() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    // The "=" is part of the match, so a longer name that begins the same way is passed over.
    if (line.rfind(variable + "=", 0) != 0) continue;
    std::string value = line.substr(variable.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With home /home/u, $HOME/Music becomes /home/u/Music; a variable further along stays as
    // written.
    if (value.rfind("$HOME", 0) == 0) value = VrHomeFolder() + value.substr(5);
    // An empty or relative value ends the search, leaving the caller its fallback.
    if (value.empty() || value[0] != '/') return {};
    return value;
  }
  return {};
}

}  // namespace

std::string VrHomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/tmp";
}

std::string VrXdgConfigHome() {
  std::string dir = Environment("XDG_CONFIG_HOME");
  return dir.empty() ? VrHomeFolder() + "/.config" : dir;
}

std::string VrXdgDataHome() {
  std::string dir = Environment("XDG_DATA_HOME");
  return dir.empty() ? VrHomeFolder() + "/.local/share" : dir;
}

std::string VrXdgUserDir(const char* kind, const char* fallback) {
  const std::string variable = std::string("XDG_") + kind + "_DIR";
  std::string dir = Environment(variable.c_str());
  if (dir.empty()) dir = UserDirsEntry(variable);
  return dir.empty() ? VrHomeFolder() + "/" + fallback : dir;
}
