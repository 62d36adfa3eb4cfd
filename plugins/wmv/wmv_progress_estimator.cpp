/*
 * Turns the engine's progress and the tick count into elapsed and total seconds. The clock starts
 * at the first update that sees some progress, so preparation before it does not count. SetPercent
 * has to come before UpdateEstimate, and GetTimes then reads what that update stored. One lock
 * covers the times and the progress value, which the worker resets and the wizard's timer feeds.
 */
#include "plugins/wmv/wmv_progress_estimator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace {

constexpr double kMaxMilliseconds = static_cast<double>(UINT32_MAX);

// The cap keeps the hours to two digits.
uint32_t Capped(uint32_t seconds) { return std::min(seconds, WmvProgressEstimator::kMaxSeconds); }

}  // namespace

bool WmvProgressEstimator::Start(const char* title) {
  ClAutoLock guard(m_lock);
  m_startTick = 0;
  m_totalSeconds = 0;
  m_elapsedSeconds = 0;
  return ClProgress::Start(title);
}

void WmvProgressEstimator::Stop() {
  ClAutoLock guard(m_lock);
  ClProgress::Stop();
}

void WmvProgressEstimator::SetPercent(double percent) {
  ClAutoLock guard(m_lock);
  Set(percent);
}

double WmvProgressEstimator::GetFraction() {
  ClAutoLock guard(m_lock);
  return GetCurrent();
}

bool WmvProgressEstimator::UpdateEstimate() { return UpdateEstimateAt(GetTickCount()); }

bool WmvProgressEstimator::UpdateEstimateAt(uint32_t nowTicks) {
  ClAutoLock guard(m_lock);
  const double done = GetCurrent();
  // Written as a negation so that a NaN is turned away as well; it also prevents a division by
  // zero below.
  if (!(done > 0)) return false;
  // Tick 0 marks "not started", so a start on it is taken one tick later.
  if (m_startTick == 0) {
    m_startTick = nowTicks ? nowTicks : 1;
    return false;
  }
  // Unsigned subtraction stays right when the tick count wraps past zero during an export.
  const uint32_t spent = nowTicks - m_startTick;
  // Milliseconds the whole would take, saturated; then rounded to seconds.
  const double whole = std::min(std::floor(spent / std::min(done, 1.0)), kMaxMilliseconds - 500);
  // 30 seconds spent at a quarter done give 120000 ms, hence 120 seconds.
  uint32_t total = static_cast<uint32_t>((static_cast<uint64_t>(whole) + 500) / 1000);
  // A lower estimate is blended in by the share done: from 120 down to 100 at one half gives 110.
  // Near the end the new value takes over.
  if (total < m_totalSeconds)
    total = static_cast<uint32_t>(std::floor((1 - done) * m_totalSeconds + done * total + 0.5));
  const uint32_t elapsed = static_cast<uint32_t>((static_cast<uint64_t>(spent) + 500) / 1000);
  const bool changed = elapsed != m_elapsedSeconds || total != m_totalSeconds;
  m_elapsedSeconds = elapsed;
  m_totalSeconds = total;
  return changed;
}

void WmvProgressEstimator::GetTimes(uint32_t& elapsedSeconds, uint32_t& remainingSeconds) {
  ClAutoLock guard(m_lock);
  elapsedSeconds = m_elapsedSeconds;
  remainingSeconds = m_totalSeconds > m_elapsedSeconds ? m_totalSeconds - m_elapsedSeconds : 0;
}

void WmvFormatSeconds(uint32_t seconds, char* buffer, size_t size) {
  seconds = Capped(seconds);
  // 3725 seconds print as 01:02:05.
  std::snprintf(buffer, size, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}
