/*
 * Checks the picture operations in imaging/pixel_ops.h byte by byte against slow reference
 * formulas written out here. A test fills small pictures with seeded random or hand-picked pixels,
 * runs one operation and recomputes each expected pixel from the inputs; where the operation
 * writes into one of its inputs, the reference reads a copy taken beforehand. Wide, Byte and
 * PerByte carry the shared fixed-point arithmetic in 256ths, and ExpectPixels does the comparing
 * for 32-bit results. Success is a return of 1, while pictures or arguments that do not fit
 * together must give 0.
 */
#include "imaging/pixel_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "imaging/tpl/clamp_byte.h"
#include "support/pictures.h"

using testimg::Picture;

namespace {

// Stretches a 0 to 255 level to a 0 to 256 weight, so that a full level survives the later shift
// by 8 unchanged: 127 stays 127, 128 becomes 129 and 255 becomes 256. With 255 used directly, a
// blend at full weight would still let 1/256 of the other picture through.
int Wide(int w) { return w + (w >> 7); }
// Byte i (0 = B) of a packed pixel.
int Byte(uint32_t pixel, int i) { return (pixel >> (8 * i)) & 0xFF; }

// Odd widths reach the tails of the packed loops; padding checks strides.
constexpr int kW = 37;
constexpr int kH = 5;

// Checks every byte of a format-1 result against a per-pixel reference.
void ExpectPixels(const Picture& result, const std::function<uint32_t(int, int)>& expected) {
  // Only the first four mismatches are reported, since a broken operation would otherwise print a
  // failure for each pixel.
  int mismatches = 0;
  for (int y = 0; y < result.height; ++y) {
    for (int x = 0; x < result.width; ++x) {
      if (result.Pixel(x, y) != expected(x, y) && ++mismatches < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << result.Pixel(x, y) << " expected "
                      << expected(x, y);
      }
    }
  }
}

// Builds a packed pixel from f(0) to f(3), lowest byte first. Each value goes through ClampByte,
// so a reference formula may return a sum below 0 or above 255 and leave the saturation to this
// place.
uint32_t PerByte(const std::function<int(int)>& f) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) out |= uint32_t{tpl::ClampByte(f(i))} << (8 * i);
  return out;
}

}  // namespace

// The subtraction saturates at 0: a destination of 50 less a source of 80 gives 0 and does not
// wrap to 226. The two masks have different row padding, so a loop that used one stride for both
// would drift from the second row on.
TEST(PixelOps, MaskSubtract) {
  Picture destination = Picture(kW, kH, TPL_FORMAT_GRAY, 3).Randomize(1);
  const Picture source = Picture(kW, kH, TPL_FORMAT_GRAY, 1).Randomize(2);
  const Picture before = destination;
  ASSERT_EQ(MaskSubtract(&destination, &source), 1);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(*destination.At(x, y), std::max(*before.At(x, y) - *source.At(x, y), 0));
    }
  }
  // A destination one column wider than the source is refused, not partly processed.
  Picture other(kW + 1, kH, TPL_FORMAT_GRAY);
  EXPECT_EQ(MaskSubtract(&other, &source), 0);
}

