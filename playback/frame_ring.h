// A ring of frame buffers that worker threads render ahead into while one
// consumer takes them in ring order. Each buffer belongs to one side at a
// time and is handed over by its two events: a worker owns it from the end
// of its wait for "free" until it sets "ready"; the consumer from the end
// of its wait for "ready" until it gives the buffer back. The buffers belong
// to the ring and are freed after the workers are joined.
#pragma once

#include <atomic>
#include <vector>

#include "core/sync.h"
#include "core/time.h"
#include "imaging/frame.h"
#include "platform/serving_waits.h"

class CFrameRing {
 public:
  static constexpr int kMaxBuffers = 96;
  static constexpr int kMaxWorkers = 16;

  // Allocates up to `buffers` buffers of the format (an allocation failure
  // keeps the ring shorter); the workers start with Start.
  CFrameRing(const TPLImage& format, int workers, int buffers);
  virtual ~CFrameRing();
  CFrameRing(const CFrameRing&) = delete;
  CFrameRing& operator=(const CFrameRing&) = delete;

  // Ends the workers and joins them: a worker waiting for a buffer wakes and
  // renders nothing more. Calling it again does nothing.
  void Stop();

  // Consumer side. The next buffer in ring order; false (outputs unchanged)
  // when the ring is not running.
  bool GetNextFrame(int& index, ClFrame*& frame);
  void WaitReady(int index);
  // The draft flag the buffer was rendered with; read after WaitReady.
  int GetDraft(int index) const { return m_buffers[static_cast<size_t>(index)].draft; }
  // Whether the buffer was drawn from a picture still loading; read after WaitReady.
  int GetIncomplete(int index) const { return m_buffers[static_cast<size_t>(index)].incomplete; }
  void ReleaseFrame(int index);
  int GetReadyCount();
  int GetBufferCount() const { return static_cast<int>(m_buffers.size()); }

 protected:
  // What a job renders: its frame time and draft flag.
  struct Job {
    ClTime time;
    int draft = 0;
    int incomplete = 0;
  };
  void Start();
  // Chooses job `sequence`'s time and draft flag; called under the job lock,
  // so jobs are numbered and timed in ring order whatever the worker count.
  virtual Job AssignJob(int sequence) = 0;
  // Renders into the frame (whose time is set); must not throw. Non-zero
  // when a picture of the frame was still loading.
  virtual int RenderFrame(const Job& job, ClFrame* frame) = 0;

 private:
  struct Buffer {
    ClBitmap picture;
    ClFrame* frame = nullptr;
    HANDLE ready = nullptr;  // manual reset, starts reset
    HANDLE free = nullptr;   // manual reset, starts set
    int draft = 0;
    int incomplete = 0;
  };
  void WorkerProc();

  std::vector<Buffer> m_buffers;
  int m_workerCount;
  std::vector<VrThread> m_workers;
  ClCriticalSection m_jobLock;    // m_writeIndex, m_sequence; held while a worker waits for its buffer
  ClCriticalSection m_countLock;  // m_readyCount
  int m_writeIndex = 0;
  int m_sequence = 0;
  int m_readyCount = 0;
  int m_readIndex = 0;  // the consumer's alone
  std::atomic<int> m_stop{0};
  std::atomic<int> m_running{0};
};
