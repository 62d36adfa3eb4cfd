/*
 * Checks the conversion between times and timecode text in both directions, at 25 and 29.97 frames
 * a second, with odd input and at the end of the tick range.
 */
#include <gtest/gtest.h>

#include "core/time.h"

TEST(TimeTimecode, FormatsAndParses) {
  char text[32];
  // One second is 27000000 ticks, so 1080000 a frame means 25 frames a second: half a second is
  // 12.5 frames, cut to 12. At 900900 a frame, 60.06 s is frame 1800, labelled ;02 because
  // drop-frame counting skips labels 00 and 01 there.
  const struct {
    double seconds;
    int64_t duration;
    int mode;
    const char* expected;
  } cases[] = {{3723.5, 1080000, 0, "01:02:03:12"}, {1.0, 0, 0, "00:00:01:00"},
               {1.0, -3, 0, "00:00:01:00"},         {60.06, 900900, 0, "00:01:00;02"},
               {-5.0, 1080000, 0, "00:00:00:00"},   {0.5, 1080000, 1, "00:00:00:12"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(ClTime(c.seconds).ToTimecode(text, sizeof text, ClTime(c.duration), c.mode), c.expected) << c.seconds;
  }
  EXPECT_EQ(ClTime(1.0).ToTimecode(text, sizeof text, ClTime(1080000), 7), nullptr) << "unknown mode";

  EXPECT_EQ(ClTime::FromTimecode("01:02:03:12", ClTime(1080000), 0).GetTicks(), 93087 * int64_t{1080000});
  EXPECT_EQ(ClTime::FromTimecode("00:00:01:00", ClTime(900900), 0).GetTicks(), 30 * int64_t{900900});
  EXPECT_EQ(ClTime::FromTimecode("00:01:00;02", ClTime(900900), 0).GetTicks(), 1800 * int64_t{900900});
  EXPECT_EQ(ClTime::FromTimecode("00:00:01:00", ClTime(0), 0).GetTicks(), 27000000);
  EXPECT_EQ(ClTime::FromTimecode(nullptr, ClTime(1080000), 0).GetTicks(), 0);
}

// Frame counts times a long frame duration beyond the range of ticks stop at
// the latest time instead of overflowing.
TEST(TimeTimecode, ParsedTimeBeyondTheRangeStopsAtTheLatest) {
  // One frame every 2^31 seconds: the rate 1/2^31.
  const int64_t longFrame = ClTime::kTicksPerSecond << 31;
  // 1000 such frames are about 5.8e19 ticks, above the int64_t limit of about 9.2e18; 100 of them
  // still fit and must stay exact.
  EXPECT_EQ(ClTime::FromTimecode("00:00:00:1000", ClTime(longFrame), 1).GetTicks(), INT64_MAX);
  EXPECT_EQ(ClTime::FromTimecode("00:00:00:100", ClTime(longFrame), 1).GetTicks(), 100 * longFrame);
}
