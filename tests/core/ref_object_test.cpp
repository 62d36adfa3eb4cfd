/*
 * Checks reference counting with an object that bumps an outside counter when destroyed, first on
 * one thread and then on four at once.
 */
#include "core/ref_object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Tracked : public ClRefObject {
 public:
  explicit Tracked(int* deletions) : m_deletions(deletions) {}
  ~Tracked() override { ++*m_deletions; }

 private:
  int* m_deletions;
};

}  // namespace

TEST(RefObject, TheLastReleaseDeletes) {
  int deletions = 0;
  auto* once = new Tracked(&deletions);
  EXPECT_EQ(once->GetRefCount(), 1);
  // Release returns 1 when it deleted the object and 0 while references remain, not the new count.
  EXPECT_EQ(once->Release(), 1);
  EXPECT_EQ(deletions, 1);

  auto* shared = new Tracked(&deletions);
  EXPECT_EQ(shared->AddRef(), 2);
  EXPECT_EQ(shared->Release(), 0);
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(shared->Release(), 1);
  EXPECT_EQ(deletions, 2);
}

TEST(RefObject, ReferencesMayComeAndGoOnAnyThread) {
  int deletions = 0;
  auto* object = new Tracked(&deletions);
  std::vector<std::thread> threads;
  // The creator's reference stays until the threads are joined, so the count moves between 1 and 5
  // and no Release in the loop can delete.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([object] {
      for (int i = 0; i < 10000; ++i) {
        object->AddRef();
        object->Release();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(deletions, 0);
  object->Release();
  EXPECT_EQ(deletions, 1);
}
