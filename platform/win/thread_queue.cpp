#include "platform/win/thread_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/win/gui_thread.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::map<DWORD, std::weak_ptr<ThreadQueue>>& Registry() {
  static std::map<DWORD, std::weak_ptr<ThreadQueue>> registry;
  return registry;
}

struct CurrentHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~CurrentHolder() {
    if (!queue) return;
    std::lock_guard<std::mutex> guard(RegistryLock());
    Registry().erase(queue->id());
  }
};

// The system's thread id, so it matches what the thread functions report.
DWORD NextThreadId() { return static_cast<DWORD>(gettid()); }

}  // namespace

DWORD CurrentThreadId() { return ThreadQueue::Current().id(); }

DWORD MessageTime() {
  static const Clock::time_point start = Clock::now();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

bool MessagePassesFilter(const MSG& msg, HWND filter, UINT min, UINT max) {
  if (filter && filter != reinterpret_cast<HWND>(-1)) {
    if (msg.hwnd != filter && !IsChild(filter, msg.hwnd)) return false;
  }
  if (filter == reinterpret_cast<HWND>(-1) && msg.hwnd) return false;
  if (min == 0 && max == 0) return true;
  return msg.message >= min && msg.message <= max;
}

ThreadQueue& ThreadQueue::Current() {
  thread_local CurrentHolder holder;
  if (!holder.queue) {
    EnsureApplication();
    holder.queue = std::make_shared<ThreadQueue>(NextThreadId(), OnGuiThread());
    {
      std::lock_guard<std::mutex> guard(RegistryLock());
      Registry()[holder.queue->id()] = holder.queue;
    }
  }
  return *holder.queue;
}

std::shared_ptr<ThreadQueue> ThreadQueue::Find(DWORD threadId) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto it = Registry().find(threadId);
  return it == Registry().end() ? nullptr : it->second.lock();
}

void ThreadQueue::Post(const MSG& msg) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    posted_.push_back(msg);
  }
  Wake();
}

void ThreadQueue::PostFront(const std::vector<MSG>& msgs) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    posted_.insert(posted_.begin(), msgs.begin(), msgs.end());
  }
  Wake();
}

void ThreadQueue::PostQuit(int code) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    quit_ = true;
    quitCode_ = code;
  }
  Wake();
}

void ThreadQueue::Wake() {
  if (isGui_) {
    WakeGuiThread();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

void ThreadQueue::Call(const std::function<void()>& work) {
  ThreadQueue& me = Current();
  if (&me == this) {
    work();
    return;
  }
  auto call = std::make_shared<CrossThreadCall>();
  call->work = work;
  call->caller = &me;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.push_back(call);
  }
  Wake();
  for (;;) {
    me.RunCrossThreadCalls();
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (call->done) return;
    }
    me.Wait(Clock::time_point::max());
  }
}

bool ThreadQueue::RunCrossThreadCalls() {
  bool any = false;
  for (;;) {
    std::shared_ptr<CrossThreadCall> call;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (calls_.empty()) return any;
      call = calls_.front();
      calls_.pop_front();
    }
    any = true;
    try {
      call->work();
    } catch (...) {
      // A call never carries an exception across threads.
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      call->done = true;
    }
    call->caller->Wake();
  }
}

bool ThreadQueue::TakePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!MessagePassesFilter(*it, filter, min, max)) continue;
    *out = *it;
    if (remove) posted_.erase(it);
    return true;
  }
  return false;
}

bool ThreadQueue::TakeQuit(MSG* out, bool remove) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!quit_) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, MessageTime(), {0, 0}};
  if (remove) quit_ = false;
  return true;
}

bool ThreadQueue::HasPosted() {
  std::lock_guard<std::mutex> guard(mutex_);
  return !posted_.empty() || quit_;
}

void ThreadQueue::SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(periodMs);
    for (WindowTimer& t : timers_)
      if (t.window == window && t.id == id) {
        t.periodMs = periodMs;
        t.proc = proc;
        t.due = due;
        return;
      }
    timers_.push_back({window, id, periodMs, proc, due});
  }
  Wake();
}

bool ThreadQueue::KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const WindowTimer& t) { return t.window == window && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void ThreadQueue::KillTimersOf(HWND window) {
  std::lock_guard<std::mutex> guard(mutex_);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const WindowTimer& t) { return t.window == window; }),
                timers_.end());
}

void ThreadQueue::RemoveMessagesFor(HWND window) {
  std::lock_guard<std::mutex> guard(mutex_);
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(), [&](const MSG& m) { return m.hwnd == window; }),
                posted_.end());
}

bool ThreadQueue::TakeDueTimer(MSG* out, HWND filter, bool remove) {
  std::lock_guard<std::mutex> guard(mutex_);
  const Clock::time_point now = Clock::now();
  WindowTimer* best = nullptr;
  for (WindowTimer& t : timers_) {
    if (t.due > now) continue;
    MSG probe{t.window, WM_TIMER, t.id, 0, 0, {0, 0}};
    if (!MessagePassesFilter(probe, filter, 0, 0)) continue;
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  *out = MSG{best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), MessageTime(), {0, 0}};
  // A late timer fires once; the next one is a full period away.
  if (remove) best->due = now + std::chrono::milliseconds(std::max<UINT>(best->periodMs, 1));
  return true;
}

Clock::time_point ThreadQueue::NextTimerDue() {
  std::lock_guard<std::mutex> guard(mutex_);
  Clock::time_point next = Clock::time_point::max();
  for (const WindowTimer& t : timers_) next = std::min(next, t.due);
  return next;
}

void ThreadQueue::Wait(Clock::time_point deadline) {
  if (isGui_) {
    WaitOnGuiThread(deadline);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [&] { return woken_ || !posted_.empty() || !calls_.empty() || quit_; };
  if (deadline == Clock::time_point::max()) cv_.wait(lock, ready);
  else cv_.wait_until(lock, deadline, ready);
  woken_ = false;
}

}  // namespace vrwin
