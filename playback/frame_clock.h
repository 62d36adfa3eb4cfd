// The times at which an exporter asks for its frames, learnt from the
// requests it made: an exporter that makes N frames of the show asks for
// frame i at i / N of the show's length, in seconds held as a float (the
// exporter's own clock) or exactly. Once two requests in a row fit one
// such clock, the clock tells the time of any frame to the tick, so a frame
// drawn at that time is the very frame the exporter will ask for.
#pragma once

#include <cstdint>

class ClFrameClock {
 public:
  // The show's length in 27 MHz ticks.
  explicit ClFrameClock(int64_t duration) : m_duration(duration) {}

  // Learns from a request at the time; the frame number it stands for, or
  // -1 while no clock fits the requests so far.
  int64_t Observe(int64_t time);
  // The time of a frame's request by the clock learnt; -1 while none fits.
  int64_t TimeOf(int64_t frame) const;
  // Frames over the show's length; 0 while unknown.
  int64_t GetFrameCount() const { return m_frames; }

 private:
  enum Rounding { kFloatSeconds, kExact };

  int64_t TimeOf(int64_t frame, int64_t frames, Rounding rounding) const;
  // The frame number of the time on the clock, when the clock gives exactly
  // that time for it; -1 otherwise.
  int64_t FrameOn(int64_t time, int64_t frames, Rounding rounding) const;
  // Finds the clock that gives both this time and the one before.
  bool Learn(int64_t time);

  int64_t m_duration;
  int64_t m_frames = 0;
  Rounding m_rounding = kFloatSeconds;
  int64_t m_lastTime = -1;
};
