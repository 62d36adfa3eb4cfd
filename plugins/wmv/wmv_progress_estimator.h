// The export's progress with a time estimate: the worker starts and stops
// it, the wizard's timer feeds it the engine's progress and asks for the
// elapsed and remaining time. Estimates fall smoothly and rise at once.
#pragma once

#include <cstdint>

#include "core/progress.h"
#include "core/sync.h"

class WmvProgressEstimator : public ClProgress {
 public:
  // The most seconds a field shows (99:59:59).
  static constexpr uint32_t kMaxSeconds = 99 * 3600 + 59 * 60 + 59;

  // Also forgets the start tick and both times.
  bool Start(const char* title) override;
  void Stop() override;
  void SetText(const char*) override {}
  void GetText(ClString& out) override { out = ClString(); }
  void OnUpdate() override {}

  // The engine's progress in percent.
  void SetPercent(double percent);
  double GetFraction();
  // Recomputes the total from the time since the first call with some
  // progress; true when the elapsed or the total seconds changed.
  virtual bool UpdateEstimate();
  bool UpdateEstimateAt(uint32_t nowTicks);
  // The remaining time never counts below 0.
  void GetTimes(uint32_t& elapsedSeconds, uint32_t& remainingSeconds);

 private:
  ClCriticalSection m_lock;
  uint32_t m_startTick = 0;
  uint32_t m_totalSeconds = 0;
  uint32_t m_elapsedSeconds = 0;
};

// "hh:mm:ss" of a number of seconds, at most 99:59:59.
void WmvFormatSeconds(uint32_t seconds, char* buffer, size_t size);
