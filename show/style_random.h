// The style's own generator of random picks: the 0..32767 range that the
// pick formulas assume, seeded once per style (from the clock, or by a test).
#pragma once

#include <cstdint>

class ClStyleRandom {
 public:
  static constexpr int kMax = 32767;
  static constexpr int kRangeBits = 15;  // kMax + 1 == 1 << kRangeBits

  explicit ClStyleRandom(uint32_t seed = 1) : m_state(seed) {}
  void Seed(uint32_t seed) { m_state = seed; }
  // 0 to kMax.
  int Next() {
    m_state = m_state * kMultiplier + kIncrement;
    return static_cast<int>((m_state >> kShift) & kMax);
  }

 private:
  static constexpr uint32_t kMultiplier = 214013u;
  static constexpr uint32_t kIncrement = 2531011u;
  static constexpr int kShift = 16;
  uint32_t m_state;
};
