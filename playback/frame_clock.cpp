#include "playback/frame_clock.h"

#include <cmath>
#include <initializer_list>

namespace {

// The exporter's own conversions between ticks and seconds.
constexpr double kSecondsPerTick = 3.7037037037037036e-8;
constexpr double kTicksPerSecond = 27000000.0;
// How far around the frame count read off one step the search goes: one
// step's rounding to the tick leaves the count a little off on long shows.
constexpr int64_t kCountSearch = 3;

}  // namespace

int64_t ClFrameClock::TimeOf(int64_t frame, int64_t frames, Rounding rounding) const {
  if (frames <= 0 || frame < 0) return -1;
  if (rounding == kExact) return static_cast<int64_t>(std::floor(double(frame) * double(m_duration) / frames + 0.5));
  const double seconds = double(m_duration) * kSecondsPerTick;
  const float t = static_cast<float>(static_cast<double>(frame) / double(frames) * seconds);
  return static_cast<int64_t>(std::floor(t * kTicksPerSecond + 0.5));
}

int64_t ClFrameClock::TimeOf(int64_t frame) const { return TimeOf(frame, m_frames, m_rounding); }

int64_t ClFrameClock::FrameOn(int64_t time, int64_t frames, Rounding rounding) const {
  if (frames <= 0 || m_duration <= 0 || time < 0) return -1;
  const auto frame = static_cast<int64_t>(std::llround(double(time) * double(frames) / double(m_duration)));
  return TimeOf(frame, frames, rounding) == time ? frame : -1;
}

bool ClFrameClock::Learn(int64_t time) {
  if (m_duration <= 0) return false;
  auto adopt = [this](int64_t frames, Rounding rounding) {
    m_frames = frames;
    m_rounding = rounding;
    return true;
  };
  // The clock known so far with the other rounding (early times fit both)
  // or a count a little off (read off a step rounded to the tick).
  for (int64_t d = 0; m_frames > 0 && d <= kCountSearch; ++d)
    for (int64_t frames : {m_frames - d, m_frames + d})
      for (Rounding rounding : {kFloatSeconds, kExact})
        if (FrameOn(time, frames, rounding) >= 0) return adopt(frames, rounding);
  // Else a clock on which this request comes right after the one before.
  if (m_lastTime < 0 || time <= m_lastTime) return false;
  const auto guess = static_cast<int64_t>(std::llround(double(m_duration) / double(time - m_lastTime)));
  for (int64_t d = 0; d <= kCountSearch; ++d) {
    for (int64_t frames : {guess - d, guess + d}) {
      for (Rounding rounding : {kFloatSeconds, kExact}) {
        const int64_t frame = FrameOn(time, frames, rounding);
        if (frame >= 1 && FrameOn(m_lastTime, frames, rounding) == frame - 1) return adopt(frames, rounding);
      }
    }
  }
  return false;
}

int64_t ClFrameClock::Observe(int64_t time) {
  int64_t frame = FrameOn(time, m_frames, m_rounding);
  if (frame < 0 && Learn(time)) frame = FrameOn(time, m_frames, m_rounding);
  m_lastTime = time;
  return frame;
}
