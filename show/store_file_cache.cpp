#include "show/store_file_cache.h"

#include "core/store/container_directory.h"
#include "core/store/container_file.h"
#include "core/store/store_node.h"

ClStoreFileCache::ClStoreFileCache(ClProject* project) : m_project(project), m_slots(kSlotCount) {
  m_slots.Grow(kSlotCount);
  for (UINT i = 0; i < kSlotCount; ++i) m_slots[i] = Slot{nullptr, nullptr, nullptr, 0};
}

ClStoreFileCache::~ClStoreFileCache() {
  for (UINT i = 0; i < m_slots.GetCount(); ++i) ClearSlot(i);
}

void ClStoreFileCache::SetSlot(UINT index, CTAFContainerFile* file, CTAFContainerDirectory* directory,
                               CTAFStoreNode* node, int32_t flag) {
  ClearSlot(index);
  m_slots[index] = Slot{file, directory, node, flag};
}

void ClStoreFileCache::ClearSlot(UINT index) {
  Slot& slot = m_slots[index];
  // The node holds its directory and the directory its file, so they go in
  // that order; the file closes when the last of them is gone.
  if (slot.node) slot.node->Release();
  slot.node = nullptr;
  if (slot.directory) slot.directory->Release();
  slot.directory = nullptr;
  if (slot.file) slot.file->Destroy();
  slot.file = nullptr;
  slot.flag = 0;
}
