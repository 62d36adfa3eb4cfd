/*
 * Compares two filters that both push pixels through three 256-entry tables. The curve filter
 * looks up all three by the pixel's luma, so the old colour matters only through its brightness;
 * the colour balance filter sends each channel through its own table. Tables come from a colour, a
 * range or Compose, and the tests read entries back before running single pixels through them.
 * Tables in YUV mode refuse the RGB settings, and Apply refuses pictures of the other kind.
 */
#include "imaging/tpl/curve_filter.h"

#include <gtest/gtest.h>

#include "imaging/tpl/color_balance_filter.h"
#include "imaging/tpl/filter_test_image.h"

namespace {

using CurvePtr = FilterPtr<TPLCurveFilter>;
using BalancePtr = FilterPtr<TPLColorBalanceFilter>;

TEST(CurveFilterTest, TintCurvesFromAColour) {
  CurvePtr curve(TPLCreateCurveFilter(TPL_TABLES_RGB));
  ASSERT_EQ(curve->SetColorBalance(0x808080), 0);  // grey: no tint
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(curve->GetTable(k)[i], i);

  curve->Reset(TPL_TABLES_RGB);
  // Each shift equals the channel less the mean of the other two: 255 − 0 for red, 0 − (255 + 0) /
  // 2 = −127.5 for green and blue.
  ASSERT_EQ(curve->SetColorBalance(0x0000FF), 0);  // pure red: dR = 255, dG = dB = −127.5
  EXPECT_EQ(curve->GetTable(0)[64], 128);          // ⌈64 × (1 + 255/256)⌉
  // 255.5 rounds up to 256, which does not fit a byte, so the entry stops at 255.
  EXPECT_EQ(curve->GetTable(0)[128], 255);         // 128 + 127.5, rounded up
  // The same shift of −127.5 acts differently on green and blue: green gets a steeper line moved
  // down, blue a flatter line through 0.
  EXPECT_EQ(curve->GetTable(1)[128], 65);          // ⌈128 × (1 + 127.5/256) − 127.5⌉ = ⌈64.25⌉
  EXPECT_EQ(curve->GetTable(2)[100], 51);          // ⌈100 × (1 − 127.5/256)⌉ = ⌈50.2⌉

  CurvePtr yuv(TPLCreateCurveFilter(TPL_TABLES_YUV));
  EXPECT_EQ(yuv->SetColorBalance(0xFF), 4);
  EXPECT_EQ(yuv->SetIdentity(), 4);
}

TEST(CurveFilterTest, TablesAreIndexedByLuma) {
  CurvePtr curve(TPLCreateCurveFilter(TPL_TABLES_RGB));
  uint8_t t0[256], t1[256], t2[256];
  for (int i = 0; i < 256; ++i) {
    t0[i] = uint8_t(i);
    t1[i] = uint8_t(255 - i);
    t2[i] = uint8_t(i / 2);
  }
  // Table 0 is red, 1 green and 2 blue, while BGRA stores blue first. At luma 29 they give 29, 226
  // and 14, written as 14, 226, 29; alpha stays.
  curve->Compose(t0, t1, t2);
  FilterTestImage bgra(TPL_FORMAT_BGRA, 1, 1);
  const uint8_t pixel[] = {255, 0, 0, 77};  // blue: luma (7471 × 255 + 32768) >> 16 = 29
  std::memcpy(bgra.Row(0), pixel, 4);
  ASSERT_EQ(curve->Apply(&bgra.image, &bgra.image), 0);
  EXPECT_EQ(bgra.Bytes(), (std::vector<uint8_t>{14, 226, 29, 77}));

  CurvePtr yuv(TPLCreateCurveFilter(TPL_TABLES_YUV));
  yuv->Compose(t0, t1, t2);
  FilterTestImage yuy2(TPL_FORMAT_YUY2, 3, 1);
  // Bytes run Y0 U Y1 V. Three pixels still take two whole pairs, 8 bytes, and the last luma, 99,
  // belongs to no pixel.
  const uint8_t pairs[] = {10, 0, 20, 0, 40, 0, 99, 0};
  std::memcpy(yuy2.Row(0), pairs, 8);
  ASSERT_EQ(yuv->Apply(&yuy2.image, &yuy2.image), 0);
  // Whole pair: U′ = (245 + 235) / 2, V′ = (5 + 10) / 2; half pair: chroma of its own luma, Y1 kept.
  EXPECT_EQ(yuy2.Bytes(), (std::vector<uint8_t>{10, 240, 20, 7, 40, 215, 99, 20}));

  FilterTestImage yuva(TPL_FORMAT_YUVA, 1, 1);
  // The old chroma 1 and 2 is ignored: both new values are looked up at luma 100, giving 255 − 100
  // = 155 and 100 / 2 = 50.
  const uint8_t yuvaPixel[] = {100, 1, 2, 3};
  std::memcpy(yuva.Row(0), yuvaPixel, 4);
  ASSERT_EQ(yuv->Apply(&yuva.image, &yuva.image), 0);
  EXPECT_EQ(yuva.Bytes(), (std::vector<uint8_t>{100, 155, 50, 3}));

  EXPECT_EQ(curve->Apply(&yuy2.image, &yuy2.image), 4);
  EXPECT_EQ(yuv->Apply(&bgra.image, &bgra.image), 4);
  EXPECT_EQ(yuv->Apply(&yuy2.image, nullptr), 6);
  EXPECT_EQ(yuv->Apply(&yuva.image, &yuy2.image), 3);
}

TEST(ColorBalanceFilterTest, TablesMapTheirOwnChannel) {
  BalancePtr balance(TPLCreateColorBalanceFilter(TPL_TABLES_RGB));
  ASSERT_EQ(balance->SetColorBalance(10, 0, 0, 0), 0);
  EXPECT_EQ(balance->GetTable(0)[100], 108);  // ⌈100 × (1 + 20/256)⌉
  EXPECT_EQ(balance->GetTable(1)[100], 100);

  balance->Reset(TPL_TABLES_RGB);
  // The last argument turns on decorrelation, which spreads a change in one colour over all three
  // tables; with 0, as above, green stayed untouched.
  ASSERT_EQ(balance->SetColorBalance(0, 10, 0, 1), 0);  // decorrelated: green 2.61, blue and red −3.70
  EXPECT_EQ(balance->GetTable(1)[100], 103);            // ⌈100 × (1 + 5.21/256)⌉ = ⌈102.04⌉
  EXPECT_EQ(balance->GetTable(0)[100], 98);             // ⌈100 × (1 − 7.39/256)⌉ = ⌈97.1⌉
  EXPECT_EQ(balance->GetTable(2)[100], 98);

  FilterTestImage bgra(TPL_FORMAT_BGRA, 1, 1);
  const uint8_t pixel[] = {100, 100, 100, 5};
  std::memcpy(bgra.Row(0), pixel, 4);
  ASSERT_EQ(balance->Apply(&bgra.image, &bgra.image), 0);
  EXPECT_EQ(bgra.Bytes(), (std::vector<uint8_t>{98, 103, 98, 5}));
}

TEST(ColorBalanceFilterTest, SetRange) {
  BalancePtr balance(TPLCreateColorBalanceFilter(TPL_TABLES_RGB));
  ASSERT_EQ(balance->SetRange(0xC8C8C8, 0x323232), 0);  // 200 white, 50 black
  EXPECT_EQ(balance->GetTable(0)[50], 0);
  // Cut down to 127, whereas the entries made by SetColorBalance are rounded up.
  EXPECT_EQ(balance->GetTable(1)[125], 127);  // 255 / 150 × 75 = 127.5
  EXPECT_EQ(balance->GetTable(2)[200], 255);
  // White and black are both 100 in byte 0, so 255 / (white − black) would divide by zero. The
  // call is refused as a whole, and the two usable channels keep their old tables too.
  EXPECT_EQ(balance->SetRange(0xC8C864, 0x323264), 3);  // equal byte 0
  EXPECT_EQ(balance->GetTable(1)[125], 127);            // unchanged

  BalancePtr yuv(TPLCreateColorBalanceFilter(TPL_TABLES_YUV));
  EXPECT_EQ(yuv->SetRange(0xFFFFFF, 0), 4);
  EXPECT_EQ(yuv->SetColorBalance(1, 2, 3, 1), 4);
  uint8_t t0[256], t1[256], t2[256];
  for (int i = 0; i < 256; ++i) {
    t0[i] = uint8_t(i + 1);
    t1[i] = uint8_t(i + 2);
    t2[i] = uint8_t(i + 3);
  }
  yuv->Compose(t0, t1, t2);
  FilterTestImage yuy2(TPL_FORMAT_YUY2, 2, 1);
  // Each byte uses its own table: both lumas gain 1, U goes from 20 to 22 and V from 40 to 43. The
  // curve filter would have taken the chroma from luma.
  const uint8_t pair[] = {10, 20, 30, 40};
  std::memcpy(yuy2.Row(0), pair, 4);
  ASSERT_EQ(yuv->Apply(&yuy2.image, &yuy2.image), 0);
  EXPECT_EQ(yuy2.Bytes(), (std::vector<uint8_t>{11, 22, 31, 43}));
}

}  // namespace