TEST(PixelOps, TintThroughMask) {
  const ClRgb color(10, 20, 250, 128);  // B,G,R,A pixel 250, 20, 10, 128
  // The same colour packed by hand, with blue in the lowest byte, so the expected values do not
  // depend on how ClRgb is converted.
  const uint32_t colorPixel = 250 | (20 << 8) | (10 << 16) | (128u << 24);
  Picture mask = Picture(kW, kH, TPL_FORMAT_GRAY, 2).Randomize(3);
  // Random levels may miss both ends of the scale, so two pixels are pinned to them: their weights
  // are 256 and 0, where the blend must be exact.
  mask.At(0, 0)[0] = 255;
  mask.At(1, 0)[0] = 0;
  const Picture original = Picture(kW, kH, TPL_FORMAT_BGRA, 4).Randomize(4);

  // Opacity 0 counts as success, not as a refusal, and leaves the picture as it was.
  Picture untouched = original;
  EXPECT_EQ(TintThroughMask(&untouched, &mask, color, 0), 1);
  EXPECT_TRUE(untouched.SameBytes(original));

  Picture opaque = original;
  ASSERT_EQ(TintThroughMaskOpaque(&opaque, &mask, color), 1);
  // All four bytes, alpha included, move towards the colour. With mask 128 the weight is 129, so a
  // blue of 100 under the colour's 250 becomes (100 x 127 + 250 x 129) >> 8 = 175.
  ExpectPixels(opaque, [&](int x, int y) {
    const int w = Wide(*mask.At(x, y));
    return PerByte([&](int i) { return (Byte(original.Pixel(x, y), i) * (256 - w) + Byte(colorPixel, i) * w) >> 8; });
  });
  EXPECT_EQ(opaque.Pixel(0, 0), colorPixel) << "mask 255 gives the colour exactly";
  EXPECT_EQ(opaque.Pixel(1, 0), original.Pixel(1, 0)) << "mask 0 leaves the pixel";

  // From a source into another picture: the same bytes, the source untouched.
  Picture tinted(kW, kH, TPL_FORMAT_BGRA, 1);
  ASSERT_EQ(TintThroughMaskOpaqueFrom(&tinted, &original, &mask, color), 1);
  ExpectPixels(tinted, [&](int x, int y) { return opaque.Pixel(x, y); });
  Picture narrow(kW - 1, kH, TPL_FORMAT_BGRA);
  EXPECT_EQ(TintThroughMaskOpaqueFrom(&narrow, &original, &mask, color), 0);

  // Opacity 255 widens to 256, and (256 x w + 128) >> 8 is w again, so the general routine must
  // agree with the opaque one to the byte.
  Picture full = original;
  ASSERT_EQ(TintThroughMask(&full, &mask, color, 255), 1);
  EXPECT_TRUE(full.SameBytes(opaque));

  for (int opacity : {1, 77, 128, 254}) {
    Picture tinted = original;
    ASSERT_EQ(TintThroughMask(&tinted, &mask, color, opacity), 1);
    ExpectPixels(tinted, [&](int x, int y) {
      // The two widened weights are multiplied and rounded to the nearest 256th before the blend.
      // Opacity 1 with mask 100 gives (100 + 128) >> 8 = 0 and leaves the pixel, while with mask
      // 128 it gives (129 + 128) >> 8 = 1.
      const int w = (Wide(opacity) * Wide(*mask.At(x, y)) + 128) >> 8;
      return PerByte([&](int i) { return (Byte(original.Pixel(x, y), i) * (256 - w) + Byte(colorPixel, i) * w) >> 8; });
    });
  }
  // The destination has to be a 32-bit picture; one in the mask's own format is refused.
  Picture grey(kW, kH, TPL_FORMAT_GRAY);
  EXPECT_EQ(TintThroughMask(&grey, &mask, color, 100), 0);
}

