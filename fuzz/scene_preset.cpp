// Preset documents (effects, masks, titles, transitions, camera motions) in
// either stored form, given to a scene of a small show in every role, and
// frames of the show rendered.
#include <cstddef>
#include <cstdint>

#include "core/store/store_file.h"
#include "memory_file.h"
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
  CTAFStoreFile document;
  if (!document.Open(input.GetPath().c_str(), 1, nullptr) || !document.GetRoot()) return 0;
  CTAFStoreNode* node = document.GetRoot();
  ClProject project;
  fuzz::AddSolidScene(project, ClTime(27000000), 40);
  fuzz::AddSolidScene(project, ClTime(27000000), 200);
  if (project.GetSceneCount() == 2) {
    ClScene* scene = project.GetScene(0);
    try {
      scene->SetEffect(node);
    } catch (const ClException&) {
    }
    try {
      scene->SetMask(node);
    } catch (const ClException&) {
    }
    try {
      scene->SetTitle(node);
    } catch (const ClException&) {
    }
    try {
      scene->SetTransition(node);
    } catch (const ClException&) {
    }
    try {
      scene->LoadKeyframes(node);
    } catch (const ClException&) {
    }
    scene->SetOverlapLength(ClTime(13500000));
    scene->Release();
    fuzz::RenderSomeFrames(project);
  }
  document.Close();
  return 0;
}
