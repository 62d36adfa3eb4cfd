#include "imaging/reader_watch.h"

#include <algorithm>

#include "imaging/process_figures.h"
#include "platform/process_times.h"

namespace {

// A reader may take this many times its processor allowance in all, for a
// machine busy with other work: a reader that sleeps between short bursts
// of work (a wait with a time-out) stands still for no long stretch, and
// is stopped here.
constexpr int64_t kWallPerProcessorMs = 3;
// Past its allowance, the reader has this long to end by its own limit's
// signal before the program kills it (the kernel counts at its tick).
constexpr uint64_t kProcessorMarginMs = 500;

// A process that runs, or waits for a processor or a device (a slow disk
// or card), is not standing still whatever its counters say.
bool IsUnderWay(char state) { return state == 'R' || state == 'D'; }

}  // namespace

ClReaderWatch::ClReaderWatch(pid_t pid, const ClReaderWatchLimits& limits)
    : m_pid(pid), m_limits(limits), m_start(MonotonicMilliseconds()), m_lastMove(m_start) {
  const ClProcessSample first = SampleProcess(pid);
  m_processorAtStart = m_processorMs = first.processorMs;
  m_bytesRead = first.bytesRead;
  m_lastLook = m_start;
  SetWall();
}

void ClReaderWatch::SetWall() {
  const uint64_t allowance =
      m_limits.processorUntilMs > m_processorAtStart ? m_limits.processorUntilMs - m_processorAtStart : 0;
  m_wallUntil = m_start + m_limits.stillMs + kWallPerProcessorMs * static_cast<int64_t>(allowance);
}

void ClReaderWatch::LowerProcessorUntil(uint64_t untilMs) {
  if (untilMs >= m_limits.processorUntilMs) return;
  m_limits.processorUntilMs = untilMs;
  SetWall();
}

int ClReaderWatch::MsUntilNextLook() const {
  return static_cast<int>(std::clamp<int64_t>(m_lastLook + kReaderLookMs - MonotonicMilliseconds(), 0, kReaderLookMs));
}

ClReaderVerdict ClReaderWatch::Check() {
  const int64_t now = MonotonicMilliseconds();
  if (now - m_lastLook < kReaderLookMs) return m_verdict;
  m_lastLook = now;
  const ClProcessSample sample = SampleProcess(m_pid);
  if (!sample.seen) return m_verdict = ClReaderVerdict::kEnded;
  if (sample.processorMs != m_processorMs || sample.bytesRead != m_bytesRead || IsUnderWay(sample.state))
    m_lastMove = now;
  m_processorMs = sample.processorMs;
  m_bytesRead = sample.bytesRead;
  if (m_processorMs > m_limits.processorUntilMs + kProcessorMarginMs)
    return m_verdict = ClReaderVerdict::kOverProcessor;
  if (now - m_lastMove >= m_limits.stillMs) return m_verdict = ClReaderVerdict::kHung;
  if (now >= m_wallUntil) return m_verdict = ClReaderVerdict::kLate;
  return m_verdict = ClReaderVerdict::kWorking;
}
