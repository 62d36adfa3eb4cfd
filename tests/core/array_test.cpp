/*
 * Pins down how ClArray sizes its block, edits its elements and fails, and that ClOwningPtrArray
 * deletes what it drops. The block is observed from outside through GetCapacity and GetData, so
 * the expected numbers fix the growth policy itself. Each test builds its own arrays and needs no
 * other test to run first.
 */
#include "core/array.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/exception.h"
#include "core/owning_ptr_array.h"

namespace {

std::vector<int> Contents(const ClArray<int>& array) { return {array.begin(), array.end()}; }

}  // namespace

TEST(Array, CapacityGrowsAndShrinksInStepsOfTheGrowBy) {
  ClArray<int> array(10);
  std::vector<UINT> capacities;
  for (int i = 0; i < 25; ++i) {
    array.Add(i);
    if (capacities.empty() || capacities.back() != array.GetCapacity()) capacities.push_back(array.GetCapacity());
  }
  // The 1st, 11th and 21st Add find the block full, and each adds one step of 10.
  EXPECT_EQ(capacities, (std::vector<UINT>{10, 20, 30}));

  // One by one: the block keeps one step of slack, trimming at count 19.
  while (array.GetCount() > 20) array.RemoveAt(array.GetCount() - 1);
  EXPECT_EQ(array.GetCapacity(), 30u);
  // At count 20 the slack is 30 - 20 = 10, one whole step, and is kept. Count 19 makes it 11, so
  // the block falls to 20.
  array.RemoveAt(19);
  EXPECT_EQ(array.GetCapacity(), 20u);
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));

  ClArray<int> many(10, 25);
  // A starting count of 25 is rounded up to the next multiple of 10.
  EXPECT_EQ(many.GetCapacity(), 30u);
  many.RemoveAt(10, 15);
  EXPECT_EQ(many.GetCount(), 10u);
  EXPECT_EQ(many.GetCapacity(), 10u);

  // Within one step of slack the block stays; shrinking to nothing from
  // further up frees it.
  many.ShrinkCount(10);
  EXPECT_EQ(many.GetCapacity(), 10u);
  ClArray<int> full(10, 25);
  // The argument is the number of elements to drop and the result the count that remains: 25 - 25
  // = 0.
  EXPECT_EQ(full.ShrinkCount(25), 0u);
  EXPECT_EQ(full.GetData(), nullptr);
  EXPECT_EQ(full.GetCapacity(), 0u);
}

TEST(Array, ReserveAddsExactlyWhatIsAsked) {
  ClArray<int> array(10);
  EXPECT_EQ(array.Reserve(0), 0u);
  EXPECT_EQ(array.Reserve(7), 7u);
  // Reserve adds to the present capacity, not to the count, and returns the sum without rounding:
  // 7 + 5 = 12.
  EXPECT_EQ(array.Reserve(5), 12u);
  array.SetCount(12);
  EXPECT_EQ(array.GetCapacity(), 12u);
  array.Add(1);
  // The 13th element brings the steps back: 13 is rounded up to 20, rather than 12 + 10 = 22.
  EXPECT_EQ(array.GetCapacity(), 20u);
}

TEST(Array, InsertRemoveAndSetAt) {
  ClArray<int> array(4);
  EXPECT_EQ(array.Add(1), 0);
  EXPECT_EQ(array.Add(2), 1);
  const int values[] = {7, 8};
  // The 1 reports success; it is not the index, which is 2 here.
  EXPECT_EQ(array.InsertAt(100, values, 2), 1);  // past the end: appended
  EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 7, 8}));
  array.InsertOne(1, 5);
  EXPECT_EQ(Contents(array), (std::vector<int>{1, 5, 2, 7, 8}));

  EXPECT_EQ(array.RemoveAt(5), 0);
  EXPECT_EQ(array.RemoveAt(3, 100), 1);  // cut to the end
  EXPECT_EQ(Contents(array), (std::vector<int>{1, 5, 2}));

  // Index 2 is overwritten with 7, and the 8 falls one past the count of 3 and is appended.
  EXPECT_EQ(array.SetAt(2, values, 2), 1);  // reaches past the end: grows
  EXPECT_EQ(Contents(array), (std::vector<int>{1, 5, 7, 8}));

  array.SetCount(2);
  EXPECT_EQ(Contents(array), (std::vector<int>{1, 5}));
  EXPECT_EQ(array.RemoveAll(), 1);
  EXPECT_EQ(array.GetCount(), 0u);
  EXPECT_EQ(array.GetData(), nullptr);
}

