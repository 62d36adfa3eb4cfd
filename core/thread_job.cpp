/*
 * Runs the owner's work at most once, on a new thread or inside the constructor, then signals one
 * event for Wait and one for the destructor.
 */
#include "core/thread_job.h"

#include "platform/thread.h"

ClThreadJob::ClThreadJob(ClThreadJobOwner* owner, void* data) : m_owner(owner), m_data(data) {
  if (!owner || !data) {
    m_failed = 1;
    return;
  }
  m_started = true;
  m_thread = CreateThread(nullptr, 0, &ClThreadJob::ThreadEntry, this, 0, nullptr);
  if (!m_thread) RunBody();  // no thread: the job runs on the caller's
}

ClThreadJob::~ClThreadJob() {
  if (!m_started) return;
  // Needs its own event: both reset automatically, so an earlier Wait has used up m_done's signal.
  m_finished.Lock(INFINITE);
  if (m_thread) {
    WaitForSingleObject(m_thread, INFINITE);  // the worker has left the job object
    CloseHandle(m_thread);
  }
}

void ClThreadJob::Wait() {
  if (!m_started || m_waited) return;
  m_done.Lock(INFINITE);
  m_waited = true;
}

DWORD ClThreadJob::ThreadEntry(void* job) {
  static_cast<ClThreadJob*>(job)->RunBody();
  return 0;
}

void ClThreadJob::RunBody() {
  try {
    m_owner->Run(m_data);
  } catch (...) {
    // Set before the signals below, so a caller back from Wait reads the final value.
    m_failed = 1;
  }
  m_done.Unlock();
  m_finished.Unlock();
}
