// Points the skinned-UI binding at the stand-in libraries the tests build:
// each variant is a common program files folder of its own.
#pragma once

#include <cstdlib>
#include <string>

#include "ui/tui/tui_entry_points.h"

namespace skintest {

inline std::string VariantFolder(const char* variant) { return std::string(VR_TEST_FIXTURE_DIR) + "/skin/" + variant; }

// Unbinds, then makes the next binding look in the variant's folder (or in
// a folder without the library for "none"). Restores the build tree's
// library when it goes.
class SkinLibraryScope {
 public:
  explicit SkinLibraryScope(const char* variant) {
    TUIUnbindLibrary();
    setenv("VR_COMMON_PROGRAM_FILES", VariantFolder(variant).c_str(), 1);
  }
  ~SkinLibraryScope() {
    TUIUnbindLibrary();
    unsetenv("VR_COMMON_PROGRAM_FILES");
    TUIBindLibrary();
  }
};

}  // namespace skintest
