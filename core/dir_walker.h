// Lists the files of a folder that match a list of wildcard patterns
// ("*.jpg;*.png"), optionally with its sub-folders: each sub-folder (names
// beginning with '.' and linked folders left out) is walked completely,
// depth first, before the folder's own files, which come pattern by pattern
// in the order of the list, each pattern's in name order. Only files are
// returned: never a folder, device, FIFO or socket; an unreadable or missing
// folder yields nothing. An entry whose
// name holds a path separator, or is "." or "..", is never taken: folder +
// name must name something inside the folder.
#pragma once

#include "core/string.h"
#include "platform/find_file.h"

class ClDirWalker {
 public:
  ClDirWalker();
  ClDirWalker(const ClDirWalker&) = delete;
  ClDirWalker& operator=(const ClDirWalker&) = delete;
  virtual ~ClDirWalker();

  // Begins a walk of the folder (aliases expanded) for the ';'-separated
  // patterns; always true.
  bool Start(const char* folder, const char* patterns, bool recursive);
  // As Start, but the walk stays inside the folder for folders it does not
  // trust (a memory card): nothing when the folder itself is a symbolic
  // link, and no linked file or folder anywhere below it.
  bool StartInside(const char* folder, const char* patterns, bool recursive);
  // The next file as folder + name; false (and out empty) at the end.
  bool Next(ClString& out);
  void Close();
  // "*.*" for pass 0, the n-th pattern (from 1) otherwise; false when the
  // list is empty, the walk is closed (-2) or n is past the list.
  bool GetPattern(int n, ClString& out) const;

 private:
  void EndSearch();
  bool WantedInPass(const WIN32_FIND_DATAA& entry) const;

  int m_recursive = 0;
  bool m_inside = false;
  ClString m_folder;
  ClString m_patterns;
  HANDLE m_find = INVALID_HANDLE_VALUE;
  int m_pass = -2;
  ClDirWalker* m_child = nullptr;
  WIN32_FIND_DATAA m_entry{};
};
