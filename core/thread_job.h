// One job run on a second thread while its owner does other work: the owner
// builds the job with the half the worker does, does its own half, calls
// Wait, then turns a set failed flag into an exception of its own. The
// destructor makes sure the worker is gone before shared buffers are freed.
#pragma once

#include "core/sync.h"

class ClThreadJobOwner {
 public:
  virtual ~ClThreadJobOwner() = default;
  // Does the job's work with the data the job was given. Runs on the worker
  // thread; an exception that escapes sets the job's failed flag.
  virtual void Run(void* data) = 0;
};

class ClThreadJob {
 public:
  // Starts the job. Without an owner or data nothing starts and the job is
  // failed; when no thread can be made the job runs here, at once.
  ClThreadJob(ClThreadJobOwner* owner, void* data);
  ClThreadJob(const ClThreadJob&) = delete;
  ClThreadJob& operator=(const ClThreadJob&) = delete;
  // Waits until the job has ended and its thread is gone.
  virtual ~ClThreadJob();

  // Waits without a time limit until the job is done (at once for a job
  // that never started, or after the first Wait).
  void Wait();
  // Whether the job did not run or ended by an exception; read after Wait.
  bool HasFailed() const { return m_failed != 0; }

 private:
  static DWORD ThreadEntry(void* job);
  void RunBody();

  ClEvent m_done;
  ClEvent m_finished;
  ClThreadJobOwner* m_owner;
  void* m_data;
  int m_failed = 0;
  HANDLE m_thread = nullptr;
  bool m_started = false;
  bool m_waited = false;
};
