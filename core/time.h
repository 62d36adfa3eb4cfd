// The show's time base: every time, length and position is a signed count
// of ticks of a 27,000,000 Hz clock. Frame rates are frame durations in ticks.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

class ClTime {
 public:
  static constexpr int64_t kTicksPerSecond = 27000000;
  // Stands for a missing frame duration where timecode needs one (1/100 s).
  static constexpr int64_t kDefaultFrameDuration = 270000;

  constexpr ClTime() = default;
  // Seconds to ticks: seconds x 27,000,000 + 0.5, truncated toward zero
  // (a value that is no number counts as 0; the range is clamped).
  ClTime(double seconds);  // NOLINT: seconds convert implicitly, as everywhere in the show
  // Ticks, sign-extended.
  constexpr ClTime(int ticks) : m_ticks(ticks) {}  // NOLINT
  constexpr explicit ClTime(int64_t ticks) : m_ticks(ticks) {}

  constexpr int64_t GetTicks() const { return m_ticks; }
  constexpr ClTime operator+(ClTime other) const { return ClTime(m_ticks + other.m_ticks); }
  constexpr ClTime operator-(ClTime other) const { return ClTime(m_ticks - other.m_ticks); }
  constexpr ClTime& operator+=(ClTime other) {
    m_ticks += other.m_ticks;
    return *this;
  }
  constexpr auto operator<=>(const ClTime&) const = default;

  // The time as timecode text in the buffer for frames of the given
  // duration (0: 1/100 s) and a counting mode of the processing library
  // (0 automatic, 1 integer rate, 2 real time, 3 drop-frame); returns the
  // buffer, or null when the text cannot be made. Times before 0 count as 0.
  char* ToTimecode(char* buffer, size_t bufferSize, ClTime frameDuration, int mode) const;
  // The time of the frame that timecode text names.
  static ClTime FromTimecode(const char* text, ClTime frameDuration, int mode);

 private:
  int64_t m_ticks = 0;
};

// A frame duration in ticks as a reduced frame rate: 900,900 gives
// 30000/1001, 1,080,000 gives 25/1. A duration of 0 or less is 1/100 s.
void ReduceRate(ClTime frameDuration, uint32_t* numerator, uint32_t* denominator);
