#include "core/path_relocator.h"

#include <cstring>

#include "core/path_aliases.h"
#include "core/path_compare.h"
#include "core/path_files.h"

namespace {

// The part of a folder that a move changed, given the index of its last
// character that did not agree with the other folder (-1: all agreed): a
// drive "X:" when the disagreement is in the drive letter, else the folder
// up to and including the first separator at or after the disagreement.
ClString ChangedPart(const ClString& folder, int differs) {
  ClString part;
  if (differs < 0) return part;
  const char* text = folder.GetText();
  const UINT length = folder.GetLength();
  if (differs == 0 && length > 1 && text[1] == ':') {
    part.Assign(0, text, 2);
    return part;
  }
  UINT end = static_cast<UINT>(differs);
  while (end < length && !IsPathSeparator(text[end])) ++end;
  part.Assign(0, text, end < length ? end + 1 : length);
  return part;
}

}  // namespace

ClPathRelocator::ClPathRelocator() = default;

ClPathRelocator::~ClPathRelocator() { Clear(); }

int ClPathRelocator::AddMove(const char* oldPath, const char* newPath) {
  if (!oldPath || !newPath) return 0;
  ClString oldFolder, newFolder;
  ExpandPath(oldPath).Folder(oldFolder);
  ExpandPath(newPath).Folder(newFolder);
  const char* o = oldFolder.GetText();
  const char* n = newFolder.GetText();
  int i = static_cast<int>(oldFolder.GetLength()) - 1;
  int j = static_cast<int>(newFolder.GetLength()) - 1;
  if (i == j && PathStartsWith(o, n, oldFolder.GetLength())) return 0;  // the same folder
  while (i >= 0 && j >= 0 && PathCharsEqual(o[i], n[j])) {
    --i;
    --j;
  }
  const ClString from = ChangedPart(oldFolder, i);
  const ClString to = ChangedPart(newFolder, j);
  return m_moves.Add(from.GetText(), to.GetText());
}

bool ClPathRelocator::Resolve(ClString& path) const {
  path = ExpandPath(path.GetText());
  if (FileExists(path.GetText())) return true;
  for (int i = static_cast<int>(m_moves.GetCount()) - 1; i >= 0; --i) {
    const auto& [oldPrefix, newPrefix] = m_moves[i];
    const size_t length = std::strlen(oldPrefix);
    if (!PathStartsWith(path.GetText(), oldPrefix, length)) continue;
    ClString candidate(newPrefix);
    candidate.Append(path.GetText() + length);
    if (FileExists(candidate.GetText())) {
      path = candidate;
      return true;
    }
  }
  return false;
}

void ClPathRelocator::Clear() { m_moves.RemoveAll(); }
