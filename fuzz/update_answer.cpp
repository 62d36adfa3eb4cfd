// The update server's answers: read as a redirect, and stored as the
// message document the main window shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/path_aliases.h"
#include "shell/update/update_check.h"

// The message document goes to a folder of the run's own, never into the
// folder the fuzzer runs in.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* temp = std::getenv("TMPDIR");
  const std::filesystem::path folder =
      std::filesystem::path(temp && *temp ? temp : "/tmp") / ("fuzz_update_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "Settings");
  ClPathAliases::Get().Define("CFG", folder.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Answers are text: what follows a NUL is not read.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string next;
  ReadRedirect(text.c_str(), &next);
  StoreUpdateAnswer(text.c_str(), std::strlen(text.c_str()));
  return 0;
}