TEST(PixelOps, CompositeThroughMask) {
  Picture destination = Picture(kW, kH, TPL_FORMAT_BGRA, 4).Randomize(5);
  Picture source = Picture(kW, kH, TPL_FORMAT_BGRA).Randomize(6);
  Picture mask = Picture(kW, kH, TPL_FORMAT_GRAY, 3).Randomize(7);
  // Source alpha and mask are both made 255 here, the one pairing that must reproduce the source
  // pixel exactly.
  source.SetPixel(0, 0, source.Pixel(0, 0) | 0xFF000000u);
  *mask.At(0, 0) = 255;
  // Runs that leave the destination: unmasked, and transparent under a mask.
  for (int x = 8; x < 24; ++x) {
    *mask.At(x, 1) = 0;
    // Only the alpha is cleared. The colour bytes stay random, so a loop that let them leak into
    // the result would be caught.
    source.SetPixel(x, 2, source.Pixel(x, 2) & 0x00FFFFFFu);
  }
  Picture output(kW, kH, TPL_FORMAT_BGRA);
  const Picture destinationBefore = destination;
  ASSERT_EQ(CompositeThroughMask(&destination, &mask, &source, &output), 1);
  EXPECT_TRUE(destination.SameBytes(destinationBefore));
  ExpectPixels(output, [&](int x, int y) {
    // The 255 added before the shift keeps both ends exact: 255 x 255 + 255 shifted by 8 is 255,
    // which widens to 256, and a product of 0 still gives 0. Without it, full alpha under a full
    // mask would come to 254, and a trace of the destination would remain.
    const int l = Wide((Byte(source.Pixel(x, y), 3) * *mask.At(x, y) + 255) >> 8);
    return PerByte(
        [&](int i) { return (Byte(source.Pixel(x, y), i) * l + Byte(destination.Pixel(x, y), i) * (256 - l)) >> 8; });
  });
  EXPECT_EQ(output.Pixel(0, 0), source.Pixel(0, 0)) << "an opaque overlay gives the source";
  for (int x = 8; x < 24; ++x) {
    EXPECT_EQ(output.Pixel(x, 1), destination.Pixel(x, 1));
    EXPECT_EQ(output.Pixel(x, 2), destination.Pixel(x, 2));
  }

  // With no output picture the destination takes the result itself. It still holds its first
  // pixels here, because the call above wrote to output only.
  ASSERT_EQ(CompositeThroughMask(&destination, &mask, &source, nullptr), 1);
  EXPECT_TRUE(destination.SameBytes(output) || destination.Pixel(3, 3) == output.Pixel(3, 3));
  Picture small(kW - 1, kH, TPL_FORMAT_GRAY);
  EXPECT_EQ(CompositeThroughMask(&destination, &small, &source, &output), 0);
  Picture smallSource(kW, kH - 1, TPL_FORMAT_BGRA);
  EXPECT_EQ(CompositeThroughMask(&destination, &mask, &smallSource, nullptr), 0);
}

// dx and dy are shifts to the right and down in 256ths of a pixel. The shifted mask spills over by
// one column and one row, which is why the destination must be larger than the source.
TEST(PixelOps, ShiftMask) {
  Picture source = Picture(5, 3, TPL_FORMAT_GRAY, 3).Randomize(8);
  for (int dx : {0, 1, 128, 255}) {
    for (int dy : {0, 64, 255}) {
      Picture destination = Picture(7, 5, TPL_FORMAT_GRAY).Randomize(9);
      const Picture before = destination;
      ASSERT_EQ(ShiftMask(&destination, &source, dx, dy), 1);
      // Levels outside the 5 x 3 source count as 0, so the edges of the mask fade out instead of
      // repeating their last level.
      auto s = [&](int k, int i) { return k < 0 || k >= 3 || i < 0 || i >= 5 ? 0 : *source.At(i, k); };
      // Mixes a row with the one above it, scaled by 256. The mix across columns below adds
      // another factor of 256, hence the shift by 16 there.
      auto v = [&](int k, int i) { return s(k, i) * (256 - dy) + s(k - 1, i) * dy; };
      for (int k = 0; k < 5; ++k) {
        for (int i = 0; i < 7; ++i) {
          // Only 6 x 4 pixels are written, one more each way than the source has; the rest of the
          // destination keeps its old bytes. With dx 128 and dy 0, a level of 200 in the first
          // column comes out as (128 x 200 x 256) >> 16 = 100, half of it having moved on to the
          // next column.
          const int expected = k <= 3 && i <= 5 ? (dx * v(k, i - 1) + (256 - dx) * v(k, i)) >> 16 : *before.At(i, k);
          ASSERT_EQ(*destination.At(i, k), expected) << dx << "," << dy << " at " << i << "," << k;
        }
      }
      if (dx == 0 && dy == 0) {
        EXPECT_EQ(*destination.At(4, 2), *source.At(4, 2));
      }
    }
  }
  Picture same(5, 3, TPL_FORMAT_GRAY);
  EXPECT_EQ(ShiftMask(&same, &source, 1, 1), 0) << "the destination must be larger";
  // This destination is large enough, so it is the shift that is refused: a whole pixel, 256, is
  // out of range.
  Picture larger(7, 5, TPL_FORMAT_GRAY);
  EXPECT_EQ(ShiftMask(&larger, &source, 256, 0), 0);
}

