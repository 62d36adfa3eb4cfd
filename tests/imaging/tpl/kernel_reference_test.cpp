// The plain kernels against values computed independently from the
// formulas, on random rows and on the photograph, and the worked values.
#include <gtest/gtest.h>

#include <string>

#include "imaging/tpl/image.h"
#include "imaging/tpl/kernel_table.h"
#include "reference_model.h"
#include "test_pictures.h"

namespace {

using namespace tpltest;

// Fetches the plain table directly without installing it, so these tests leave the kernels used by
// the image calls alone.
const TPLKernelTable& Plain() { return TPLPreparedKernels(TPL_TABLE_PLAIN); }

// The source and target pixel formats of a conversion slot, as format numbers: 0 YUY2, 1 BGRA, 2
// YUVA, 3 BGR, 4 grey.
struct Formats {
  int src, dst;
};
// Conversion slots count from 1, hence the minus one: slot 1 is BGRA to YUY2 and slot 17 is YUVA
// to grey. A slot outside 1 to 20 would read beyond the array.
Formats FormatsOf(int slot) {
  static const Formats kFormats[20] = {{1, 0}, {0, 1}, {3, 0}, {0, 3}, {3, 1}, {1, 3}, {1, 2}, {2, 1}, {3, 2}, {2, 3},
                                       {0, 2}, {2, 0}, {4, 2}, {4, 0}, {4, 1}, {4, 3}, {2, 4}, {0, 4}, {1, 4}, {3, 4}};
  return kFormats[slot - 1];
}

// A pixel as the formulas see it: RGB or YUV, alpha, and for YUY2 sources
// the pair's chroma.
struct Pixel {
  // Formats without alpha keep the default 255, which is what a conversion to BGRA or YUVA must
  // then write.
  int r = 0, g = 0, b = 0, a = 255;
  int y = 0, u = 128, v = 128;
  // Tells which half came from the source. ExpectedRow needs it because chroma is averaged
  // differently for RGB and YUV sources.
  bool isYuv = false;
};

// Reads pixel x of a row and fills in both its RGB and its YUV form, so ExpectedRow can write any
// target format without looking at the source again.
Pixel Read(int format, const uint8_t* row, int x) {
  Pixel p;
  switch (format) {
    case TPL_FORMAT_YUY2: {
      // Two pixels share four bytes: luma at 0 and 2, U at 1, V at 3. Pixel 3 therefore uses the
      // pair at byte 4 and takes its luma from byte 6.
      const uint8_t* pair = row + (x / 2) * 4;
      p = {0, 0, 0, 255, pair[x % 2 * 2], pair[1], pair[3], true};
      break;
    }
    case TPL_FORMAT_BGRA:
      p = {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]};
      break;
    case TPL_FORMAT_YUVA:
      p = {0, 0, 0, row[x * 4 + 3], row[x * 4], row[x * 4 + 1], row[x * 4 + 2], true};
      break;
    case TPL_FORMAT_BGR:
      p = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
      break;
    default:
      p = {0, 0, 0, 255, row[x], 128, 128, true};
      break;  // grey is (g, 128, 128)
  }
  if (p.isYuv) {
    // Grey goes straight to three equal channels instead of through the YUV formula.
    const RefRgb c = format == TPL_FORMAT_GRAY ? RefRgb{p.y, p.y, p.y} : RefYuvToRgb(p.y, p.u, p.v);
    p.r = c.r, p.g = c.g, p.b = c.b;
  } else {
    p.y = RefLuma(p.r, p.g, p.b);
    // RefU and RefV return signed chroma around 0. The shift by 128 can leave the byte range, as
    // for pure blue, where 130 + 128 = 258 becomes 255.
    p.u = ClampByte(RefU(p.r, p.g, p.b) + 128);
    p.v = ClampByte(RefV(p.r, p.g, p.b) + 128);
  }
  return p;
}

