// The value store's binary container file: opened read-only and walked,
// then opened for writing, changed and closed (which rewrites its table).
#include <cstddef>
#include <cstdint>

#include "core/store/container_directory.h"
#include "core/store/container_file.h"
#include "core/store/container_node.h"
#include "memory_file.h"
#include "store_walk.h"

namespace {

// Mode 0 walks without changing anything; any other mode also runs the edits below. A file that
// does not open ends the pass quietly.
void Walk(const std::string& path, DWORD mode) {
  CTAFContainerFilePtr file(new CTAFContainerFile);
  if (!file->Open(path.c_str(), mode)) return;
  const BOOL readOnly = mode == 0;
  if (CTAFContainerDirectory* directory = file->GetDirectory(0)) {
    auto* root = new CTAFContainerNode(directory, readOnly, 1);
    fuzz::WalkNode(root, 0);
    if (!readOnly) {
      root->SetDword("Added", 1);
      root->SetString("Text", "a value that grows the file");
      if (CTAFStoreNode* child = root->OpenOrCreateChild("Child")) child->Release();
      char name[kStoreNameBufferSize];
      // The values set above come first, so even a directory that arrived empty can have a name at
      // index 0 to delete.
      if (root->GetValueName(0, name, sizeof name)) root->DeleteValue(name);
    }
    // The node is released before `file`, which goes only when the function returns.
    root->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::MemoryFile file(data, size);
  if (file.GetPath().empty()) return 0;
  // Reading comes first, so this pass meets the input before the second one edits it.
  Walk(file.GetPath(), 0);
  Walk(file.GetPath(), CTAFContainerFile::kModeWrite);
  return 0;
}