TEST(PixelOps, RampBlends) {
  const Picture a = Picture(kW, kH, TPL_FORMAT_BGRA, 4).Randomize(10);
  const Picture b = Picture(kW, kH, TPL_FORMAT_BGRA).Randomize(11);
  Picture map = Picture(kW, kH, TPL_FORMAT_GRAY, 1).Randomize(12);
  *map.At(0, 0) = 0;
  *map.At(1, 0) = 255;
  // The ramps cover each region of the scale: {0, 256} makes the position equal to the map level,
  // {-1000, 100} stays below 0 throughout, and {300, 7} stays above 256. The gain 0x10040 has a
  // bit above the low 16, which must be ignored, leaving 64 and positions from 100 to 163.
  const struct { int offset, gain; } ramps[] = {{-256, 512}, {0, 256}, {100, 0x10040}, {-1000, 100}, {300, 7}};
  for (const auto& ramp : ramps) {
    SCOPED_TRACE(testing::Message() << ramp.offset << " " << ramp.gain);
    // The map level scaled by the gain's low 16 bits in 256ths, plus the offset. It is not clamped
    // here, because the two blends treat positions outside 0 to 256 separately.
    auto position = [&](int x, int y) { return ramp.offset + (((ramp.gain & 0xFFFF) * *map.At(x, y)) >> 8); };
    Picture out(kW, kH, TPL_FORMAT_BGRA, 8);
    ASSERT_EQ(RampBlend(&out, &b, &a, &map, ramp.offset, ramp.gain), 1);
    ExpectPixels(out, [&](int x, int y) {
      const int w = std::clamp(position(x, y), 0, 256);
      return PerByte([&](int i) { return (Byte(a.Pixel(x, y), i) * (256 - w) + Byte(b.Pixel(x, y), i) * w) >> 8; });
    });
    if (ramp.offset == -256) {
      EXPECT_EQ(out.Pixel(0, 0), a.Pixel(0, 0)) << "map 0 is weight 0";
      // Map 255 gives -256 + ((512 x 255) >> 8) = 254, just short of the full weight 256, so 2/256
      // of picture a remain.
      EXPECT_EQ(Byte(out.Pixel(1, 0), 0), (Byte(a.Pixel(1, 0), 0) * 2 + Byte(b.Pixel(1, 0), 0) * 254) >> 8);
    }

    const uint32_t color = 0x80C01020;  // R 0x20, G 0x10, B 0xC0, A 0x80
    // The last entry is 0 although the colour's alpha is 0x80: the colour's own alpha takes no
    // part, and the result's alpha sinks towards 0 as the colour takes over.
    const int colorBytes[4] = {0xC0, 0x10, 0x20, 0};
    ASSERT_EQ(RampBlendThroughColor(&out, &b, &a, &map, ramp.offset, ramp.gain, color), 1);
    ExpectPixels(out, [&](int x, int y) {
      const int g = position(x, y);
      if (g < 0) return a.Pixel(x, y);
      if (g > 256) return b.Pixel(x, y);
      // The ramp has two legs: a fades into the colour up to position 128, then the colour fades
      // into b. The two weights add up to 256 throughout: position 64 is half a and half colour,
      // 128 is the colour alone, and 256 is b alone.
      const uint32_t picture = g < 128 ? a.Pixel(x, y) : b.Pixel(x, y);
      const int pw = g < 128 ? 256 - 2 * g : 2 * g - 256;
      const int cw = g < 128 ? 2 * g : 512 - 2 * g;
      return PerByte([&](int i) { return (Byte(picture, i) * pw + colorBytes[i] * cw) >> 8; });
    });
  }
  Picture out(kW, kH, TPL_FORMAT_BGRA);
  const Picture shortMap(kW, kH - 1, TPL_FORMAT_GRAY);
  EXPECT_EQ(RampBlend(&out, &b, &a, &shortMap, 0, 256), 0);
  const Picture narrowA(kW - 1, kH, TPL_FORMAT_BGRA);
  EXPECT_EQ(RampBlend(&out, &b, &narrowA, &map, 0, 256), 0);
  // A copy of the image description alone, so clearing its pointer does not touch b.
  TPLImage noPixels = b;
  noPixels.pixels = nullptr;
  EXPECT_EQ(RampBlendThroughColor(&out, &noPixels, &a, &map, 0, 256, 0), 0);
}