// Builds the row that a conversion slot must produce, computed pixel by pixel from the formulas.
// Targets in YUY2 are built pair by pair, the others one pixel at a time.
std::vector<uint8_t> ExpectedRow(int slot, const uint8_t* src, int w) {
  const Formats f = FormatsOf(slot);
  std::vector<uint8_t> out;
  if (f.dst == TPL_FORMAT_YUY2) {
    for (int x = 0; x < w; x += 2) {
      const Pixel a = Read(f.src, src, x);
      if (x + 1 == w) {
        // The last pixel of an odd row makes a pair alone; its second luma is
        // 0 from RGB sources and a copy from YUV and grey sources.
        out.insert(out.end(), {uint8_t(a.y), uint8_t(a.u), uint8_t(a.isYuv ? a.y : 0), uint8_t(a.v)});
        continue;
      }
      const Pixel b = Read(f.src, src, x + 1);
      int u, v;
      if (a.isYuv) {
        // YUV sources already hold chroma bytes, so the two bytes are averaged as they are,
        // rounding down.
        u = (a.u + b.u) >> 1, v = (a.v + b.v) >> 1;
      } else {
        // RGB sources average the signed chroma before the shift and clamp. Red and blue have U
        // -44 and 130, which average to 43 and give 171. Clamping each pixel first would average
        // 84 and 255 to 169.
        u = ClampByte(((RefU(a.r, a.g, a.b) + RefU(b.r, b.g, b.b)) >> 1) + 128);
        v = ClampByte(((RefV(a.r, a.g, a.b) + RefV(b.r, b.g, b.b)) >> 1) + 128);
      }
      out.insert(out.end(), {uint8_t(a.y), uint8_t(u), uint8_t(b.y), uint8_t(v)});
    }
    return out;
  }
  for (int x = 0; x < w; ++x) {
    const Pixel p = Read(f.src, src, x);
    switch (f.dst) {
      case TPL_FORMAT_BGRA:
        out.insert(out.end(), {uint8_t(p.b), uint8_t(p.g), uint8_t(p.r), uint8_t(p.a)});
        break;
      case TPL_FORMAT_YUVA:
        out.insert(out.end(), {uint8_t(p.y), uint8_t(p.u), uint8_t(p.v), uint8_t(p.a)});
        break;
      case TPL_FORMAT_BGR:
        out.insert(out.end(), {uint8_t(p.b), uint8_t(p.g), uint8_t(p.r)});
        break;
      default:
        out.push_back(uint8_t(p.y));
        break;
    }
  }
  return out;
}

TEST(KernelReferenceTest, PlainConversionsFollowTheFormulas) {
  const Photo& photo = BoardPhoto();
  for (int slot = 1; slot <= 20; ++slot) {
    const Formats f = FormatsOf(slot);
    for (int w : {1, 2, 7, 16, 33, photo.width}) {
      // One random row and one row of the photograph (in the source format).
      std::vector<uint8_t> src = RandomBytes(slot * 100 + w, TPLRowBytes(f.src, w) * 2);
      std::vector<uint8_t> photoRow(TPLRowBytes(f.src, w));
      // Slots that convert BGRA into each source format, indexed by format number. The entry for
      // BGRA itself is not used, because those rows are copied directly.
      const int fromBgra[5] = {1, 0, 7, 6, 19};
      if (f.src == TPL_FORMAT_BGRA)
        std::copy_n(photo.bgra.begin() + photo.width * 4 * 50, w * 4, photoRow.begin());
      else
        Plain().GetConvertKernel(fromBgra[f.src])(w, 1, photoRow.data(), 0, &photo.bgra[photo.width * 4 * 50], 0);
      // Puts the photograph in the second row, behind the random one. Converting two rows in one
      // call also exercises both strides.
      std::copy(photoRow.begin(), photoRow.end(), src.begin() + TPLRowBytes(f.src, w));
      const int srcStride = static_cast<int>(TPLRowBytes(f.src, w)),
                dstStride = static_cast<int>(TPLRowBytes(f.dst, w));
      std::vector<uint8_t> dst(dstStride * 2);
      Plain().GetConvertKernel(slot)(w, 2, dst.data(), dstStride, src.data(), srcStride);
      for (int y = 0; y < 2; ++y) {
        const std::vector<uint8_t> row(dst.begin() + y * dstStride, dst.begin() + (y + 1) * dstStride);
        // The expectation is computed from the very bytes the kernel read. The plain kernel that
        // prepared the photograph row thus only shapes the input and cannot vouch for itself.
        EXPECT_EQ(row, ExpectedRow(slot, &src[y * srcStride], w)) << "slot " << slot << " width " << w << " row " << y;
      }
    }
  }
}

// Converts a single row with the plain table. Both strides may be 0 because there is no second row
// to step to.
std::vector<uint8_t> ConvertPlain(int slot, std::vector<uint8_t> src, int w) {
  const Formats f = FormatsOf(slot);
  std::vector<uint8_t> dst(TPLRowBytes(f.dst, w));
  Plain().GetConvertKernel(slot)(w, 1, dst.data(), 0, src.data(), 0);
  return dst;
}

