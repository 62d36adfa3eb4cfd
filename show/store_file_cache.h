// The project's cache of open value-store files: a fixed row of slots, each
// holding one open container file with a directory and a node of it, so
// that a document read again and again is not reopened each time. The
// project makes it empty, replaces it when the show is cleared and deletes
// it with itself; the resource store marks it stale when a save starts.
#pragma once

#include <cstdint>

#include "core/array.h"

class CTAFContainerDirectory;
class CTAFContainerFile;
class CTAFStoreNode;
class ClProject;

class ClStoreFileCache {
 public:
  static constexpr UINT kSlotCount = 16;

  struct Slot {
    CTAFContainerFile* file;
    CTAFContainerDirectory* directory;
    CTAFStoreNode* node;
    int32_t flag;
  };

  explicit ClStoreFileCache(ClProject* project);
  // Clears every slot.
  ~ClStoreFileCache();
  ClStoreFileCache(const ClStoreFileCache&) = delete;
  ClStoreFileCache& operator=(const ClStoreFileCache&) = delete;

  ClProject* GetProject() const { return m_project; }
  UINT GetSlotCount() const { return m_slots.GetCount(); }
  const Slot& GetSlot(UINT index) const { return m_slots[index]; }
  // Hands the slot the caller's references on the file, the directory and
  // the node (each may be null); what the slot held before is cleared first.
  void SetSlot(UINT index, CTAFContainerFile* file, CTAFContainerDirectory* directory, CTAFStoreNode* node,
               int32_t flag);
  // Releases the node and the directory, closes the file and zeroes the flag.
  void ClearSlot(UINT index);

  // Whether the cached files still match what is on disk; a save starting
  // makes them stale.
  bool IsValid() const { return m_words[kValidWord] != 0; }
  void Invalidate() { m_words[kValidWord] = 0; }

 private:
  static constexpr int kWordCount = 3;
  static constexpr int kValidWord = 1;

  ClProject* m_project;
  ClArray<Slot> m_slots;
  uint32_t m_words[kWordCount] = {};
};
