/*
 * Checks the conversion between frame counts and hours, minutes, seconds and frames, in both
 * directions and as text. A rate is the fraction num / den, and the mode decides how frames are
 * labelled: a whole number per second, labels dropped at 29.97, real time, or an automatic choice.
 * Going from a count to a record or text and back must return the starting count. Refusals show as
 * status 3 or 6 where a record is filled, but as 0 or a null pointer where a count or text is
 * returned.
 */
#include "imaging/tpl/timecode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns a null result into "<null>" so that refusals compare as text; building a std::string from
// a null pointer is undefined.
std::string Format(uint32_t frames, uint32_t num, uint32_t den, int mode = TPL_TIMECODE_AUTO) {
  char buffer[32];
  const char* text = TPLFormatTimecode(frames, buffer, sizeof buffer, num, den, mode);
  return text ? text : "<null>";
}

struct RoundTrip {
  uint32_t num, den, frames;
  const char* text;
};

TEST(TimecodeTest, FormatsAndParsesBackWorkedValues) {
  // Drop counting skips labels ;00 and ;01 in each minute not divisible by ten: frame 1800 is
  // 00:01:00;02, and ten minutes take 10 × 1800 - 9 × 2 = 17982 frames. At 24000/1001, frame 24
  // starts at 1.001 s and so opens second 1.
  const RoundTrip cases[] = {
      {25, 1, 90000, "01:00:00:00"},       {30000, 1001, 1799, "00:00:59;29"},   {30000, 1001, 1800, "00:01:00;02"},
      {30000, 1001, 17982, "00:10:00;00"}, {30000, 1001, 107892, "01:00:00;00"}, {24000, 1001, 24, "00:00:01;00"},
      {24000, 1001, 23, "00:00:00;23"},    {2997, 100, 1800, "00:01:00;02"},     {30, 1, 31, "00:00:01:01"},
      {25, 1, 0, "00:00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Format(c.frames, c.num, c.den), c.text);
    EXPECT_EQ(TPLParseTimecode(c.text, c.num, c.den, TPL_TIMECODE_AUTO), c.frames);
  }
}

// The counter n needs 64 bits: a 32-bit one would wrap before passing 0xFFFFFFFF and the loop
// would never end.
TEST(TimecodeTest, DropFrameRoundTripsEveryCount) {
  // Every frame of the first eleven minutes, then a stride through the whole range.
  for (uint64_t n = 0; n <= 0xFFFFFFFFull; n += n < 20000 ? 1 : 9973) {
    TPLTimecode tc;
    ASSERT_EQ(TPLFramesToTimecode(uint32_t(n), &tc, 30000, 1001, TPL_TIMECODE_DROP), 0);
    // Frames 0 and 1 of second 0 must not occur in a minute that drops them.
    ASSERT_TRUE(tc.minutes % 10 == 0 || tc.seconds != 0 || tc.frames >= 2) << n;
    ASSERT_LT(tc.frames, 30);
    ASSERT_LT(tc.seconds, 60);
    ASSERT_EQ(TPLTimecodeToFrames(&tc, 30000, 1001, TPL_TIMECODE_DROP), uint32_t(n)) << n;
  }
}

TEST(TimecodeTest, RealTimeRoundTripsAndStaysInTheSecond) {
  for (uint32_t den : {1001u, 1u, 3u}) {
    for (uint32_t n = 0; n < 5000; ++n) {
      TPLTimecode tc;
      ASSERT_EQ(TPLFramesToTimecode(n, &tc, 24000, den, TPL_TIMECODE_REALTIME), 0);
      ASSERT_EQ(TPLTimecodeToFrames(&tc, 24000, den, TPL_TIMECODE_REALTIME), n);
    }
  }
  // Rates with huge terms need more than 64 bits in the products.
  TPLTimecode tc;
  ASSERT_EQ(TPLFramesToTimecode(0xFFFFFFFFu, &tc, 0xFFFFFFFFu, 0xFFFFFFFEu, TPL_TIMECODE_REALTIME), 0);
  EXPECT_EQ(TPLTimecodeToFrames(&tc, 0xFFFFFFFFu, 0xFFFFFFFEu, TPL_TIMECODE_REALTIME), 0xFFFFFFFFu);
}

TEST(TimecodeTest, ParsesFieldsFromTheRight) {
  EXPECT_EQ(TPLParseTimecode("12", 25, 1, 0), 12u);
  EXPECT_EQ(TPLParseTimecode("1:00", 25, 1, 0), 25u);
  EXPECT_EQ(TPLParseTimecode("  01:02:03:04", 25, 1, 0), TPLParseTimecode("01:02:03:04", 25, 1, 0));
  EXPECT_EQ(TPLParseTimecode("01:02:03:04", 25, 1, 0), uint32_t((3600 + 120 + 3) * 25 + 4));
  // Without ";" the automatic mode counts integer seconds even at 29.97.
  EXPECT_EQ(TPLParseTimecode("00:00:01:00", 30000, 1001, 0), 30u);
  // Mode 4 means automatic when parsing.
  EXPECT_EQ(TPLParseTimecode("00:01:00;02", 30000, 1001, 4), 1800u);
  EXPECT_EQ(TPLParseTimecode("", 25, 1, 0), 0u);
  // The empty last field counts as 0 frames, leaving 5 seconds of 25.
  EXPECT_EQ(TPLParseTimecode("5:", 25, 1, 0), 125u);
}

TEST(TimecodeTest, SplitReadsWithoutWritingAndCountsNegativeFieldsAsZero) {
  const char text[] = "-3:10;5";
  TPLTimecode tc;
  ASSERT_EQ(TPLSplitTimecode(text, &tc), 0);
  EXPECT_STREQ(text, "-3:10;5");
  EXPECT_EQ(tc.hours, 0);
  EXPECT_EQ(tc.minutes, -3);
  EXPECT_EQ(tc.seconds, 10);
  EXPECT_EQ(tc.frames, 5);
  EXPECT_EQ(tc.drop, 1);
  // The negative minutes add nothing: 10 × 25 + 5 = 255.
  EXPECT_EQ(TPLTimecodeToFrames(&tc, 25, 1, 0), 255u);
  // A ":" anywhere ends the field before a ";" does.
  ASSERT_EQ(TPLSplitTimecode("1;2:3", &tc), 0);
  // The text left of the ":" is "1;2", whose number ends at the ";", so the 2 is not read.
  EXPECT_EQ(tc.seconds, 1);
  EXPECT_EQ(tc.frames, 3);
  EXPECT_EQ(tc.drop, 0);
  EXPECT_EQ(TPLSplitTimecode(nullptr, &tc), 6);
  EXPECT_EQ(TPLSplitTimecode("1", nullptr), 6);
  // Hours stop at 0x7FFFFFFF, and the frame count keeps its low 32 bits, 4294877296.
  EXPECT_EQ(TPLParseTimecode("99999999999:0:0:0", 25, 1, 1), uint32_t(uint64_t(0x7FFFFFFF) * 3600 * 25));
}

// A frame field that does not fit the record's 32 bits is refused, as hours
// beyond it are: at 4294967295 frames a second it would read back as 0.
TEST(TimecodeTest, RefusesAFrameFieldBeyond32Bits) {
  TPLTimecode tc;
  // At this rate the frame still lies in second 0, so its field would be 3677021289, above the
  // signed limit 2147483647.
  EXPECT_EQ(TPLFramesToTimecode(3677021289u, &tc, 0xFFFFFFFFu, 1, TPL_TIMECODE_INTEGER), 3);
  EXPECT_EQ(Format(3677021289u, 0xFFFFFFFFu, 1, TPL_TIMECODE_INTEGER), "<null>");
  EXPECT_EQ(TPLFramesToTimecode(0xFFFFFFFEu, &tc, 0xFFFFFFFFu, 1, TPL_TIMECODE_REALTIME), 3);
  // The largest field that fits is still written.
  EXPECT_EQ(Format(0x7FFFFFFFu, 0xFFFFFFFFu, 1, TPL_TIMECODE_INTEGER), "00:00:00:2147483647");
}

TEST(TimecodeTest, RejectsBadArguments) {
  TPLTimecode tc;
  EXPECT_EQ(TPLFramesToTimecode(1, nullptr, 25, 1, 0), 6);
  EXPECT_EQ(TPLFramesToTimecode(1, &tc, 0, 1, 0), 3);
  EXPECT_EQ(TPLFramesToTimecode(1, &tc, 25, 0, 0), 3);
  // Mode 4 is refused here, although parsing takes it as automatic.
  EXPECT_EQ(TPLFramesToTimecode(1, &tc, 25, 1, 4), 3);
  EXPECT_EQ(Format(1, 0, 1), "<null>");
  EXPECT_EQ(Format(1, 25, 1, 4), "<null>");
  EXPECT_EQ(TPLParseTimecode(nullptr, 25, 1, 0), 0u);
  EXPECT_EQ(TPLParseTimecode("1:00", 0, 1, 0), 0u);
  EXPECT_EQ(TPLTimecodeToFrames(nullptr, 25, 1, 0), 0u);
  EXPECT_EQ(TPLFormatTimecode(1, nullptr, 10, 25, 1, 0), nullptr);
}

TEST(TimecodeTest, FormatRespectsTheBufferSize) {
  char buffer[12] = "junk";
  EXPECT_STREQ(TPLFormatTimecode(90000, buffer, sizeof buffer, 25, 1, 0), "01:00:00:00");
  char small[11] = "junk";
  // The text has 11 characters and needs a twelfth byte for its terminator; one byte short, the
  // buffer is emptied instead of holding a cut text.
  EXPECT_EQ(TPLFormatTimecode(90000, small, sizeof small, 25, 1, 0), nullptr);
  EXPECT_STREQ(small, "");
  // 100 hours and more need a longer buffer, and get it.
  EXPECT_EQ(Format(25 * 3600 * 150, 25, 1), "150:00:00:00");
}

}  // namespace