TEST(KernelReferenceTest, WorkedConversionValues) {
  // Red and blue make the pair (76, 171, 29, 182); white and black keep neutral chroma.
  EXPECT_EQ(ConvertPlain(1, {0, 0, 255, 255, 255, 0, 0, 255}, 2), (std::vector<uint8_t>{76, 171, 29, 182}));
  // The fourth byte of these pixels, 9 or 0, has no place in YUY2 and must not influence the
  // result. The YUVA conversion in slot 7 carries the 9 through.
  EXPECT_EQ(ConvertPlain(1, {255, 255, 255, 9, 255, 255, 255, 0}, 2), (std::vector<uint8_t>{255, 128, 255, 128}));
  EXPECT_EQ(ConvertPlain(1, {0, 0, 0, 9, 0, 0, 0, 0}, 2), (std::vector<uint8_t>{0, 128, 0, 128}));
  EXPECT_EQ(ConvertPlain(7, {255, 255, 255, 9}, 1), (std::vector<uint8_t>{255, 128, 128, 9}));
  // With neutral chroma each luma becomes an equal B, G and R, and alpha is set to 255.
  EXPECT_EQ(ConvertPlain(2, {100, 128, 200, 128}, 2), (std::vector<uint8_t>{100, 100, 100, 255, 200, 200, 200, 255}));
  // A third pixel makes a pair of its own: blue alone gives U 130 + 128, clamped.
  EXPECT_EQ(ConvertPlain(3, {0, 0, 0, 0, 0, 0, 255, 0, 0}, 3), (std::vector<uint8_t>{0, 128, 0, 128, 29, 255, 0, 107}));
  EXPECT_EQ(ConvertPlain(17, {10, 20, 30, 40}, 1), (std::vector<uint8_t>{10}));
}

// Scales one tightly packed image with the plain table. The array translates format numbers to
// slots, because the scale slots are numbered in a different order from the formats.
std::vector<uint8_t> ScalePlain(int format, const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh) {
  const int slots[5] = {TPL_SLOT_SCALE_YUY2, TPL_SLOT_SCALE_BGRA, TPL_SLOT_SCALE_YUVA, TPL_SLOT_SCALE_BGR,
                        TPL_SLOT_SCALE_GRAY};
  std::vector<uint8_t> dst(TPLRowBytes(format, dw) * dh);
  Plain().GetScaleKernel(slots[format])(dst.data(), dw, dh, static_cast<int>(TPLRowBytes(format, dw)), src.data(), sw,
                                        sh, static_cast<int>(TPLRowBytes(format, sw)));
  return dst;
}

TEST(KernelReferenceTest, WorkedScalingValues) {
  // Each target pixel is the average of the source area it covers: (10 + 20) / 2 and (30 + 40) /
  // 2. Doubling the width makes each area half a pixel, so values simply repeat.
  EXPECT_EQ(ScalePlain(4, {10, 20, 30, 40}, 4, 1, 2, 1), (std::vector<uint8_t>{15, 35}));
  EXPECT_EQ(ScalePlain(4, {10, 20, 30, 40}, 4, 1, 8, 1), (std::vector<uint8_t>{10, 10, 20, 20, 30, 30, 40, 40}));
  // Three pixels onto two means 1.5 source pixels each: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180)
  // / 1.5 = 150. The last check below does the same vertically.
  EXPECT_EQ(ScalePlain(4, {0, 90, 180}, 3, 1, 2, 1), (std::vector<uint8_t>{30, 150}));
  // The average 1.5 is truncated, not rounded up.
  EXPECT_EQ(ScalePlain(4, {1, 2}, 2, 1, 1, 1), (std::vector<uint8_t>{1}));
  // Each of the four bytes is averaged on its own. The transparent red pixel counts as much as the
  // opaque blue one, so colour is not weighted by alpha.
  EXPECT_EQ(ScalePlain(1, {0, 0, 255, 0, 255, 0, 0, 255}, 2, 1, 1, 1), (std::vector<uint8_t>{127, 0, 127, 127}));
  EXPECT_EQ(ScalePlain(4, {0, 90, 180}, 1, 3, 1, 2), (std::vector<uint8_t>{30, 150}));
}

