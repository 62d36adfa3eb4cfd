#include "core/heap_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/exception.h"

TEST(HeapBlock, AllocateReplacesTheHeldBlock) {
  ClHeapBlock block;
  EXPECT_EQ(block.Get(), nullptr);
  void* first = block.Allocate(64);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(block.Get(), first);
  std::memset(first, 0xAB, 64);  // the whole size is usable (checked by the address checker)
  // The old block is freed (checked by the leak checker).
  void* second = block.Allocate(0);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(block.Get(), second);
  block.Free();
  EXPECT_EQ(block.Get(), nullptr);
  block.Free();
}

TEST(HeapBlock, ARefusedAllocationThrowsOutOfMemoryByValueAndHoldsNothing) {
  ClHeapBlock block;
  block.Allocate(16);
  try {
    block.Allocate(std::numeric_limits<size_t>::max() / 2);
    FAIL() << "an allocation of half the address space was granted";
  } catch (const ClErrNonFatal& e) {
    EXPECT_EQ(e.GetMessageId(), 6101u);
    EXPECT_STREQ(e.GetText(), "Memory allocation failed.");
  }
  EXPECT_EQ(block.Get(), nullptr);
}
