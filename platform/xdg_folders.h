// The XDG base and user directories (internal to the platform layer).
#pragma once

#include <string>

std::string VrHomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string VrXdgConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string VrXdgDataHome();
// A user directory of user-dirs.dirs ("PICTURES", "DOCUMENTS"): $XDG_<kind>_DIR,
// else the entry of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/<fallback>.
std::string VrXdgUserDir(const char* kind, const char* fallback);
