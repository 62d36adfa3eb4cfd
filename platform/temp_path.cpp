#include "platform/temp_path.h"

#include <cstdlib>
#include <cstring>

std::string VrTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  std::string folder = VrTempFolder();
  if (folder != "/") folder += '/';
  if (!buffer || bufferLength < folder.size() + 1) return static_cast<DWORD>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}
