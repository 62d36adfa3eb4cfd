// A project's rules for finding files that moved: when the user points the
// project to one moved file, the difference between its old and new folder
// becomes a rule that is tried on every other missing file.
#pragma once

#include "core/string.h"
#include "core/text_pairs.h"

class ClPathRelocator {
 public:
  ClPathRelocator();
  ClPathRelocator(const ClPathRelocator&) = delete;
  ClPathRelocator& operator=(const ClPathRelocator&) = delete;
  virtual ~ClPathRelocator();

  // Derives a rule from a file's old and new path (aliases expanded first):
  // the parts of the two folders before their common ending, each cut after
  // a separator (or kept as a drive "X:"). Returns the new rule's index; 0
  // and no rule when both folders are the same.
  int AddMove(const char* oldPath, const char* newPath);
  // True when the path, expanded, names an existing file as it stands or
  // after one of the rules (the last added tried first); the path becomes
  // the one found, else stays expanded.
  bool Resolve(ClString& path) const;
  void Clear();

  UINT GetCount() const { return m_moves.GetCount(); }
  const char* GetOldPrefix(UINT index) const { return m_moves[index].first; }
  const char* GetNewPrefix(UINT index) const { return m_moves[index].second; }

 private:
  ClTextPairs m_moves;  // {old prefix, new prefix}
};
