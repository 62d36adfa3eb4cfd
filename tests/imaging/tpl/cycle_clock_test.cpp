#include "imaging/tpl/cycle_clock.h"

#include <gtest/gtest.h>

TEST(CycleClockTest, CalibratesOnceAndKeepsAnInjectedFrequency) {
  TPLCycleClock::SetFrequencyForTesting(0);
  TPLCycleClock first;  // measures for about half a second
  uint64_t measured = TPLCycleClock::GetFrequency();
  EXPECT_GT(measured, 100'000'000u);  // any processor of this century
  EXPECT_LT(measured, 20'000'000'000u);

  TPLCycleClock::SetFrequencyForTesting(2'800'000'000u);
  TPLCycleClock second;  // reuses the shared value without measuring
  EXPECT_EQ(TPLCycleClock::GetFrequency(), 2'800'000'000u);
}
