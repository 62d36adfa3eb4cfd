/*
 * Checks the conversion of seconds to ticks of 1/27000000 second and the reduction of a frame
 * duration to a frame rate fraction.
 */
#include "core/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Time, SecondsToTicks) {
  EXPECT_EQ(ClTime(1.5).GetTicks(), 40500000);
  EXPECT_EQ(ClTime(-2.7 / 27000000.0).GetTicks(), -2) << "0.5 is added before truncating toward zero";
  EXPECT_EQ(ClTime(2.4 / 27000000.0).GetTicks(), 2);
  EXPECT_EQ(ClTime(2.6 / 27000000.0).GetTicks(), 3);
  // An integer argument is taken as ticks, a double as seconds.
  EXPECT_EQ(ClTime(-7).GetTicks(), -7);
  EXPECT_EQ((ClTime(1.0) + ClTime(5)).GetTicks(), 27000005);
  EXPECT_EQ(ClTime(std::numeric_limits<double>::quiet_NaN()).GetTicks(), 0);
  // Too large a value stops at the limit instead of overflowing.
  EXPECT_EQ(ClTime(1e300).GetTicks(), INT64_MAX);
  EXPECT_LT(ClTime(1.0), ClTime(2.0));
}

TEST(Time, ReduceRate) {
  const struct {
    int64_t duration;
    uint32_t numerator, denominator;
  } cases[] = {{900900, 30000, 1001},
               {1080000, 25, 1},
               {1125000, 24, 1},
               {0, 100, 1},
               {-5, 100, 1},
               {27000000, 1, 1},
               {7, 27000000, 7},
               // Frames longer than 2^32 - 1 ticks count as that long: the
               // denominator is never cut to 0.
               {int64_t{27000000} << 32, 1800000, 286331153},
               {INT64_MAX, 1800000, 286331153}};
  for (const auto& c : cases) {
    uint32_t n = 0, d = 0;
    // The rate is 27000000 over the duration in lowest terms: 900900 shares the factor 900, giving
    // 30000/1001. Durations of 0 or less give 100/1.
    ReduceRate(ClTime(c.duration), &n, &d);
    EXPECT_EQ(n, c.numerator) << c.duration;
    EXPECT_EQ(d, c.denominator) << c.duration;
  }
}
