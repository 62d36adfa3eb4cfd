// Project files in either stored form: loaded, a few frames rendered,
// saved and loaded again. Whatever a load accepts, the saved copy loads
// again with the same scene count and show length.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "memory_file.h"
#include "show_setup.h"

namespace {

// Larger files add nothing the reader does not see in smaller ones.
constexpr size_t kMaxInput = 64 * 1024;

std::string SavePath() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/fuzz_project_" + std::to_string(getpid()) + ".VXP";
}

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
  fuzz::RenderSomeFrames(project);
  const std::string saved = SavePath();
  try {
    project.SaveFile(saved.c_str(), nullptr);
  } catch (const ClException&) {
    std::remove(saved.c_str());
    return 0;
  }
  ClProject again;
  try {
    again.LoadFile(saved.c_str(), nullptr);
  } catch (const ClException&) {
    std::fprintf(stderr, "the saved copy of an accepted project does not load\n");
    std::abort();
  }
  std::remove(saved.c_str());
  if (again.GetSceneCount() != project.GetSceneCount() || again.GetDuration() != project.GetDuration()) {
    std::fprintf(stderr, "the saved copy has %d scenes and %lld ticks, the project %d and %lld\n",
                 again.GetSceneCount(), static_cast<long long>(again.GetDuration().GetTicks()), project.GetSceneCount(),
                 static_cast<long long>(project.GetDuration().GetTicks()));
    std::abort();
  }
  return 0;
}
