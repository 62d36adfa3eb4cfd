// A locale whose decimal separator is a comma, for tests that prove numbers
// are written and read the same in every locale.
#pragma once

#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vrtest {

// Built from the locale sources into a private folder when none is
// installed. Null when neither works; the caller frees it with freelocale.
inline locale_t MakeCommaLocale() {
  locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (comma) return comma;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("comma-locale-" + std::to_string(getpid()));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0 || std::filesystem::exists(folder / "de_DE.UTF-8" / "LC_NUMERIC")) {
    setenv("LOCPATH", folder.c_str(), 1);
    comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    unsetenv("LOCPATH");
  }
  std::filesystem::remove_all(folder, error);
  return comma;
}

}  // namespace vrtest
