#include "wizard/dialogs/card_scan.h"

#include <set>

#include "core/dir_walker.h"
#include "core/path_compare.h"
#include "platform/find_file.h"

namespace {

std::string WithSeparator(const std::string& folder) {
  if (!folder.empty() && IsPathSeparator(folder.back())) return folder;
  return folder + PathSeparatorOf(folder.c_str());
}

}  // namespace

std::string FindCardFolder(const std::string& volumeRoot) {
  // The card's file system may spell the folder in any case.
  const std::string root = WithSeparator(volumeRoot);
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((root + kCardFolder).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  // A linked card folder may lead anywhere (the user's own pictures, the
  // whole disk): it is no card.
  constexpr DWORD kKind = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  std::string folder;
  do {
    if ((found.dwFileAttributes & kKind) == FILE_ATTRIBUTE_DIRECTORY) folder = root + found.cFileName;
  } while (folder.empty() && FindNextFileA(search, &found));
  FindClose(search);
  return folder;
}

std::vector<std::string> ListCardPictures(const std::string& cardFolder) {
  std::vector<std::string> pictures;
  std::set<std::string> seen;
  ClDirWalker walker;
  walker.StartInside(cardFolder.c_str(), kCardPicturePatterns, true);
  ClString path;
  while (walker.Next(path))
    if (seen.insert(path.GetText()).second) pictures.emplace_back(path.GetText());
  return pictures;
}
