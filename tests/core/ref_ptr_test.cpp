/*
 * Follows the reference count and the deletions of an object while ClRefPtr holders are made,
 * copied, reset and assigned. The raw pointer from new carries its own reference, which the tests
 * must release themselves.
 */
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

namespace {

class Counted : public ClRefObject {
 public:
  explicit Counted(int* deletions) : m_deletions(deletions) {}
  ~Counted() override { ++*m_deletions; }

 private:
  int* m_deletions;
};

}  // namespace

TEST(RefPtr, HoldsOneReferenceAndGivesItBack) {
  int deletions = 0;
  auto* object = new Counted(&deletions);
  {
    ClRefPtr holder(object);
    EXPECT_EQ(object->GetRefCount(), 2);
    ClRefPtr copy(holder);
    EXPECT_EQ(copy.GetAs<Counted>(), object);
    EXPECT_EQ(object->GetRefCount(), 3);
    copy.Release();
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(object->GetRefCount(), 2);
  }
  // Leaving the block gave back the holder's reference; copy was already empty and gave back
  // nothing.
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(deletions, 1);
}

TEST(RefPtr, SettingTheHeldObjectAgainKeepsItAlive) {
  int deletions = 0;
  ClRefPtr holder;
  auto* object = new Counted(&deletions);
  holder.Set(object);
  object->Release();  // the holder's reference is now the only one
  // Set must take the new reference before dropping the old one: with a count of 1, the other
  // order would delete the object and then store a dangling pointer.
  holder.Set(holder.Get());
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(object->GetRefCount(), 1);
  holder = holder;  // NOLINT: self-assignment on purpose
  EXPECT_EQ(deletions, 0);
  auto* other = new Counted(&deletions);
  holder.Set(other);
  other->Release();
  EXPECT_EQ(deletions, 1);  // the first object went with its last reference
  holder.Set(nullptr);
  EXPECT_EQ(deletions, 2);
  EXPECT_EQ(holder.Get(), nullptr);
}
