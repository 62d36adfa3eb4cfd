/*
 * Checks ClHandleStream's big-endian reads and its bounds over two sources, FreeImage's handle
 * procedures and plain memory, against one shared list of expectations. A failed read or skip is
 * final for its stream.
 */
#include "imaging/handle_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/bitmap_io.h"

namespace {

const std::vector<uint8_t> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE,
                                     0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

// The same reads give the same values and stop at the same end, from
// FreeImage's handle and from the bytes in memory.
void ExpectBoundedReads(ClHandleStream& in) {
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in.Be16(), 0x1234u);
  EXPECT_EQ(in.Be32(), 0x56789ABCu);
  EXPECT_TRUE(in.Skip(2));
  EXPECT_EQ(in.position(), 8u);
  EXPECT_EQ(in.Be32(), 0x01020304u);
  EXPECT_EQ(in.left(), 2u);
  uint8_t past[4] = {};
  // The failed read leaves the position at 12, where the last good one ended: 2 + 4 + 2 + 4.
  EXPECT_FALSE(in.Read(past, 4));  // two bytes left
  EXPECT_FALSE(in.ok());
  EXPECT_FALSE(in.Skip(0));  // failed for good
  EXPECT_EQ(in.position(), 12u);
}

TEST(HandleStream, ReadsTheSameFromAHandleAndFromMemory) {
  ClBitmapMemoryHandle handle(kBytes.data(), static_cast<uint32_t>(kBytes.size()), nullptr);
  FreeImageIO io = ClBitmapMemoryHandle::Procs();
  ClHandleStream fromHandle(&io, &handle);
  ExpectBoundedReads(fromHandle);

  ClHandleStream fromMemory(kBytes.data(), kBytes.size());
  ExpectBoundedReads(fromMemory);
}

TEST(HandleStream, SkipPastTheEndOfMemoryFails) {
  ClHandleStream in(kBytes.data(), kBytes.size());
  EXPECT_TRUE(in.Skip(kBytes.size()));
  EXPECT_EQ(in.left(), 0u);
  EXPECT_FALSE(in.Skip(1));
  EXPECT_EQ(in.Be16(), 0u);

  const std::vector<uint8_t> none;
  ClHandleStream empty(none.data(), none.size());
  uint8_t byte = 0;
  // Reading no bytes succeeds even on an empty stream, whereas after a failure Skip(0) is refused
  // too.
  EXPECT_TRUE(empty.Read(&byte, 0));
  EXPECT_FALSE(empty.Read(&byte, 1));
}

}  // namespace