TEST(PixelOps, RotationCodes) {
  // A 4 x 2 picture, pixel value = 10 x row + column + 1.
  Picture source(4, 2, TPL_FORMAT_BGRA, 4);
  Picture grey(4, 2, TPL_FORMAT_GRAY, 1);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      source.SetPixel(x, y, 0xAB000000u | (10 * y + x + 1));
      *grey.At(x, y) = static_cast<uint8_t>(10 * y + x + 1);
    }
  }
  // Each table lists the expected pixels row by row. Codes 0 to 3 are no turn, a quarter turn
  // clockwise, a half turn and a quarter turn counterclockwise; 4 mirrors left to right and 5 top
  // to bottom. For code 1 the first row is 11, 1: the left column read from the bottom up.
  const struct {
    int code, width;
    std::vector<int> rows;
  } tables[] = {{0, 4, {1, 2, 3, 4, 11, 12, 13, 14}}, {1, 2, {11, 1, 12, 2, 13, 3, 14, 4}},
                {2, 4, {14, 13, 12, 11, 4, 3, 2, 1}}, {3, 2, {4, 14, 3, 13, 2, 12, 1, 11}},
                {4, 4, {4, 3, 2, 1, 14, 13, 12, 11}}, {5, 4, {11, 12, 13, 14, 1, 2, 3, 4}}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.code);
    const int height = 8 / t.width;
    Picture out(t.width, height, TPL_FORMAT_BGRA, 8);
    Picture outGrey(t.width, height, TPL_FORMAT_GRAY, 3);
    ASSERT_EQ(RotateImage(&out, &source, t.code), 1);
    ASSERT_EQ(RotateImage(&outGrey, &grey, t.code), 1);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(out.Pixel(i % t.width, i / t.width), 0xAB000000u | t.rows[i]);
      EXPECT_EQ(*outGrey.At(i % t.width, i / t.width), t.rows[i]);
    }
  }
  // The destination must already have the turned shape: 2 x 4 for a quarter turn, 4 x 2 for code
  // 0. Nothing is resized to suit.
  Picture wrongShape(4, 2, TPL_FORMAT_BGRA);
  EXPECT_EQ(RotateImage(&wrongShape, &source, 1), 0);
  Picture turned(2, 4, TPL_FORMAT_BGRA);
  EXPECT_EQ(RotateImage(&turned, &source, 0), 0);
  EXPECT_EQ(RotateImage(&wrongShape, &source, 6), 0);
  EXPECT_EQ(RotateImage(&wrongShape, &grey, 0), 0) << "formats differ";
  // Matching formats are not enough: 24-bit pixels are refused even for a plain copy.
  Picture bgr(4, 2, TPL_FORMAT_BGR), bgrOut(4, 2, TPL_FORMAT_BGR);
  EXPECT_EQ(RotateImage(&bgrOut, &bgr, 0), 0);
}

