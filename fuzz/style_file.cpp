// Style files in either stored form: loaded into a style bound to a small
// show, applied, and a few frames of the styled show rendered.
#include <cstddef>
#include <cstdint>

#include "memory_file.h"
#include "show/style.h"
#include "show_setup.h"

namespace {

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
  for (int i = 0; i < 3; ++i) fuzz::AddSolidScene(project, ClTime(27000000 * (i + 1)), static_cast<uint8_t>(60 * i));
  ClStyle style;
  project.SetStyle(&style);
  try {
    style.LoadAndApply(input.GetPath().c_str(), nullptr);
  } catch (const ClException&) {
  }
  fuzz::RenderSomeFrames(project);
  project.ReleaseStyle();
  return 0;
}
