#include "playback/frame_ring.h"

#include <algorithm>

#include "platform/sync.h"

CFrameRing::CFrameRing(const TPLImage& format, int workers, int buffers)
    : m_workerCount(std::clamp(workers, 1, kMaxWorkers)) {
  const int count = std::clamp(buffers, 0, kMaxBuffers);
  m_buffers.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Buffer buffer;
    if (!buffer.picture.Allocate(format.width, format.height, format.format)) break;
    buffer.frame = new ClFrame(buffer.picture, ClTime(), FRAME_FULL, 1.0f);
    buffer.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    buffer.free = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    m_buffers.push_back(buffer);
  }
}

CFrameRing::~CFrameRing() {
  Stop();
  for (Buffer& buffer : m_buffers) {
    buffer.frame->Release();
    buffer.picture.Free();
    CloseHandle(buffer.ready);
    CloseHandle(buffer.free);
  }
}

void CFrameRing::Start() {
  if (m_buffers.empty()) return;
  m_running.store(1);
  for (int i = 0; i < m_workerCount; ++i) m_workers.emplace_back([this] { WorkerProc(); });
}

void CFrameRing::Stop() {
  m_running.store(0);
  m_stop.store(1);
  for (Buffer& buffer : m_buffers) SetEvent(buffer.free);
  for (VrThread& worker : m_workers) worker.Join();
  m_workers.clear();
}

void CFrameRing::WorkerProc() {
  while (!m_stop.load()) {
    Buffer* buffer;
    Job job;
    {
      // The next buffer is waited for under the job lock: a worker that
      // took a job for a buffer still out with the consumer would otherwise
      // be overtaken by one a lap ahead on the same buffer. The consumer
      // frees buffers in ring order, so the next job's buffer is never free
      // before this one.
      ClAutoLock lock(m_jobLock);
      buffer = &m_buffers[static_cast<size_t>(m_writeIndex)];
      WaitForSingleObject(buffer->free, INFINITE);
      ResetEvent(buffer->free);
      if (m_stop.load()) {
        SetEvent(buffer->free);  // the next worker waits for this buffer too
        break;
      }
      job = AssignJob(m_sequence++);
      m_writeIndex = (m_writeIndex + 1) % GetBufferCount();
    }
    buffer->frame->SetTime(job.time);
    buffer->draft = job.draft;
    buffer->incomplete = RenderFrame(job, buffer->frame);
    {
      ClAutoLock lock(m_countLock);
      ++m_readyCount;
    }
    SetEvent(buffer->ready);
  }
}

bool CFrameRing::GetNextFrame(int& index, ClFrame*& frame) {
  if (!m_running.load() || m_readIndex < 0 || m_readIndex >= GetBufferCount()) return false;
  index = m_readIndex;
  frame = m_buffers[static_cast<size_t>(index)].frame;
  m_readIndex = (m_readIndex + 1) % GetBufferCount();
  return true;
}

void CFrameRing::WaitReady(int index) {
  const Buffer& buffer = m_buffers[static_cast<size_t>(index)];
  WaitForSingleObject(buffer.ready, INFINITE);
  ResetEvent(buffer.ready);
}

void CFrameRing::ReleaseFrame(int index) {
  {
    ClAutoLock lock(m_countLock);
    --m_readyCount;
  }
  SetEvent(m_buffers[static_cast<size_t>(index)].free);
}

int CFrameRing::GetReadyCount() {
  ClAutoLock lock(m_countLock);
  return m_readyCount;
}
