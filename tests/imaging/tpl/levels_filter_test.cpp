/*
 * Checks a 256-entry byte table that brightness, contrast, levels and composed tables build up in
 * one filter object, and the per-value pixel counts from which automatic levels are taken. A
 * setting works on the table left by the one before, so the tests call Reset between independent
 * cases and leave it out where the carry-over is the point. Results are read from the table itself
 * or by running an image through it and comparing bytes. Status codes are compared as plain
 * numbers, 0 being success.
 */
#include "imaging/tpl/levels_filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/tpl/filter_test_image.h"
#include "imaging/tpl/histogram.h"

namespace {

using LevelsPtr = FilterPtr<TPLLevelsFilter>;
using HistogramPtr = FilterPtr<TPLHistogram>;

TEST(LevelsFilterTest, TablesOfTheWorkedSettings) {
  LevelsPtr levels(TPLCreateLevelsFilter());
  ASSERT_EQ(levels->SetBrightness(0.5), 0);
  // Black rises to 63 and white stays: i = 0 gives 63 × 255 / 255 = 63, i = 255 gives 65025 / 255
  // = 255.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(levels->GetTable()[i], (63 * 255 + i * 192) / 255) << i;

  levels->Reset();
  ASSERT_EQ(levels->SetContrast(0.5), 0);
  for (int i = 0; i < 256; ++i) {
    // Values up to 63 turn black and values from 192 white; the 129 steps between them stretch
    // over the full range, so i = 128 gives 65 × 255 / 129 = 128, truncated.
    int expected = i <= 63 ? 0 : i >= 192 ? 255 : (i - 63) * 255 / 129;
    ASSERT_EQ(levels->GetTable()[i], expected) << i;
  }

  levels->Reset();
  ASSERT_EQ(levels->SetLevels(2.0, 0, 255, 0, 255), 0);
  // A gamma of 2 is a square root here: 255 × √(64 / 255) = 127.75, cut to 127, so a table that
  // rounds would fail.
  EXPECT_EQ(levels->GetTable()[64], 127);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(levels->GetTable()[i], int(255 * std::sqrt(i / 255.0))) << i;

  levels->Reset();
  // Equal input bounds leave no range to divide by; the table becomes a step, with 100 still black
  // and 101 white.
  ASSERT_EQ(levels->SetLevels(1.0, 100, 100, 0, 255), 0);
  EXPECT_EQ(levels->GetTable()[99], 0);
  EXPECT_EQ(levels->GetTable()[100], 0);
  EXPECT_EQ(levels->GetTable()[101], 255);

  // Inverted output range and negative brightness.
  levels->Reset();
  ASSERT_EQ(levels->SetLevels(1.0, 0, 255, 255, 0), 0);
  EXPECT_EQ(levels->GetTable()[0], 255);
  EXPECT_EQ(levels->GetTable()[255], 0);
  levels->Reset();
  ASSERT_EQ(levels->SetBrightness(-1.0), 0);
  EXPECT_EQ(levels->GetTable()[255], 128);
  // No Reset before this call: NaN must leave the table of the previous setting as it was, so 255
  // still maps to 128.
  ASSERT_EQ(levels->SetBrightness(std::nan("")), 0);
  EXPECT_EQ(levels->GetTable()[255], 128);
}

TEST(LevelsFilterTest, SettingsComposeInOrder) {
  LevelsPtr levels(TPLCreateLevelsFilter());
  uint8_t invert[256], half[256];
  for (int i = 0; i < 256; ++i) {
    invert[i] = uint8_t(255 - i);
    half[i] = uint8_t(i / 2);
  }
  ASSERT_EQ(levels->ComposeTable(invert), 0);
  ASSERT_EQ(levels->ComposeTable(half), 0);
  // The opposite order would give half[0] = 0, inverted to 255, so entry 0 tells the two orders
  // apart.
  EXPECT_EQ(levels->GetTable()[0], 127);  // inverted first, then halved
  EXPECT_EQ(levels->GetTable()[255], 0);
  EXPECT_EQ(levels->ComposeTable(nullptr), 6);
}

TEST(LevelsFilterTest, ApplyMapsTheRightBytesOfEveryFormat) {
  LevelsPtr levels(TPLCreateLevelsFilter());
  uint8_t plusOne[256];
  // Adding one changes every value, with 255 wrapping to 0, so a byte that is skipped or mapped
  // twice cannot match.
  for (int i = 0; i < 256; ++i) plusOne[i] = uint8_t(i + 1);
  ASSERT_EQ(levels->ComposeTable(plusOne), 0);
  struct Case {
    int format;
    std::vector<bool> mapped;  // per byte of a pixel (a pair for YUY2)
  } cases[] = {
      {TPL_FORMAT_YUY2, {true, false, true, false}},
      {TPL_FORMAT_BGRA, {true, true, true, false}},
      {TPL_FORMAT_YUVA, {true, false, false, false}},
      {TPL_FORMAT_BGR, {true, true, true}},
      {TPL_FORMAT_GRAY, {true}},
  };
  for (const auto& c : cases) {
    // Odd widths end a YUY2 row in a half pair: 7 pixels take 4 pairs or 16 bytes, and byte 14
    // must be copied unmapped.
    for (int width : {1, 4, 7}) {
      FilterTestImage src(c.format, width, 3, 2, true, 1), dst(c.format, width, 3);
      src.FillRandom(uint32_t(width * 10 + c.format));
      ASSERT_EQ(levels->Apply(&dst.image, &src.image), 0);
      std::vector<uint8_t> in = src.Bytes(), out = dst.Bytes();
      size_t rowBytes = in.size() / 3, group = c.mapped.size();
      for (size_t i = 0; i < in.size(); ++i) {
        size_t inRow = i % rowBytes;
        bool padding = c.format == TPL_FORMAT_YUY2 && width % 2 && inRow == rowBytes - 2;  // Y1 of a half pair
        uint8_t expected = c.mapped[inRow % group] && !padding ? uint8_t(in[i] + 1) : in[i];
        ASSERT_EQ(out[i], expected) << "format " << c.format << " width " << width << " byte " << i;
      }
    }
  }
  FilterTestImage a(TPL_FORMAT_BGRA, 2, 2), b(TPL_FORMAT_BGR, 2, 2), c(TPL_FORMAT_BGRA, 2, 3);
  EXPECT_EQ(levels->Apply(&a.image, nullptr), 6);
  EXPECT_EQ(levels->Apply(&a.image, &b.image), 3);
  EXPECT_EQ(levels->Apply(&a.image, &c.image), 5);
  // The same image is source and destination here, so formats and sizes agree and only the unknown
  // format is left to refuse.
  a.image.format = 7;
  EXPECT_EQ(levels->Apply(&a.image, &a.image), 4);
}

TEST(LevelsFilterTest, AutoLevels) {
  LevelsPtr levels(TPLCreateLevelsFilter());
  // A single value: the share halves until every counter qualifies, 0 to 255.
  FilterTestImage flat(TPL_FORMAT_GRAY, 10, 10);
  flat.Fill(128);
  // Once the floored threshold reaches 0, empty counters qualify as well; the bounds 0 and 255
  // then map each value to itself.
  ASSERT_EQ(levels->AutoLevelsImage(&flat.image, 128), 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(levels->GetTable()[i], i);

  // Values 50..149, 40 of each: the threshold ⌊40 × 0.025⌋ = 1 finds 50 and 149.
  FilterTestImage ramp(TPL_FORMAT_GRAY, 100, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) ramp.Row(y)[x] = uint8_t(50 + x);
  levels->Reset();
  ASSERT_EQ(levels->AutoLevelsImage(&ramp.image, 64), 0);
  EXPECT_EQ(levels->GetTable()[50], 0);
  EXPECT_EQ(levels->GetTable()[149], 255);
  EXPECT_EQ(levels->GetTable()[100], 128);  // (100 − 50) × 255 / 99 = 128.8

  EXPECT_EQ(levels->AutoLevels(nullptr, 128), 6);
  EXPECT_EQ(levels->AutoLevelsImage(nullptr, 128), 6);
  FilterTestImage yuva(TPL_FORMAT_YUVA, 2, 2);
  yuva.image.format = 9;
  EXPECT_EQ(levels->AutoLevelsImage(&yuva.image, 128), 1);
}

TEST(HistogramTest, CountsChannelsOfEveryFormat) {
  HistogramPtr histogram(TPLCreateHistogram());
  FilterTestImage gray(TPL_FORMAT_GRAY, 3, 2, 1);
  const uint8_t values[] = {5, 5, 9};
  for (int y = 0; y < 2; ++y) std::memcpy(gray.Row(y), values, 3);
  ASSERT_EQ(histogram->Accumulate(&gray.image, TPL_HISTOGRAM_LUMA), 0);
  EXPECT_EQ(histogram->GetCount(5), 4u);
  // Only the low 8 bits of the index count: 265 reads counter 9, which is hit once in each of the
  // two rows.
  EXPECT_EQ(histogram->GetCount(9 + 256), 2u);
  EXPECT_EQ(histogram->GetMax(), 4u);
  EXPECT_EQ(histogram->Accumulate(&gray.image, TPL_HISTOGRAM_RED), 1);
  // A refused channel also drops the earlier counts, so they cannot be mistaken for those of the
  // new channel.
  EXPECT_EQ(histogram->GetMax(), 0u);

  // An odd-width YUY2 row: Y0, U, V of the half pair count, its Y1 does not.
  FilterTestImage yuy2(TPL_FORMAT_YUY2, 3, 1);
  const uint8_t pairs[] = {10, 20, 11, 30, 12, 21, 99, 31};
  std::memcpy(yuy2.Row(0), pairs, 8);
  ASSERT_EQ(histogram->Accumulate(&yuy2.image, TPL_HISTOGRAM_LUMA), 0);
  EXPECT_EQ(histogram->GetCount(10) + histogram->GetCount(11) + histogram->GetCount(12), 3u);
  EXPECT_EQ(histogram->GetCount(99), 0u);
  ASSERT_EQ(histogram->Accumulate(&yuy2.image, TPL_HISTOGRAM_SECOND_LUMA), 0);
  // The luma pass above already counted 11 once; a count of 1 here shows that Accumulate starts
  // again from zero.
  EXPECT_EQ(histogram->GetCount(11), 1u);
  EXPECT_EQ(histogram->GetMax(), 1u);
  ASSERT_EQ(histogram->Accumulate(&yuy2.image, TPL_HISTOGRAM_V), 0);
  EXPECT_EQ(histogram->GetCount(31), 1u);

  FilterTestImage bgra(TPL_FORMAT_BGRA, 1, 1), bgr(TPL_FORMAT_BGR, 1, 1);
  // Luma of a BGR pixel is its plain green byte, 20; a weighted sum of these three values would
  // give 22.
  const uint8_t pixel[] = {10, 20, 31, 200};
  std::memcpy(bgra.Row(0), pixel, 4);
  std::memcpy(bgr.Row(0), pixel, 3);
  struct Case {
    FilterTestImage* image;
    int channel, value;
  } cases[] = {{&bgra, TPL_HISTOGRAM_LUMA, 20}, {&bgra, TPL_HISTOGRAM_ALPHA, 200}, {&bgra, TPL_HISTOGRAM_RED, 31},
               {&bgr, TPL_HISTOGRAM_GREEN, 20}, {&bgr, TPL_HISTOGRAM_BLUE, 10},    {&bgr, TPL_HISTOGRAM_LUMA, 20}};
  for (const auto& c : cases) {
    ASSERT_EQ(histogram->Accumulate(&c.image->image, c.channel), 0);
    EXPECT_EQ(histogram->GetCount(c.value), 1u) << c.channel;
  }
  EXPECT_EQ(histogram->Accumulate(&bgr.image, TPL_HISTOGRAM_ALPHA), 1);
  EXPECT_EQ(histogram->Accumulate(&bgr.image, 10), 1);
  EXPECT_EQ(histogram->Accumulate(nullptr, TPL_HISTOGRAM_LUMA), 6);
}

TEST(HistogramTest, FindLowAndHighCompareSingleCounters) {
  HistogramPtr histogram(TPLCreateHistogram());
  FilterTestImage gray(TPL_FORMAT_GRAY, 100, 1);
  // Value 100 gets 61 pixels (x = 0 to 60), 101 to 137 get one each and 7 gets two. The share is
  // taken of the largest counter and each counter is compared alone, so the single pixel at 137 is
  // enough for the upper bound.
  for (int x = 0; x < 100; ++x) gray.Row(0)[x] = uint8_t(x < 60 ? 100 : x < 98 ? 40 + x : 7);
  ASSERT_EQ(histogram->Accumulate(&gray.image, TPL_HISTOGRAM_LUMA), 0);
  EXPECT_EQ(histogram->FindLow(0.025), 7);  // threshold ⌊60 × 0.025⌋ = 1
  EXPECT_EQ(histogram->FindHigh(0.025), 137);
  // Half of the peak is 30, which only the counter of 100 reaches, so both bounds meet there.
  EXPECT_EQ(histogram->FindLow(0.5), 100);
  EXPECT_EQ(histogram->FindHigh(0.5), 100);
  EXPECT_EQ(histogram->FindLow(2.0), 0);  // none reaches 120
  EXPECT_EQ(histogram->FindHigh(2.0), 255);
  histogram->Reset();
  EXPECT_EQ(histogram->GetMax(), 0u);
}

}  // namespace