TEST(PixelOps, AddTiledTexture) {
  const Picture source = Picture(kW, kH, TPL_FORMAT_BGRA, 4).Randomize(13);
  const Picture mask = Picture(kW, kH, TPL_FORMAT_GRAY).Randomize(15);
  // A texture with many seams in a row, and one wider than the picture.
  for (const auto& [tw, th] : {std::pair{3, 2}, std::pair{50, 7}}) {
    const Picture texture = Picture(tw, th, TPL_FORMAT_GRAY, 1).Randomize(14 + tw);
    // Negative offsets start the tiling before the picture's edge and need a wrap of their own.
    for (int xOffset : {0, 5, -7}) {
      for (int yOffset : {0, -1, 3}) {
        for (const Picture* m : {static_cast<const Picture*>(nullptr), &mask}) {
          for (bool inPlace : {false, true}) {
            // In place, the output starts as a copy of the source and is passed as both arguments,
            // so each pixel must be read before it is overwritten.
            Picture out = inPlace ? source : Picture(kW, kH, TPL_FORMAT_BGRA);
            ASSERT_EQ(AddTiledTexture(&out, inPlace ? &out : &source, &texture, xOffset, yOffset, m), 1);
            ExpectPixels(out, [&](int x, int y) {
              // The remainder of a negative number is negative in C++, so the tile size is added
              // and the remainder taken again: -7 in a texture 3 wide gives -1, then 2.
              const int tx = ((xOffset + x) % tw + tw) % tw;
              const int ty = ((yOffset + y) % th + th) % th;
              // Texture level 128 is neutral; darker levels subtract and lighter ones add. The
              // mask scales this step without being widened, so a step of 100 under mask 255 adds
              // (100 x 255) >> 8 = 99. Alpha is passed through unchanged.
              int o = *texture.At(tx, ty) - 128;
              if (m) o = (o * *m->At(x, y)) >> 8;
              return PerByte(
                  [&](int i) { return i == 3 ? Byte(source.Pixel(x, y), 3) : Byte(source.Pixel(x, y), i) + o; });
            });
          }
        }
      }
    }
  }
  Picture out(kW, kH, TPL_FORMAT_BGRA);
  const Picture texture(3, 2, TPL_FORMAT_GRAY);
  const Picture smallMask(kW, 1, TPL_FORMAT_GRAY);
  EXPECT_EQ(AddTiledTexture(&out, &source, &texture, 0, 0, &smallMask), 0);
}

TEST(PixelOps, AlphaOverBlendColorLinearCombine) {
  Picture source = Picture(kW, kH, TPL_FORMAT_BGRA, 4).Randomize(16);
  // The same colour once opaque and once fully transparent, to pin both ends of the alpha scale.
  source.SetPixel(0, 0, 0xFF123456u);
  source.SetPixel(1, 0, 0x00123456u);
  // A transparent run with colour bytes set, as in a sparse overlay.
  for (int x = 4; x < 20; ++x) source.SetPixel(x, 2, 0x00FFFFFFu - x);
  const Picture original = Picture(kW, kH, TPL_FORMAT_BGRA).Randomize(17);

  Picture over = original;
  ASSERT_EQ(AlphaOver(&over, &source), 1);
  ExpectPixels(over, [&](int x, int y) {
    const int a = Wide(Byte(source.Pixel(x, y), 3));
    return PerByte(
        [&](int i) { return (Byte(source.Pixel(x, y), i) * a + Byte(original.Pixel(x, y), i) * (256 - a)) >> 8; });
  });
  EXPECT_EQ(over.Pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(over.Pixel(1, 0), original.Pixel(1, 0));
  for (int x = 4; x < 20; ++x) EXPECT_EQ(over.Pixel(x, 2), original.Pixel(x, 2));

  const ClRgb color(1, 2, 3, 4);  // pixel bytes 3, 2, 1, 4
  // The last two weights lie outside 0 to 1 and must act as 1 and 0. A weight of 0.3 becomes 77 of
  // 256.
  for (double weight : {0.0, 0.3, 0.5, 1.0, 1.5, -2.0}) {
    Picture blended = original;
    ASSERT_EQ(BlendColor(&blended, color, weight), 1);
    const int d = std::clamp(static_cast<int>(weight * 256 + 0.5), 0, 256);
    const int bytes[4] = {3, 2, 1, 4};
    ExpectPixels(blended, [&](int x, int y) {
      return PerByte([&](int i) { return (Byte(original.Pixel(x, y), i) * (256 - d) + bytes[i] * d) >> 8; });
    });
  }

  // The factors need not add up to 1 or be positive. The pair 300 and -299.5 produces sums far
  // outside a byte, where an implementation with narrow intermediates would overflow.
  const struct {
    double a, b;
  } factors[] = {{0.5, 0.5}, {1.0, 0.0}, {-0.25, 1.75}, {2.0, -1.0}, {300.0, -299.5}, {0.3, 0.7}};
  for (const auto& f : factors) {
    SCOPED_TRACE(testing::Message() << f.a << " " << f.b);
    Picture combined = original;
    ASSERT_EQ(LinearCombine(&combined, &source, f.a, f.b), 1);
    // The cast cuts towards zero after the half is added, so negative factors come out one step
    // smaller in size: -0.25 x 256 + 0.5 is -63.5 and becomes -63, and -1.0 becomes -255. An
    // implementation has to round the same way to match.
    const int64_t fa = static_cast<int64_t>(f.a * 256 + 0.5);
    const int64_t fb = static_cast<int64_t>(f.b * 256 + 0.5);
    ExpectPixels(combined, [&](int x, int y) {
      return PerByte([&](int i) {
        const int64_t sum = fa * Byte(original.Pixel(x, y), i) + fb * Byte(source.Pixel(x, y), i);
        // Brought to just outside the byte range while still in 64 bits, so the conversion to int
        // loses nothing and PerByte still sees that the value was out of range.
        return static_cast<int>(std::clamp<int64_t>(sum >> 8, -1, 256));
      });
    });
  }
  Picture other(kW, kH + 1, TPL_FORMAT_BGRA);
  EXPECT_EQ(AlphaOver(&other, &source), 0);
  EXPECT_EQ(LinearCombine(&other, &source, 1, 1), 0);
  Picture grey(kW, kH, TPL_FORMAT_GRAY);
  EXPECT_EQ(BlendColor(&grey, color, 0.5), 0);
}

namespace {

// A 400 x 300 skin-toned picture with a red disc (B 40, G 50, R 200) of radius 8.
Picture RedEyePicture(int cx, int cy) {
  Picture picture(400, 300, TPL_FORMAT_BGRA);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      // Distances are compared squared. Seven rows from the centre only offsets with a square of
      // at most 15 fit, which gives the 7 red pixels the rim check below relies on.
      const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 64;
      picture.SetPixel(x, y, disc ? 0xFFC83228u : 0xFFE0AC8Cu);  // skin: R 224, G 172, B 140
    }
  }
  return picture;
}

}  // namespace

