// Every slot of every prepared kernel table gives exactly the bytes of the
// plain table, on random pixels and on a photograph, over odd widths, empty
// and single rows, bottom-up and padded rows and unaligned pointers, and
// writes nothing outside the destination's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "imaging/tpl/image.h"
#include "imaging/tpl/kernel_table.h"
#include "test_pictures.h"

namespace {

using tpltest::Layout;
using tpltest::Surface;

// Groups the slots by how their kernel is called; the test switches on it to choose the arguments
// and sources.
enum class Kind { Copy, Convert, Fill, Scale, ByteMix, AlphaMix, Blend };

// What a slot needs to be run. Fill slots have no source and carry -1 there.
struct SlotShape {
  Kind kind;
  int srcFormat;
  int dstFormat;
};

// Maps a slot number to its kind and formats. The tests run in ascending slot order and each
// relies on the ranges before it being handled, so the order of the branches matters. A slot added
// to the table needs its own branch, or it may be run as a blend.
SlotShape ShapeOf(int slot) {
  static const int kConvertFormats[20][2] = {
      {1, 0}, {0, 1}, {3, 0}, {0, 3}, {3, 1}, {1, 3}, {1, 2}, {2, 1}, {3, 2}, {2, 3},
      {0, 2}, {2, 0}, {4, 2}, {4, 0}, {4, 1}, {4, 3}, {2, 4}, {0, 4}, {1, 4}, {3, 4},
  };
  // The fill and the scale slots both follow this order of formats, starting with YUVA, so one
  // array serves both ranges.
  static const int kFillFormats[5] = {2, 1, 0, 3, 4};
  // Row copies count bytes. BGR is used for the geometry because it gives row lengths that are not
  // multiples of 4, such as 15 bytes for width 5. The byte mix below does the same.
  if (slot == TPL_SLOT_COPY_ROWS) return {Kind::Copy, TPL_FORMAT_BGR, TPL_FORMAT_BGR};
  if (slot <= TPL_SLOT_BGR_TO_GRAY) return {Kind::Convert, kConvertFormats[slot - 1][0], kConvertFormats[slot - 1][1]};
  if (slot <= TPL_SLOT_FILL_GRAY) return {Kind::Fill, -1, kFillFormats[slot - TPL_SLOT_FILL_YUVA]};
  if (slot <= TPL_SLOT_SCALE_GRAY) {
    const int f = kFillFormats[slot - TPL_SLOT_SCALE_YUVA];
    return {Kind::Scale, f, f};
  }
  if (slot == TPL_SLOT_BYTE_MIX) return {Kind::ByteMix, TPL_FORMAT_BGR, TPL_FORMAT_BGR};
  if (slot == TPL_SLOT_ALPHA_MIX) return {Kind::AlphaMix, TPL_FORMAT_BGRA, TPL_FORMAT_BGRA};
  return {Kind::Blend, TPL_FORMAT_BGRA, TPL_FORMAT_BGRA};
}

int RowBytes(int format, int width) { return static_cast<int>(TPLRowBytes(format, width)); }

// Rows of a source picture: the photograph (converted by the plain table
// into the format) or random bytes.
Surface MakeSource(bool photo, int format, int width, int height, Layout layout, int misalign, uint32_t seed) {
  Surface s(RowBytes(format, width), height, layout, misalign, 0x5A);
  const int rowBytes = RowBytes(format, width);
  if (!photo) {
    // The random bytes are generated without gaps and then copied row by row, so the surface's
    // padding and row order stay out of the picture data.
    const std::vector<uint8_t> random = tpltest::RandomBytes(seed, static_cast<size_t>(rowBytes) * height);
    for (int y = 0; y < height; ++y) std::copy_n(&random[static_cast<size_t>(y) * rowBytes], rowBytes, s.row(y));
    return s;
  }
  const tpltest::Photo& p = tpltest::BoardPhoto();
  // The seed picks the first column. Capping the width at one less than the photograph's keeps the
  // divisor at 1 or more, even for requests wider than the picture.
  const int x0 = static_cast<int>(seed % static_cast<uint32_t>(p.width - std::min(width, p.width - 1)));
  const int w = std::min(width, p.width - x0);
  // Height 0 still gets a buffer of one row, so the conversion below is handed a real pointer.
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * 4 * std::max(height, 1));
  // Takes every seventh row of the photograph, starting at the seed and wrapping at the bottom.
  // Columns repeat through x % w when fewer than width are left.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::copy_n(&p.bgra[(static_cast<size_t>((y * 7 + seed) % p.height) * p.width + x0 + x % w) * 4], 4,
                  &bgra[(static_cast<size_t>(y) * width + x) * 4]);
  const TPLKernelTable& plain = TPLPreparedKernels(TPL_TABLE_PLAIN);
  // Indexed by format number. The 0 stands in the place of BGRA, which is copied directly and
  // never looked up.
  static const int kFromBgra[5] = {TPL_SLOT_BGRA_TO_YUY2, 0, TPL_SLOT_BGRA_TO_YUVA, TPL_SLOT_BGRA_TO_BGR,
                                   TPL_SLOT_BGRA_TO_GRAY};
  if (format == TPL_FORMAT_BGRA) {
    for (int y = 0; y < height; ++y) std::copy_n(&bgra[static_cast<size_t>(y) * width * 4], rowBytes, s.row(y));
  } else {
    plain.GetConvertKernel(kFromBgra[format])(width, height, s.top(), s.stride(), bgra.data(), width * 4);
  }
  return s;
}

