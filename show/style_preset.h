// Files that a style names: stored paths may carry a folder alias and '\'
// separators, and may differ in case from the installed file names.
#pragma once

#include "core/store/store_file.h"
#include "core/string.h"

// The file a stored path names here: the alias expanded, '\' read as '/',
// and, when no file has the exact name, the first file or folder of each
// part whose name matches without regard to (ASCII) case. The path with
// '/' separators when nothing matches.
ClString ResolveStylePath(const char* path);

// A preset opened read-only, without a root-name check, for one scope.
class ClStylePreset {
 public:
  explicit ClStylePreset(const char* path);
  ~ClStylePreset();
  ClStylePreset(const ClStylePreset&) = delete;
  ClStylePreset& operator=(const ClStylePreset&) = delete;

  // Null when the preset could not be opened.
  CTAFStoreNode* GetRoot() const { return m_file.GetRoot(); }

 private:
  CTAFStoreFile m_file;
};