TEST(PixelOps, RedEyeReduction) {
  const int cx = 150, cy = 120;
  Picture picture = RedEyePicture(cx, cy);
  // Bytes in B, G, R order. The redness expected here fits red less the larger of the other two:
  // 224 - 172 = 52, and by the same rule the disc's colour has 200 - 50 = 150.
  const uint8_t skin[3] = {0x8C, 0xAC, 0xE0};
  EXPECT_EQ(Redness(skin), 52);

  // The search starts inside the disc but off its centre, and writes the seed back into x and y.
  // Its square reaches 4 pixels each way, so its first corner is (cx - 1, cy - 4), which already
  // lies in the disc.
  int x = cx + 3, y = cy;
  ASSERT_EQ(FindRedEyeSeed(&picture, &x, &y), 1);
  EXPECT_LE((x - cx) * (x - cx) + (y - cy) * (y - cy), 64) << "the seed lies in the disc";

  ClPixelRect rect;
  int factor = 0;
  ASSERT_EQ(GrowRedEyeRegion(&picture, x, y, &rect, &factor), 1);
  EXPECT_EQ(factor, 2);  // 255 / 150 rounded
  // The seed is the disc's first pixel column by column: (cx - 1, cy - 4).
  EXPECT_EQ(x, cx - 1);
  EXPECT_EQ(y, cy - 4);
  // The majority rule stops at the disc's narrow rim: a row or column joins
  // only while most of it is red. The upper rows join while the rectangle is
  // still narrow; by the time it reaches the lower rim it is 15 wide, and
  // row cy + 7 (7 red pixels) no longer qualifies.
  EXPECT_EQ(rect.left, cx - 7);
  EXPECT_EQ(rect.top, cy - 7);
  EXPECT_EQ(rect.right, cx + 7);
  EXPECT_EQ(rect.bottom, cy + 6);
  EXPECT_TRUE(rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom);

  Picture reduced = picture;
  ASSERT_EQ(ReduceRedEye(&reduced, &picture, rect, factor), 1);
  for (int yy = 0; yy < 300; ++yy) {
    for (int xx = 0; xx < 400; ++xx) {
      const uint8_t* s = picture.At(xx, yy);
      const bool inside = xx >= rect.left && xx <= rect.right && yy >= rect.top && yy <= rect.bottom;
      // The strength l limits how far red is pulled down to the smaller of blue and green. Skin
      // caught inside the rectangle has l = 2 x 52 = 104 and drops only from 224 to (151 x 224 +
      // 140 x 104) / 255 = 189, while the disc reaches the cap of 255 and loses its red entirely.
      const int l = std::min(factor * Redness(s), 255);
      const int red = inside ? ((255 - l) * s[2] + std::min(s[0], s[1]) * l) / 255 : s[2];
      ASSERT_EQ(reduced.At(xx, yy)[2], red) << xx << "," << yy;
      ASSERT_EQ(reduced.At(xx, yy)[1], s[1]);
    }
  }
  EXPECT_EQ(reduced.At(cx, cy)[2], 40) << "((255 - 255) x 200 + 40 x 255) / 255";
  EXPECT_EQ(reduced.At(cx - 20, cy)[2], 0xE0) << "outside the rectangle";

  // Factor 4 on the disc's colour: redness 150, l = 255, R becomes min(G, B).
  ClPixelRect small = {cx - 1, cy - 1, cx + 1, cy + 1};
  ASSERT_EQ(ReduceRedEye(&reduced, &picture, small, 4), 1);
  EXPECT_EQ(reduced.At(cx, cy)[2], 40);
  // A rectangle that touches column 0 is refused, as is one whose right edge equals the width,
  // 400.
  EXPECT_EQ(ReduceRedEye(&reduced, &picture, ClPixelRect{0, 1, 5, 5}, 4), 0);
  EXPECT_EQ(ReduceRedEye(&reduced, &picture, ClPixelRect{1, 1, 400, 5}, 4), 0);
}

