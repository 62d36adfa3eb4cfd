// How the program judges a picture reader at work: by its own measures of
// the process (imaging/process_figures.h: its processor time, the bytes it
// has read, whether it runs or waits for a processor or a device), never
// by what the reader says. A reader taken over by its picture may report
// progress for ever, stop and say nothing, or keep a processor busy with
// the signal of its processor limit blocked: each is judged by what it
// does.
//
// Threading: a watch belongs to the one thread that serves its reader's
// request.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct ClReaderWatchLimits {
  // A reader whose processor time and bytes read stand still this long,
  // while it neither runs nor waits for a processor or a device, is hung:
  // it waits for nothing the program will send.
  int stillMs = 0;
  // Its processor time (its whole life's, as the kernel counts it) past
  // which it is over its allowance: the program kills it there, whatever
  // it blocks.
  uint64_t processorUntilMs = 0;
};

enum class ClReaderVerdict {
  kWorking,
  kHung,           // stood still for the limit
  kOverProcessor,  // used more processor time than it was allowed
  kLate,           // ran longer in all than its processor allowance warrants
  kEnded,          // the process could not be looked at: it has ended
};

class ClReaderWatch {
 public:
  ClReaderWatch(pid_t pid, const ClReaderWatchLimits& limits);

  // Looks at the reader (at most every kReaderLookMs; in between, the last
  // verdict) and says how it stands.
  ClReaderVerdict Check();
  // The processor allowance lowered (never raised) to end at `untilMs`.
  void LowerProcessorUntil(uint64_t untilMs);
  // How long to wait for the reader before it is looked at again.
  int MsUntilNextLook() const;
  // Its processor time when last looked at, in milliseconds.
  uint64_t ProcessorMs() const { return m_processorMs; }

 private:
  void SetWall();

  pid_t m_pid;
  ClReaderWatchLimits m_limits;
  int64_t m_start;
  int64_t m_wallUntil = 0;
  int64_t m_lastLook = 0;
  int64_t m_lastMove;
  uint64_t m_processorAtStart = 0;
  uint64_t m_processorMs = 0;
  uint64_t m_bytesRead = 0;
  ClReaderVerdict m_verdict = ClReaderVerdict::kWorking;
};

// How often a reader at work is looked at.
constexpr int kReaderLookMs = 100;
