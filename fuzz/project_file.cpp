// Project files in either stored form: loaded, saved and loaded again.
// Whatever a load accepts, the saved copy loads again with the same scene
// count and show length and decodes every picture the project decoded, to
// the same pixels (project_draw draws the frames of the same files).
#include <cstddef>
#include <cstdint>

#include "memory_file.h"
#include "project_round_trip.h"
#include "show_setup.h"

namespace {

// Larger files add nothing the reader does not see in smaller ones.
constexpr size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartShow();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  fuzz::MemoryFile input(data, size);
  if (input.GetPath().empty()) return 0;
  ClProject project;
  try {
    project.LoadFile(input.GetPath().c_str(), nullptr);
  } catch (const ClException&) {
    return 0;
  }
  fuzz::CheckSavedCopy(project);
  return 0;
}
