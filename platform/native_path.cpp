/*
 * Rewrites separators for the file system and asks the dynamic linker which file an address was
 * loaded from.
 */
#include "platform/native_path.h"

#include <dlfcn.h>

std::string VrNativePath(const char* path) {
  std::string out = path ? path : "";
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string VrModuleFolder(const void* addressInModule) {
  Dl_info info{};
  if (!dladdr(addressInModule, &info) || !info.dli_fname) return ".";
  std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  // A file directly under the root keeps its slash: "/a.so" gives "/", not "".
  return slash == 0 ? "/" : file.substr(0, slash);
}
