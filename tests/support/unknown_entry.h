// Damages a saved project file the way no relink mends: an entry of its
// pictures and sounds of a kind no store knows, after the entries it had.
#pragma once

#include <string>

#include "core/store/store_file.h"

namespace vrtest {

inline bool AddEntryOfNoKnownKind(const std::string& project) {
  constexpr DWORD kNoKnownKind = 99;
  CTAFStoreFile file;
  if (!file.Open(project.c_str(), 0, nullptr)) return false;
  {
    CTAFNodeRef resources(file.GetRoot()->OpenKey("Resources"));
    CTAFNodeRef entry(resources ? resources->CreateKey("~unknown") : nullptr);
    if (entry) entry->SetDword("ResourceType", kNoKnownKind);
  }
  return file.Close() != FALSE;
}

}  // namespace vrtest