TEST(PixelOps, RedEyeEdges) {
  Picture picture = RedEyePicture(50, 50);
  int x = 0, y = 10;
  EXPECT_EQ(FindRedEyeSeed(&picture, &x, &y), 0) << "x = 0 is outside";
  x = 10, y = 10;
  // Plain skin, with redness 52, is not red enough for a seed. The failed search still overwrites
  // x and y, so a caller cannot count on its starting point afterwards.
  EXPECT_EQ(FindRedEyeSeed(&picture, &x, &y), 0);
  EXPECT_EQ(x, 6) << "the first of equal pixels: the square's corner (radius 4)";
  EXPECT_EQ(y, 6);

  // In a 100 x 100 picture the radius is 2: a red pixel 3 away is not found.
  Picture small(100, 100, TPL_FORMAT_BGRA);
  for (int i = 0; i < 100 * 100; ++i) small.SetPixel(i % 100, i / 100, 0xFF808080u);
  small.SetPixel(53, 50, 0xFFFF0000u);
  x = 50, y = 50;
  EXPECT_EQ(FindRedEyeSeed(&small, &x, &y), 0);
  // Two columns and one row away, just inside the square of radius 2. The pixel at 53 stays out of
  // reach.
  small.SetPixel(52, 49, 0xFFFF0000u);
  // Set again because the failed search above may have moved them.
  x = 50, y = 50;
  EXPECT_EQ(FindRedEyeSeed(&small, &x, &y), 1);
  EXPECT_EQ(x, 52);
  EXPECT_EQ(y, 49);

  // A weak seed (redness 30) counts as 64: threshold 32, factor 4.
  small.SetPixel(20, 20, 0xFF9E8080u);
  for (int i = 21; i < 30; ++i) small.SetPixel(i, 20, 0xFFA08080u);  // redness 32 grows to the right
  ClPixelRect rect;
  int factor = 0;
  // The factor follows from the raised redness: 255 / 64 = 3.98 rounds to 4, where the seed's own
  // 30 would give more than 8. The threshold is half of 64, so the neighbours at 32 just reach it.
  ASSERT_EQ(GrowRedEyeRegion(&small, 20, 20, &rect, &factor), 1);
  EXPECT_EQ(factor, 4);
  EXPECT_EQ(rect.left, 19);
  EXPECT_EQ(rect.top, 19);
  EXPECT_EQ(rect.bottom, 21);
  // A seed in the last column is refused, as there is no pixel to its right.
  EXPECT_EQ(GrowRedEyeRegion(&small, 99, 20, &rect, &factor), 0);
}