// One combination of size, row layout and start offset for source and target. It is kept together
// so that a failure can print it.
struct Geometry {
  int width, height;
  Layout srcLayout, dstLayout;
  int srcMisalign, dstMisalign;
};

// Text for a failure message. The variant is the weight for mixes and blends, the index of the
// target size for scaling, and otherwise 0.
std::string Describe(const Geometry& g, bool photo, int extra) {
  return "width " + std::to_string(g.width) + " height " + std::to_string(g.height) + " layouts " +
         std::to_string(static_cast<int>(g.srcLayout)) + "/" + std::to_string(static_cast<int>(g.dstLayout)) +
         " misalign " + std::to_string(g.srcMisalign) + "/" + std::to_string(g.dstMisalign) +
         (photo ? " photo" : " random") + " variant " + std::to_string(extra);
}

// The parameter is the slot number, so each slot is reported as a test of its own.
class KernelTablesTest : public ::testing::TestWithParam<int> {};

// Runs the slot of one table; returns the destination memory.
using Run = std::function<std::vector<uint8_t>(const TPLKernelTable&)>;

// Runs the plain table first and holds the other tables to its whole target memory, padding
// included. The callback must build a fresh, identical target on each call, or one table's output
// would leak into the next comparison. A failed ASSERT leaves only this helper, and the caller
// carries on with the next geometry.
void ExpectSameAsPlain(const Run& run, const std::string& what) {
  const std::vector<uint8_t> expected = run(TPLPreparedKernels(TPL_TABLE_PLAIN));
  for (int t = TPL_TABLE_MMX; t < TPL_TABLE_COUNT; ++t)
    ASSERT_EQ(run(TPLPreparedKernels(t)), expected) << "table " << t << ", " << what;
}