// Every scaler against the independent area model, shrinking and enlarging,
// on the photograph's bytes.
TEST(KernelReferenceTest, PlainScalersFollowTheAreaRule) {
  const Photo& photo = BoardPhoto();
  // Source width and height, then target width and height. The sets cover shrinking, enlarging, an
  // unchanged width with fewer rows, and a last one that shrinks across while enlarging down.
  const int sizes[][4] = {{37, 23, 10, 7}, {13, 9, 31, 20}, {40, 30, 40, 11}, {17, 5, 9, 5}, {9, 9, 4, 13}};
  for (const auto& s : sizes) {
    const int sw = s[0], sh = s[1], dw = s[2], dh = s[3];
    std::vector<uint8_t> bgra(sw * sh * 4);
    for (int j = 0; j < sh; ++j) std::copy_n(&photo.bgra[(j * 3 * photo.width + 20) * 4], sw * 4, &bgra[j * sw * 4]);
    EXPECT_EQ(ScalePlain(TPL_FORMAT_BGRA, bgra, sw, sh, dw, dh), RefScalePacked(bgra, 4, sw, sh, dw, dh));
    // Scaling treats the four bytes as plain channels, so the same BGRA bytes serve as YUVA with
    // the same expected result.
    EXPECT_EQ(ScalePlain(TPL_FORMAT_YUVA, bgra, sw, sh, dw, dh), RefScalePacked(bgra, 4, sw, sh, dw, dh));
    std::vector<uint8_t> bgr(sw * sh * 3), gray(sw * sh);
    for (int i = 0; i < sw * sh; ++i) {
      std::copy_n(&bgra[i * 4], 3, &bgr[i * 3]);
      gray[i] = bgra[i * 4 + 1];
    }
    EXPECT_EQ(ScalePlain(TPL_FORMAT_BGR, bgr, sw, sh, dw, dh), RefScalePacked(bgr, 3, sw, sh, dw, dh));
    EXPECT_EQ(ScalePlain(TPL_FORMAT_GRAY, gray, sw, sh, dw, dh), RefScalePacked(gray, 1, sw, sh, dw, dh));

    // YUY2: luma per pixel; a pair's chroma over both of its pixels (the
    // missing second pixel of an odd row repeats the first).
    const std::vector<uint8_t> yuy2 = RefBgraToYuy2(bgra, sw, sh);
    const int srcPairs = (sw + 1) / 2, dstPairs = (dw + 1) / 2;
    std::vector<uint8_t> expected(dstPairs * 4 * dh);
    // The area sums carry weights that add up to source width times height for each target pixel.
    // For 3 pixels onto 2 the weights are 2 and 1, giving (0 * 2 + 90 * 1) / 3 = 30.
    const int64_t area = int64_t{sw} * sh;
    for (int y = 0; y < dh; ++y)
      for (int p = 0; p < dstPairs; ++p) {
        auto luma = [&](int i, int j) { return yuy2[(j * srcPairs + i / 2) * 4 + i % 2 * 2]; };
        auto chroma = [&](int c) {
          auto get = [&](int i, int j) { return yuy2[(j * srcPairs + i / 2) * 4 + c]; };
          const int second = 2 * p + 1 < dw ? 2 * p + 1 : 2 * p;
          // Both pixels' sums are added before the single division, so truncation happens once.
          // Averages of 1.5 and 2.5 give 2 this way, whereas truncating each first would give 1.
          return (RefAreaSum(get, sw, sh, dw, dh, 2 * p, y) + RefAreaSum(get, sw, sh, dw, dh, second, y)) / (2 * area);
        };
        // In an odd target row the last pair has no second pixel and reuses its first. For width
        // 31, pair 15 starts at pixel 30, and 31 is outside the row.
        const int second = 2 * p + 1 < dw ? 2 * p + 1 : 2 * p;
        uint8_t* d = &expected[(y * dstPairs + p) * 4];
        d[0] = static_cast<uint8_t>(RefAreaSum(luma, sw, sh, dw, dh, 2 * p, y) / area);
        d[1] = static_cast<uint8_t>(chroma(1));
        d[2] = static_cast<uint8_t>(RefAreaSum(luma, sw, sh, dw, dh, second, y) / area);
        d[3] = static_cast<uint8_t>(chroma(3));
      }
    EXPECT_EQ(ScalePlain(TPL_FORMAT_YUY2, yuy2, sw, sh, dw, dh), expected)
        << sw << "x" << sh << " to " << dw << "x" << dh;
  }
}

