// The update server's answers: read as a redirect, and stored as the
// message document the main window shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/update/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Answers are text: what follows a NUL is not read.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string next;
  ReadRedirect(text.c_str(), &next);
  StoreUpdateAnswer(text.c_str(), std::strlen(text.c_str()));
  return 0;
}