TEST_P(KernelTablesTest, EveryTableMatchesThePlainTable) {
  const int slot = GetParam();
  const SlotShape shape = ShapeOf(slot);
  const Layout layouts[3] = {Layout::Tight, Layout::Padded, Layout::BottomUp};
  std::vector<int> widths;
  // Widths 1 to 33 give every remainder a kernel stepping 2, 4, 8, 16 or 32 pixels can have left
  // over, and 70 adds a longer row.
  for (int w = 1; w <= 33; ++w) widths.push_back(w);
  widths.push_back(70);
  uint32_t seed = 1000u * slot;
  for (bool photo : {false, true})
    for (int width : widths)
      for (int height : {0, 1, 3})
        for (int l = 0; l < 3; ++l) {
          // Source and target never share a layout: when the target is tight the source is padded,
          // and when the target is bottom-up the source is tight. The offsets vary with the width;
          // width 5 with l = 1 gives 2 for the source and 1 for the target.
          const Geometry g{width, height, layouts[(l + 1) % 3], layouts[l], (width + l) % 4, (width * 3 + l) % 5};
          // Each geometry gets its own seed, so the picture data changes along with the shape.
          ++seed;
          switch (shape.kind) {
            case Kind::Copy:
            case Kind::Convert: {
              Surface src = MakeSource(photo, shape.srcFormat, width, height, g.srcLayout, g.srcMisalign, seed);
              ExpectSameAsPlain(
                  [&](const TPLKernelTable& k) {
                    // The target starts as 0xC3 throughout. A table that writes outside the rows
                    // then differs from the plain result even when all its pixels are right.
                    Surface dst(RowBytes(shape.dstFormat, width), height, g.dstLayout, g.dstMisalign, 0xC3);
                    if (shape.kind == Kind::Copy)
                      k.copyRows(dst.top(), dst.stride(), src.top(), src.stride(), RowBytes(shape.srcFormat, width),
                                 height);
                    else
                      k.GetConvertKernel(slot)(width, height, dst.top(), dst.stride(), src.top(), src.stride());
                    return dst.memory();
                  },
                  Describe(g, photo, 0));
              break;
            }
            case Kind::Fill: {
              // The unsigned multiplication wraps by design and spreads the small seed over all
              // four colour bytes.
              const uint32_t color = static_cast<uint32_t>(seed * 2654435761u);
              ExpectSameAsPlain(
                  [&](const TPLKernelTable& k) {
                    Surface dst(RowBytes(shape.dstFormat, width), height, g.dstLayout, g.dstMisalign, 0xC3);
                    k.GetFillKernel(slot)(width, height, dst.top(), dst.stride(), color);
                    return dst.memory();
                  },
                  Describe(g, photo, 0));
              break;
            }
            case Kind::Scale: {
              // The source always has at least one row, even when the target height is 0. Adding
              // width % 3 varies the vertical ratio.
              const int srcHeight = std::max(height, 1) + (width % 3);
              Surface src = MakeSource(photo, shape.srcFormat, width, srcHeight, g.srcLayout, g.srcMisalign, seed);
              // Shrinking to two thirds, enlarging past double, and a single row of about half the
              // width. For width 7 and height 3 the source has 4 rows and the targets are 4 × 3,
              // 15 × 10 and 6 × 1. Width 1 would shrink to 0, so it is held at 1.
              const int dstSizes[3][2] = {
                  {std::max(1, width * 2 / 3), height}, {width * 2 + 1, height * 3 + 1}, {(width + 1) / 2 + 2, 1}};
              for (int v = 0; v < 3; ++v) {
                const int dw = dstSizes[v][0], dh = dstSizes[v][1];
                ExpectSameAsPlain(
                    [&](const TPLKernelTable& k) {
                      Surface dst(RowBytes(shape.dstFormat, dw), dh, g.dstLayout, g.dstMisalign, 0xC3);
                      k.GetScaleKernel(slot)(dst.top(), dw, dh, dst.stride(), src.top(), width, srcHeight,
                                             src.stride());
                      return dst.memory();
                    },
                    Describe(g, photo, v));
              }
              break;
            }
            case Kind::ByteMix:
            case Kind::AlphaMix:
            case Kind::Blend: {
              const int format = shape.srcFormat;
              Surface a = MakeSource(photo, format, width, height, g.srcLayout, g.srcMisalign, seed);
              // The second source is random when the first is a photograph and the reverse, with
              // another offset, so the inputs differ in content and alignment.
              Surface b = MakeSource(!photo, format, width, height, g.dstLayout, g.srcMisalign + 1, seed + 7);
              // Both ends of the weight range, their inner neighbours, the middle and one uneven
              // value.
              for (int weight : {0, 1, 1000, 2048, 4095, 4096}) {
                ExpectSameAsPlain(
                    [&](const TPLKernelTable& k) {
                      // The target begins as a picture because the blend reads it as well as
                      // writing it. The seed is fixed within the geometry, so all tables start
                      // from the same target.
                      Surface out = MakeSource(photo, format, width, height, g.dstLayout, g.dstMisalign, seed + 3);
                      if (shape.kind == Kind::ByteMix)
                        k.byteMix(RowBytes(format, width), height, out.top(), out.stride(), a.top(), a.stride(),
                                  b.top(), b.stride(), weight);
                      else if (shape.kind == Kind::AlphaMix)
                        k.alphaMix(width, height, out.top(), out.stride(), a.top(), a.stride(), b.top(), b.stride(),
                                   weight);
                      else
                        k.blend(width, height, out.top(), out.stride(), b.top(), b.stride(), weight);
                      return out.memory();
                    },
                    Describe(g, photo, weight));
              }
              break;
            }
          }
        }
}

