#include "show/store_file_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/store/container_directory.h"
#include "core/store/container_file.h"
#include "core/store/container_node.h"
#include "support/show_fixture.h"

using testshow::ShowTest;

namespace {

constexpr DWORD kMarker = 0x5EA5C0DEu;

// A container file opened for writing, as a slot holds it: the file, a
// reference on its root directory and a node on the root.
struct OpenStoreFile {
  CTAFContainerFile* file;
  CTAFContainerDirectory* directory;
  CTAFStoreNode* node;
};

OpenStoreFile OpenForWriting(const std::string& path) {
  CTAFContainerFile* file = new CTAFContainerFile();
  EXPECT_TRUE(file->Open(path.c_str(), CTAFContainerFile::kModeNew));
  CTAFContainerDirectory* directory = file->GetDirectory(0);
  CTAFStoreNode* node = new CTAFContainerNode(file->GetDirectory(0), 0, 1);
  return {file, directory, node};
}

// The marker as a fresh reader finds it in the file: only a file that was
// closed has written its table and the node's directory.
DWORD ReadMarker(const std::string& path) {
  CTAFContainerFilePtr file(new CTAFContainerFile());
  if (!file->Open(path.c_str(), 0)) return 0;
  CTAFContainerDirectory* directory = file->GetDirectory(0);
  if (!directory) return 0;
  CTAFNodeRef root(new CTAFContainerNode(directory, 1, 1));
  return root->GetDword("Marker", 0);
}

class StoreFileCacheTest : public ShowTest {
 protected:
  // Puts an open file holding the marker into a slot of the cache.
  std::string Fill(ClStoreFileCache& cache, UINT slot) {
    const std::string path = Path("cached" + std::to_string(slot) + ".taf");
    const OpenStoreFile open = OpenForWriting(path);
    EXPECT_TRUE(open.node->SetDword("Marker", kMarker));
    cache.SetSlot(slot, open.file, open.directory, open.node, 1);
    return path;
  }
};

TEST_F(StoreFileCacheTest, StartsWithSixteenEmptySlotsAndNotValid) {
  ClProject project;
  ClStoreFileCache* cache = project.GetStoreFileCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetProject(), &project);
  ASSERT_EQ(cache->GetSlotCount(), ClStoreFileCache::kSlotCount);
  for (UINT i = 0; i < cache->GetSlotCount(); ++i) {
    const ClStoreFileCache::Slot& slot = cache->GetSlot(i);
    EXPECT_EQ(slot.file, nullptr) << i;
    EXPECT_EQ(slot.directory, nullptr) << i;
    EXPECT_EQ(slot.node, nullptr) << i;
    EXPECT_EQ(slot.flag, 0) << i;
  }
  EXPECT_FALSE(cache->IsValid());
}

// Every way a slot is let go releases the node and the directory and closes
// the file: the marker written through the node is then in the file.
TEST_F(StoreFileCacheTest, EveryWayOfLettingGoClosesTheCachedFiles) {
  struct Case {
    const char* name;
    std::function<void(ClProject*&)> letGo;
  };
  const Case cases[] = {
      {"slot cleared", [](ClProject*& project) { project->GetStoreFileCache()->ClearSlot(3); }},
      {"slot refilled",
       [](ClProject*& project) { project->GetStoreFileCache()->SetSlot(3, nullptr, nullptr, nullptr, 0); }},
      {"project cleared", [](ClProject*& project) { project->Clear(); }},
      {"project released",
       [](ClProject*& project) {
         project->Release();
         project = nullptr;
       }},
  };
  for (const Case& c : cases) {
    ClProject* project = new ClProject();
    const std::string first = Fill(*project->GetStoreFileCache(), 3);
    EXPECT_EQ(ReadMarker(first), 0u) << c.name << ": written before the file closed";
    c.letGo(project);
    EXPECT_EQ(ReadMarker(first), kMarker) << c.name;
    if (project) {
      const ClStoreFileCache::Slot& slot = project->GetStoreFileCache()->GetSlot(3);
      EXPECT_EQ(slot.file, nullptr) << c.name;
      EXPECT_EQ(slot.directory, nullptr) << c.name;
      EXPECT_EQ(slot.node, nullptr) << c.name;
      EXPECT_EQ(slot.flag, 0) << c.name;
      project->Release();
    }
  }
}

TEST_F(StoreFileCacheTest, DestroyingTheCacheClosesEverySlot) {
  std::string paths[ClStoreFileCache::kSlotCount];
  {
    ClStoreFileCache cache(nullptr);
    for (UINT i = 0; i < ClStoreFileCache::kSlotCount; ++i) paths[i] = Fill(cache, i);
  }
  for (const std::string& path : paths) EXPECT_EQ(ReadMarker(path), kMarker) << path;
}

// A slot may hold only some of its parts; clearing releases those it has.
TEST_F(StoreFileCacheTest, ClearingASlotWithOnlyAFileClosesIt) {
  ClStoreFileCache cache(nullptr);
  const std::string path = Path("bare.taf");
  OpenStoreFile open = OpenForWriting(path);
  ASSERT_TRUE(open.node->SetDword("Marker", kMarker));
  open.node->Release();
  open.directory->Release();
  cache.SetSlot(0, open.file, nullptr, nullptr, 1);
  cache.ClearSlot(0);
  EXPECT_EQ(ReadMarker(path), kMarker);
}

}  // namespace
