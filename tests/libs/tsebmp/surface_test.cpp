/*
 * Calls the exported _bmp_* functions on small surfaces and checks the record and the bytes they
 * leave behind. A test reads and writes pixels directly through the record's pixels and stride, so
 * its row addresses go by the stride and not by the width. Surfaces that were created are handed
 * back with _bmp_destroy, which may keep a block for a later surface.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "libs/tsebmp/tsebmp_exports.h"
#include "plugin_api/compositor_bitmap_record.h"

namespace {

struct SurfaceCase {
  int32_t kind;
  int32_t bytesPerPixel;
};

TEST(TseBmpSurface, CreateMakesZeroedWholeFrameSurfaceOfEachKind) {
  for (const SurfaceCase& c : {SurfaceCase{0, 2}, SurfaceCase{1, 4}, SurfaceCase{2, 1}, SurfaceCase{3, 1}}) {
    SCOPED_TRACE(c.kind);
    ClCompositorBitmapRecord* surface = _bmp_create(721, 576, c.kind, 3);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 721);
    EXPECT_EQ(surface->height, 576);
    EXPECT_EQ(surface->kind, c.kind);
    EXPECT_EQ(surface->bytesPerPixel, c.bytesPerPixel);
    EXPECT_EQ(surface->fieldMode, kCompositorWholeFrame);
    // The odd width forces row padding: 721 two-byte pixels take 1442 bytes, which the next
    // multiple of 4 takes to 1444.
    EXPECT_GE(surface->stride, 721 * c.bytesPerPixel);
    EXPECT_EQ(surface->stride % 4, 0);
    const uint8_t* begin = surface->pixels;
    const uint8_t* end = surface->pixels + size_t(surface->stride) * 576;
    EXPECT_TRUE(std::all_of(begin, end, [](uint8_t b) { return b == 0; }));
    _bmp_destroy(surface);
  }
}

// The block of a destroyed surface is kept for the next surface of its
// size, which still starts zeroed, with its own record.
TEST(TseBmpSurface, ASurfaceMadeAfterOneOfItsSizeWasDestroyedStartsZeroed) {
  ClCompositorBitmapRecord* first = _bmp_create(64, 48, 2, 0);
  ASSERT_NE(first, nullptr);
  // The padding and the field mode are dirtied too, so anything carried over from the old surface
  // shows in the second one.
  std::fill(first->pixels, first->pixels + size_t(first->stride) * 48, uint8_t{0xA5});
  first->fieldMode = kCompositorOddRows;
  _bmp_destroy(first);
  ClCompositorBitmapRecord* second = _bmp_create(64, 48, 2, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->fieldMode, kCompositorWholeFrame);
  EXPECT_TRUE(
      std::all_of(second->pixels, second->pixels + size_t(second->stride) * 48, [](uint8_t b) { return b == 0; }));
  ClCompositorBitmapRecord* other = _bmp_create(64, 48, 2, 0);  // no spare left: a block of its own
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->pixels, second->pixels);
  _bmp_destroy(second);
  _bmp_destroy(other);
}

TEST(TseBmpSurface, CreateRefusesBadSizesAndKinds) {
  EXPECT_EQ(_bmp_create(0, 10, 1, 0), nullptr);
  EXPECT_EQ(_bmp_create(10, -1, 1, 0), nullptr);
  EXPECT_EQ(_bmp_create(10, 10, 4, 0), nullptr);
  EXPECT_EQ(_bmp_create(10, 10, -1, 0), nullptr);
  // Both sides and the kind are valid here, so only the total can be refused: 2^20 × 2^20 × 4 is
  // 2^42 bytes, more than 32 bits hold.
  EXPECT_EQ(_bmp_create(1 << 20, 1 << 20, 1, 0), nullptr);
  _bmp_destroy(nullptr);
}

TEST(TseBmpSurface, ClearFillsWithTheLowByte) {
  ClCompositorBitmapRecord* surface = _bmp_create(5, 3, 1, 0);
  ASSERT_NE(surface, nullptr);
  _bmp_clear(surface, 0x12345678);
  for (int y = 0; y < 3; ++y) {
    const uint8_t* row = surface->pixels + y * surface->stride;
    // Five four-byte pixels make 20 bytes, so the fourth byte of each pixel is checked as well.
    EXPECT_TRUE(std::all_of(row, row + 20, [](uint8_t b) { return b == 0x78; }));
  }
  _bmp_clear(nullptr, 1);
  _bmp_destroy(surface);
}

TEST(TseBmpSurface, ComposeCopiesClippedAtPosition) {
  ClCompositorBitmapRecord* dest = _bmp_create(10, 6, 2, 0);
  ClCompositorBitmapRecord* source = _bmp_create(4, 3, 2, 0);
  ASSERT_NE(dest, nullptr);
  ASSERT_NE(source, nullptr);
  _bmp_clear(dest, 1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) source->pixels[y * source->stride + x] = uint8_t(100 + 10 * y + x);
  }
  // Source row 0 falls above the destination and columns 2 and 3 fall right of it. Source (0, 1),
  // value 110, lands on (8, 0), and source (1, 2), value 121, on (9, 1).
  _bmp_compose(dest, source, 8, -1, 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) {
      const int expected = (y < 2 && x >= 8) ? 100 + 10 * (y + 1) + (x - 8) : 1;
      EXPECT_EQ(dest->pixels[y * dest->stride + x], expected) << x << "," << y;
    }
  }
  // Another kind is left alone.
  ClCompositorBitmapRecord* other = _bmp_create(4, 3, 1, 0);
  _bmp_compose(dest, other, 0, 0, 0);
  EXPECT_EQ(dest->pixels[0], 1);
  _bmp_destroy(other);
  _bmp_destroy(source);
  _bmp_destroy(dest);
}

TEST(TseBmpSurface, ComposeWithinOneSurfaceReadsBeforeWriting) {
  ClCompositorBitmapRecord* surface = _bmp_create(3, 5, 2, 0);
  ASSERT_NE(surface, nullptr);
  for (int y = 0; y < 5; ++y) surface->pixels[y * surface->stride] = uint8_t(y);
  // Rows 0 to 2 move down onto rows 2 to 4. Copying top-down in place would overwrite row 2 with 0
  // before it is read, leaving 0 instead of 2 in the last row.
  _bmp_compose(surface, surface, 0, 2, 0);
  const int expected[5] = {0, 1, 0, 1, 2};
  for (int y = 0; y < 5; ++y) EXPECT_EQ(surface->pixels[y * surface->stride], expected[y]);
  _bmp_destroy(surface);
}

}  // namespace