TEST(Array, ElementsOfTheSameArrayCanBeInsertedWhileItGrows) {
  ClArray<int> array(10);
  for (int i = 0; i < 10; ++i) array.Add(i);
  // The array must be full here, or the insertion would not have to reallocate and the test would
  // prove nothing.
  ASSERT_EQ(array.GetCapacity(), array.GetCount());
  // The source lies in the block that the insertion reallocates.
  array.InsertAt(2, array.GetData() + 5, 5);
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 1, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9}));
  while (array.GetCount() < array.GetCapacity()) array.Add(0);
  array.Add(array[2]);  // a reference into the block that Add reallocates
  EXPECT_EQ(array[array.GetCount() - 1], 5);

  ClArray<int> set(4);
  for (int i = 0; i < 4; ++i) set.Add(i);
  // Source 0 to 3 and target 3 to 6 share element 3. A plain front-to-back copy would overwrite it
  // with 0 before reading it, and the last value would be 0 instead of 3.
  set.SetAt(3, set.GetData(), 4);
  EXPECT_EQ(Contents(set), (std::vector<int>{0, 1, 2, 0, 1, 2, 3}));
}

TEST(Array, GrowthBeyondMemoryThrowsOutOfMemoryByValue) {
  ClArray<int> array(10);
  array.Add(1);
  EXPECT_THROW(array.Grow(std::numeric_limits<UINT>::max()), ClErrOutOfMemory);
  EXPECT_THROW(array.Reserve(std::numeric_limits<UINT>::max()), ClErrOutOfMemory);
  EXPECT_EQ(array.GetCount(), 1u);

  // Rounding up to the step would pass the 32-bit range.
  ClArray<int> coarse(0x80000000u);
  EXPECT_THROW(coarse.Grow(0x80000001u), ClErrOutOfMemory);
  EXPECT_EQ(coarse.GetCount(), 0u);

  // An allocation the system refuses.
  struct Page {
    char bytes[4096];
  };
  ClArray<Page> pages(1);
  try {
    // This count still fits 32 bits, so the refusal has to come from the allocation of about 4096
    // times 4 G bytes.
    pages.Grow(0xFFFFFFF0u);
    FAIL() << "a 16 TB block was granted";
  } catch (const ClErrNonFatal& e) {
    EXPECT_EQ(e.GetMessageId(), 6101u);
    EXPECT_STREQ(e.GetText(), "Memory allocation failed.");
  }
  EXPECT_EQ(pages.GetCount(), 0u);
  EXPECT_EQ(pages.GetData(), nullptr);
}

TEST(Array, MovingHandsOverTheBlock) {
  ClArray<int> from(10);
  from.Add(3);
  ClArray<int> to(std::move(from));
  EXPECT_EQ(Contents(to), (std::vector<int>{3}));
  EXPECT_EQ(from.GetCount(), 0u);
  EXPECT_EQ(from.GetData(), nullptr);
}

namespace {

class Counted {
 public:
  explicit Counted(int* deletions) : m_deletions(deletions) {}
  virtual ~Counted() { ++*m_deletions; }

 private:
  int* m_deletions;
};

}  // namespace

TEST(OwningPtrArray, RemovingDeletesTheElements) {
  // Declared outside the block because the destructors still write to it when the array goes out
  // of scope.
  int deletions = 0;
  {
    ClOwningPtrArray<Counted> owned;
    for (int i = 0; i < 5; ++i) owned.Add(new Counted(&deletions));
    owned.RemoveAt(1, 2);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(owned.GetCount(), 3u);
    owned.Shrink(1);
    EXPECT_EQ(deletions, 3);
  }
  // The last two elements are deleted by the array's own destructor.
  EXPECT_EQ(deletions, 5);
}
