#include "media/resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "core/exception.h"
#include "core/store/store_node.h"
#include "media/resource_manager.h"
#include "support/media_fixture.h"
#include "support/pump_until.h"

using testmedia::Document;
using testmedia::MediaTest;

namespace {

// A resource whose data load can be told to fail or to wait for a signal.
class TestResource : public ClResource {
 public:
  explicit TestResource(ClResourceManager* manager, int type = RESOURCE_TYPE_IMAGE)
      : ClResource(manager), m_type(type) {}
  int64_t GetMemorySize() override { return 0; }
  void GetFileName(char* buffer) override { buffer[0] = 0; }
  int GetType() const override { return m_type; }
  void Load(CTAFStoreNode*) override {}
  void Save(CTAFStoreNode*) override {}
  // The call is counted before the wait and before any failure, so m_loadCalls includes loads that
  // stall or throw. m_insideLoad stays up while the call is held, which lets a test act at a
  // moment when the load is surely running.
  void LoadData(ClProgress*) override {
    m_loadCalls.fetch_add(1);
    m_insideLoad.store(true);
    while (m_hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_insideLoad.store(false);
    // Each throw uses up one planned failure: with m_failures at 1 the first load throws and the
    // second succeeds.
    if (m_failures.load() > 0) {
      m_failures.fetch_sub(1);
      // An exception from outside the program's own classes, for checking that the loader copes
      // with those as well.
      if (m_foreign) throw std::runtime_error("not one of ours");
      throw ClErrBitmapLoad();
    }
  }
  // Frees nothing, so the count alone tells whether an unload took place.
  void UnloadData() override { m_unloadCalls.fetch_add(1); }

  int m_type;
  std::atomic<int> m_loadCalls{0};
  std::atomic<int> m_unloadCalls{0};
  std::atomic<int> m_failures{0};
  // Set before the load starts and cleared by the test thread while the loading thread polls it,
  // hence atomic.
  std::atomic<bool> m_hold{false};
  std::atomic<bool> m_insideLoad{false};
  // Not atomic, so it has to be set before another thread can enter LoadData.
  bool m_foreign = false;
};

// A load count read through the lock (no one else holds it in these tests).
int LoadCount(ClResource& resource) { return resource.TryGetLoadCount(); }

// Running out of time marks the test as failed but does not end it, because EXPECT does not
// return.
void WaitFor(const std::atomic<bool>& flag) {
  EXPECT_TRUE(vrtest::WaitUntil([&] { return flag.load(); }));
}

void WaitForState(ClResource& resource, int state) {
  EXPECT_TRUE(vrtest::WaitUntil([&] { return resource.GetLoadState() == state; })) << state;
}

}  // namespace

// The resource type is readable from an identifier's first hexadecimal digit, so a type numbered 3
// gives text that begins with "{3". Two identifiers made for the same resource must still differ.
TEST(ResID, TypeInTopDigitAndTextForm) {
  for (int type : {RESOURCE_TYPE_IMAGE, RESOURCE_TYPE_THUMB_IMAGE, RESOURCE_TYPE_AUDIO, RESOURCE_TYPE_PREP_IMAGE}) {
    TestResource resource(nullptr, type);
    ClResID a, b;
    NewResID(&resource, a);
    NewResID(&resource, b);
    EXPECT_FALSE(a == b);
    char text[kResIDTextSize];
    GuidToText(a, text);
    // 32 digits, 4 hyphens and 2 braces make 38 characters, the closing null not counted.
    ASSERT_EQ(std::strlen(text), 38u);
    EXPECT_EQ(text[0], '{');
    EXPECT_EQ(text[1], "0123456789ABCDEF"[type]);
    // Upper-case hexadecimal in the 8-4-4-4-12 groups.
    for (int i = 1; i < 37; ++i) {
      // The brace sits at 0, so the first group fills 1 to 8 and the hyphens fall at 9, 14, 19 and
      // 24.
      if (i == 9 || i == 14 || i == 19 || i == 24) {
        EXPECT_EQ(text[i], '-');
      } else {
        EXPECT_TRUE(std::strchr("0123456789ABCDEF", text[i])) << text;
      }
    }
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08X", a.Data1);
    EXPECT_EQ(std::string(text + 1, 8), expected);
  }
}

TEST_F(MediaTest, IdentifierSetOnceAndKeptByNodesWithoutOne) {
  TestResource resource(nullptr);
  ClResID first, second, read;
  NewResID(&resource, first);
  NewResID(&resource, second);
  resource.SetResID(first);
  // The second call must change nothing: a resource keeps the first identifier it was given.
  resource.SetResID(second);
  resource.GetResID(read);
  EXPECT_TRUE(read == first);

  Document document(Path("ids.taf"));
  CTAFNodeRef withoutId(document.Root()->CreateKey("Empty"));
  // A node without an identifier is no failure and leaves the present one alone; only the null
  // node below gives false.
  EXPECT_TRUE(resource.LoadInfo(withoutId.get()));
  resource.GetResID(read);
  EXPECT_TRUE(read == first);
  EXPECT_FALSE(resource.LoadInfo(nullptr));

  // Written description: the identifier and the type.
  CTAFNodeRef saved(document.Root()->CreateKey("Saved"));
  ASSERT_TRUE(resource.SaveInfo(saved.get()));
  // 99 differs from the image type, so a missing value could not pass for the right one.
  EXPECT_EQ(saved->GetDword("ResourceType", 99), DWORD{RESOURCE_TYPE_IMAGE});
  // Has no identifier yet, so it takes over the one in the node.
  TestResource fresh(nullptr);
  fresh.LoadInfo(saved.get());
  fresh.GetResID(read);
  EXPECT_TRUE(read == first);
}

TEST_F(MediaTest, PrivateResourceMatchesOnlyWhenAskedFor) {
  TestResource resource(nullptr);
  ClResID id;
  NewResID(&resource, id);
  resource.SetResID(id);
  Document document(Path("private.taf"));
  CTAFNodeRef node(document.Root()->CreateKey("Node"));
  resource.SaveInfo(node.get());
  CTAFNodeRef other(document.Root()->CreateKey("Other"));

  EXPECT_TRUE(resource.MatchesNode(node.get(), false));
  // Nothing was saved in this node, so even a search that admits private resources finds no match.
  EXPECT_FALSE(resource.MatchesNode(other.get(), true));
  resource.SetPrivate();
  EXPECT_FALSE(resource.MatchesNode(node.get(), false));
  EXPECT_TRUE(resource.MatchesNode(node.get(), true));
}

TEST(ResourceLoad, FailedLoadGivesTheCountBackAndTheNextHolderLoads) {
  TestResource resource(nullptr);
  resource.m_failures = 1;
  EXPECT_THROW(resource.AddLoad(nullptr), ClErrBitmapLoad);
  EXPECT_EQ(LoadCount(resource), 0);
  EXPECT_EQ(resource.GetLoadState(), RESOURCE_NOT_LOADED);

  resource.AddLoad(nullptr);
  EXPECT_EQ(LoadCount(resource), 1);
  EXPECT_EQ(resource.GetLoadState(), RESOURCE_LOADED);
  // One call that threw and one that succeeded.
  EXPECT_EQ(resource.m_loadCalls.load(), 2);
  // Later holders find the data there.
  resource.AddLoad(nullptr);
  EXPECT_EQ(resource.m_loadCalls.load(), 2);
  // Two drops pair with the two AddLoad calls that returned; the one that threw must not be paired
  // with a drop.
  resource.DropLoad();
  resource.DropLoad();
  EXPECT_EQ(LoadCount(resource), 0);
}

TEST(ResourceLoad, UnloadIfIdleNeverWaitsForALoad) {
  TestResource resource(nullptr);
  resource.m_hold = true;
  std::thread holder([&] { resource.AddLoad(nullptr); });
  WaitFor(resource.m_insideLoad);
  // -1 says that the lock could not be had, which differs from a count of 0.
  EXPECT_EQ(resource.TryGetLoadCount(), -1);
  resource.UnloadIfIdle();  // returns at once: the loader holds the lock
  EXPECT_EQ(resource.m_unloadCalls.load(), 0);
  resource.m_hold = false;
  holder.join();
  EXPECT_EQ(resource.GetLoadState(), RESOURCE_LOADED);
  resource.UnloadIfIdle();  // a holder still needs the data
  EXPECT_EQ(resource.m_unloadCalls.load(), 0);
  EXPECT_EQ(resource.GetLoadState(), RESOURCE_LOADED);
  resource.DropLoad();
  resource.UnloadIfIdle();
  EXPECT_EQ(resource.m_unloadCalls.load(), 1);
  EXPECT_EQ(resource.GetLoadState(), RESOURCE_NOT_LOADED);
}

TEST(ResourceUse, CountsUsers) {
  TestResource resource(nullptr);
  // A new resource starts with one use, its creator's. One AddUser and two RemoveUser calls
  // therefore end at 0.
  EXPECT_EQ(resource.IsInUse(), 1);
  resource.AddUser();
  resource.RemoveUser();
  resource.RemoveUser();
  EXPECT_EQ(resource.IsInUse(), 0);
}

TEST(ResourceLock, NullResourceIsAProgramError) { EXPECT_THROW(ClResourceLock(nullptr, nullptr), ClErrProgram); }

TEST(BackgroundLoad, SwitchedOffOrLoadedStartsNothing) {
  testmedia::Store manager;
  // Made with new because it is given up through Release at the end, not by leaving scope.
  auto* resource = new TestResource(&manager);
  EXPECT_FALSE(resource->StartBackgroundLoad());  // switch off
  manager.RequestBackgroundLoad(resource);
  EXPECT_FALSE(manager.IsBusy());
  manager.SetBackgroundLoading(true);
  resource->AddLoad(nullptr);
  EXPECT_FALSE(resource->StartBackgroundLoad());  // loaded
  EXPECT_EQ(resource->m_loadCalls.load(), 1);
  resource->DropLoad();
  resource->Release();
}

TEST(BackgroundLoad, HoldersWaitForTheLoaderAndOneLoadRunsAtATime) {
  testmedia::Store manager;
  manager.SetBackgroundLoading(true);
  TestResource* first = new TestResource(&manager);
  TestResource* second = new TestResource(&manager);
  first->m_hold = true;
  manager.RequestBackgroundLoad(first);
  EXPECT_TRUE(manager.IsBusy());
  WaitFor(first->m_insideLoad);
  EXPECT_EQ(first->GetLoadState(), RESOURCE_LOADING);
  // One use for the creator and one for the loader.
  EXPECT_EQ(first->IsInUse(), 2) << "the loader holds a use";

  // A request while the loader runs is dropped, not queued.
  manager.RequestBackgroundLoad(second);
  EXPECT_EQ(second->GetLoadState(), RESOURCE_NOT_LOADED);

  // A holder that comes during the load returns only once it is done.
  std::atomic<bool> holderDone{false};
  std::thread holder([&] {
    first->AddLoad(nullptr);
    holderDone = true;
  });
  // Gives the holder time to reach AddLoad. Should its thread start later than that, the check
  // below still passes, so a slow machine causes no false alarm.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(holderDone.load());
  first->m_hold = false;
  holder.join();
  EXPECT_EQ(first->GetLoadState(), RESOURCE_LOADED);
  EXPECT_EQ(first->m_loadCalls.load(), 1);
  // The state turns to loaded before the loader has finished, so its use can be counted as gone
  // only once the manager is idle.
  EXPECT_TRUE(vrtest::WaitUntil([&] { return !manager.IsBusy(); }));
  EXPECT_EQ(first->IsInUse(), 1);

  // After it ended, the next request starts.
  manager.RequestBackgroundLoad(second);
  WaitForState(*second, RESOURCE_LOADED);
  EXPECT_TRUE(vrtest::WaitUntil([&] { return !manager.IsBusy(); }));
  EXPECT_EQ(second->m_loadCalls.load(), 1);
  // Balances the AddLoad made in the holder thread. No holder ever asked for the second resource,
  // so that one is just released.
  first->DropLoad();
  first->Release();
  second->Release();
}

TEST(BackgroundLoad, FailuresAreQueuedForTheUserInterface) {
  for (bool foreign : {false, true}) {
    testmedia::Store manager;
    manager.SetBackgroundLoading(true);
    TestResource* resource = new TestResource(&manager);
    resource->m_failures = 1;
    resource->m_foreign = foreign;
    manager.RequestBackgroundLoad(resource);
    EXPECT_TRUE(vrtest::WaitUntil([&] { return !manager.IsBusy(); }));
    // A failed load leaves the data unloaded, never "loaded" without it...
    EXPECT_EQ(resource->GetLoadState(), RESOURCE_NOT_LOADED);
    ClException error;
    ASSERT_TRUE(manager.TakeLoadError(error));
    EXPECT_EQ(error.GetMessageId(), foreign ? 0u : 6118u);
    // Taking an error removes it, so one failure is reported once.
    EXPECT_FALSE(manager.TakeLoadError(error));
    // ...so the next holder loads it itself.
    resource->AddLoad(nullptr);
    EXPECT_EQ(resource->GetLoadState(), RESOURCE_LOADED);
    EXPECT_EQ(resource->m_loadCalls.load(), 2);
    resource->DropLoad();
    resource->Release();
  }
}
