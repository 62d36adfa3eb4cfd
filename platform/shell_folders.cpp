/*
 * Maps Windows folder numbers to XDG directories or to the installation's folders and copies the
 * result into the caller's fixed-size buffer. An unknown number yields an empty folder, which the
 * public call turns into E_FAIL.
 */
#include "platform/shell_folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/native_path.h"
#include "platform/xdg_folders.h"

namespace {

// Only its address is used, to find the folder of the module that holds it.
int FolderAnchor;  // an address inside the platform library

std::string ProgramFilesFolder() {
  const char* dir = std::getenv("VR_PROGRAM_FILES");
  // A variable that is set but empty counts as unset.
  if (dir && *dir) return dir;
  return VrModuleFolder(&FolderAnchor);
}

std::string CommonProgramFilesFolder() {
  const char* dir = std::getenv("VR_COMMON_PROGRAM_FILES");
  if (dir && *dir) return dir;
  return VrModuleFolder(&FolderAnchor) + "/Common Files";
}

std::string FolderOf(int folder) {
  switch (folder) {
    case CSIDL_PERSONAL:
      return VrXdgUserDir("DOCUMENTS", "Documents");
    case CSIDL_MYPICTURES:
      return VrXdgUserDir("PICTURES", "Pictures");
    case CSIDL_APPDATA:
      return VrXdgConfigHome();
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
      return VrXdgDataHome();
    case CSIDL_PROGRAM_FILES:
      return ProgramFilesFolder();
    case CSIDL_PROGRAM_FILES_COMMON:
      return CommonProgramFilesFolder();
    default:
      return {};
  }
}

void CreateChain(const std::string& folder) {
  // Starts at 1 to pass the leading slash: "/a/b/c" makes "/a", "/a/b" and then the whole. For
  // folders that exist mkdir merely fails.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    mkdir(folder.substr(0, slash).c_str(), 0755);
  mkdir(folder.c_str(), 0755);
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  if (!path) return E_FAIL;
  path[0] = '\0';
  // The flag must go first, or the number would match no case.
  std::string dir = FolderOf(folder & ~CSIDL_FLAG_CREATE);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // A length of MAX_PATH leaves no room for the terminator.
  if (dir.empty() || dir.size() >= MAX_PATH) return E_FAIL;
  if (folder & CSIDL_FLAG_CREATE) CreateChain(dir);
  std::memcpy(path, dir.c_str(), dir.size() + 1);
  return S_OK;
}