// The range excludes its end, so it covers slot 0 to the last one. Names are made of letters and
// digits only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(AllSlots, KernelTablesTest, ::testing::Range(0, static_cast<int>(TPL_SLOT_COUNT)),
                         [](const ::testing::TestParamInfo<int>& info) { return "Slot" + std::to_string(info.param); });

// Large frames take the vector kernels' whole-image paths.
TEST(KernelTablesFrameTest, PhotographFramesMatchThePlainTable) {
  const tpltest::Photo& p = tpltest::BoardPhoto();
  const int w = p.width, h = p.height;
  std::vector<uint8_t> yuy2A(static_cast<size_t>(w) * h * 2), yuy2B(yuy2A.size());
  std::vector<uint8_t> bgraA(p.bgra.size()), bgraB(p.bgra.size());
  const TPLKernelTable& plain = TPLPreparedKernels(TPL_TABLE_PLAIN);
  const TPLKernelTable& sse2 = TPLPreparedKernels(TPL_TABLE_SSE2);
  // Rows are w * 2 bytes apart, which holds whole pairs only for an even width, so the
  // photograph's width must be even.
  plain.GetConvertKernel(TPL_SLOT_BGRA_TO_YUY2)(w, h, yuy2A.data(), w * 2, p.bgra.data(), w * 4);
  sse2.GetConvertKernel(TPL_SLOT_BGRA_TO_YUY2)(w, h, yuy2B.data(), w * 2, p.bgra.data(), w * 4);
  EXPECT_EQ(yuy2A, yuy2B);
  plain.GetConvertKernel(TPL_SLOT_YUY2_TO_BGRA)(w, h, bgraA.data(), w * 4, yuy2A.data(), w * 2);
  // Both tables read the plain table's YUY2 frame, so a fault in the first conversion is not
  // reported a second time here.
  sse2.GetConvertKernel(TPL_SLOT_YUY2_TO_BGRA)(w, h, bgraB.data(), w * 4, yuy2A.data(), w * 2);
  EXPECT_EQ(bgraA, bgraB);
  // Overwrites the converted frame with the original photograph, so the comparison that follows
  // depends on the copy alone.
  sse2.copyRows(bgraB.data(), w * 4, p.bgra.data(), w * 4, w * 4, h);
  EXPECT_EQ(bgraB, p.bgra);

  // A block past the streaming threshold, to a destination off 16-byte alignment.
  const std::vector<uint8_t> big = tpltest::RandomBytes(77, 3 << 19);
  // Three spare bytes make room for the shifted start. The block is 1,572,864 bytes and is copied
  // as 1536 rows of 1024 without padding.
  std::vector<uint8_t> copy(big.size() + 3);
  sse2.copyRows(copy.data() + 3, 1 << 10, big.data(), 1 << 10, 1 << 10, static_cast<int>(big.size() >> 10));
  EXPECT_TRUE(std::equal(big.begin(), big.end(), copy.begin() + 3));
}

}  // namespace