TEST(KernelReferenceTest, LargeAreasUseWideSums) {
  // 5000 × 2000 source pixels per destination pixel: 255 × that overflows 32 bits.
  const int sw = 5000, sh = 2000;
  std::vector<uint8_t> gray(static_cast<size_t>(sw) * sh, 255);
  // One black pixel among ten million pulls the average just under 255, so truncation must give
  // exactly 254. The full sum is about 2.55 billion, beyond a signed 32-bit integer.
  gray[0] = 0;
  EXPECT_EQ(ScalePlain(TPL_FORMAT_GRAY, gray, sw, sh, 1, 1), (std::vector<uint8_t>{254}));
  std::vector<uint8_t> yuy2(static_cast<size_t>(sw) * 2 * 1000, 255);
  // A target one pixel wide still takes a whole pair, hence four bytes.
  EXPECT_EQ(ScalePlain(TPL_FORMAT_YUY2, yuy2, sw, 1000, 1, 1), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST(KernelReferenceTest, MixesAndBlendFollowTheFormulas) {
  const std::vector<uint8_t> a = RandomBytes(5, 64), b = RandomBytes(6, 64);
  for (int w : {0, 1, 1234, 2048, 4096}) {
    std::vector<uint8_t> out(64);
    Plain().byteMix(64, 1, out.data(), 0, a.data(), 0, b.data(), 0, w);
    // Weights run from 0 to 4096 inclusive, so the ends return a and b unchanged, and everything
    // between is truncated.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], (a[i] * (4096 - w) + b[i] * w) / 4096);
  }
  // Target pixel t, source pixel s, the blend weight and the target expected afterwards, in B, G,
  // R, A order.
  struct Case {
    std::vector<uint8_t> t, s;
    int weight;
    std::vector<uint8_t> expected;
  };
  const Case blends[] = {
      {{10, 20, 30, 200}, {0, 0, 255, 255}, 4096, {0, 0, 255, 255}},        // opaque red replaces
      {{10, 20, 30, 200}, {0, 0, 255, 255}, 0, {10, 20, 30, 200}},          // weight 0 leaves it
      {{10, 20, 30, 0}, {50, 60, 70, 128}, 4096, {50, 60, 70, 128}},        // half transparent over nothing
      {{10, 20, 30, 0}, {50, 60, 70, 0}, 2048, {50, 60, 70, 0}},            // nothing over nothing
      {{100, 100, 100, 255}, {200, 0, 50, 255}, 2048, {150, 50, 75, 255}},  // half way
      {{0, 255, 0, 0}, {255, 0, 128, 2}, 4095, {255, 0, 255, 1}},           // k above 4096 saturates
  };
  for (const Case& c : blends) {
    // The blend works in place, so it gets a copy and the case stays unchanged.
    std::vector<uint8_t> t = c.t;
    Plain().blend(1, 1, t.data(), 4, c.s.data(), 4, c.weight);
    EXPECT_EQ(t, c.expected);
  }
  // Two transparent pixels mix plainly; opaque ones by weight.
  std::vector<uint8_t> out(4);
  const std::vector<uint8_t> p0 = {10, 20, 31, 0}, p1 = {30, 40, 50, 0};
  Plain().alphaMix(1, 1, out.data(), 4, p0.data(), 4, p1.data(), 4, 2048);
  EXPECT_EQ(out, (std::vector<uint8_t>{20, 30, 40, 0}));
  const std::vector<uint8_t> o0 = {0, 0, 0, 255}, o1 = {200, 100, 40, 255};
  // Weight 1024 is a quarter, so from black the result is 200 / 4, 100 / 4 and 40 / 4. With both
  // pixels opaque, alpha stays 255.
  Plain().alphaMix(1, 1, out.data(), 4, o0.data(), 4, o1.data(), 4, 1024);
  EXPECT_EQ(out, (std::vector<uint8_t>{50, 25, 10, 255}));
  // The truncated mixed alpha (254) makes k = 4111: colours saturate at 0
  // instead of wrapping to 255.
  const std::vector<uint8_t> g0 = {0, 255, 0, 255}, g1 = {255, 0, 128, 0};
  // Alpha is 255 * 4095 / 4096, truncated to 254, and k is 255 * 4095 / 254 = 4111. Since k
  // exceeds 4096, blue would land slightly below 0 without the saturation.
  Plain().alphaMix(1, 1, out.data(), 4, g0.data(), 4, g1.data(), 4, 1);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 255, 0, 254}));
}

TEST(KernelReferenceTest, FillsWriteTheColourBytes) {
  std::vector<uint8_t> row(12, 0xEE);
  // Width 5 fills three whole pairs, so all 12 bytes are written.
  Plain().GetFillKernel(TPL_SLOT_FILL_YUY2)(5, 1, row.data(), 12, 0x44332211);
  EXPECT_EQ(row, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}));
  std::vector<uint8_t> bgr(7, 0xEE);
  // Two BGR pixels use the colour's three low bytes and end after byte 6. The seventh byte must
  // keep 0xEE, which catches a kernel that writes four bytes per pixel.
  Plain().GetFillKernel(TPL_SLOT_FILL_BGR)(2, 1, bgr.data(), 7, 0x44332211);
  EXPECT_EQ(bgr, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0xEE}));
}

}  // namespace
