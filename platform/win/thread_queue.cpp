/*
 * Gives each thread a queue that is created on first use and found by other threads through a
 * registry keyed by thread id. Posted messages, carried calls, the quit flag and timers share one
 * mutex per queue, and taking from one of them does not look at the others, so the order between
 * them is up to the code that takes. A producer changes the state under that mutex, releases it
 * and then wakes the owner. A carried call goes from Call on the sending thread to
 * RunCrossThreadCalls on the owning one, and its completion wakes the sender.
 */
#include "platform/win/thread_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/kernel_object.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
// Never destroyed: threads still running when the process ends take their
// queues out of it.
std::map<DWORD, std::weak_ptr<ThreadQueue>>& Registry() {
  static auto& registry = *new std::map<DWORD, std::weak_ptr<ThreadQueue>>;
  return registry;
}

// Lives in thread-local storage, so its destructor runs as the thread ends and takes the id out of
// the registry. The registry holds weak pointers, so a queue can outlive its thread only while
// someone else still has a shared pointer to it.
struct CurrentHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~CurrentHolder() {
    if (!queue) return;
    std::lock_guard<std::mutex> guard(RegistryLock());
    Registry().erase(queue->GetId());
  }
};

// The system's thread id, so it matches what the thread functions report.
DWORD NextThreadId() { return static_cast<DWORD>(gettid()); }

}  // namespace

DWORD CurrentThreadId() { return ThreadQueue::Current().GetId(); }

// Milliseconds since the first call in this process, not since the system started. The cast to 32
// bits makes the value wrap to 0 after about 49.7 days, so compare times by unsigned difference.
DWORD MessageTime() {
  static const Clock::time_point start = Clock::now();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A null filter accepts messages for every window, a real one accepts that window and its
// children, and -1 accepts only messages without a window. The range includes both ends, and 0
// with 0 means no range at all; with min 5 and max 0 nothing passes.
bool MessagePassesFilter(const MSG& msg, HWND filter, UINT min, UINT max) {
  if (filter && filter != reinterpret_cast<HWND>(-1)) {
    if (msg.hwnd != filter && !IsChild(filter, msg.hwnd)) return false;
  }
  if (filter == reinterpret_cast<HWND>(-1) && msg.hwnd) return false;
  if (min == 0 && max == 0) return true;
  return msg.message >= min && msg.message <= max;
}

namespace {

// The calling thread's queue, made on first use.
const std::shared_ptr<ThreadQueue>& CurrentQueue() {
  thread_local CurrentHolder holder;
  if (!holder.queue) {
    EnsureApplication();
    holder.queue = std::make_shared<ThreadQueue>(NextThreadId(), OnGuiThread());
    {
      std::lock_guard<std::mutex> guard(RegistryLock());
      Registry()[holder.queue->GetId()] = holder.queue;
    }
    if (holder.queue->IsGui()) RegisterGuiQueue(holder.queue);
  }
  return holder.queue;
}

}  // namespace

ThreadQueue& ThreadQueue::Current() { return *CurrentQueue(); }

std::shared_ptr<ThreadQueue> ThreadQueue::CurrentShared() { return CurrentQueue(); }

// Null when the id was never registered or its queue is already gone. The shared pointer returned
// keeps the queue alive while the caller uses it.
std::shared_ptr<ThreadQueue> ThreadQueue::Find(DWORD threadId) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto it = Registry().find(threadId);
  return it == Registry().end() ? nullptr : it->second.lock();
}

void ThreadQueue::Post(const MSG& msg) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_posted.push_back(msg);
  }
  // Called after the guard's scope has closed, because Wake locks the same non-recursive mutex for
  // a queue off the toolkit's thread.
  Wake();
}

void ThreadQueue::PostFront(const std::vector<MSG>& msgs) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_posted.insert(m_posted.begin(), msgs.begin(), msgs.end());
  }
  Wake();
}

void ThreadQueue::PostQuit(int code) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Quit is a flag rather than a queued message, so a second request before the first is taken
    // just replaces the exit code.
    m_quit = true;
    m_quitCode = code;
  }
  Wake();
}

void ThreadQueue::Wake() {
  // A thread waiting on objects looks at its queue again too.
  VrWakeWaiters();
  if (m_isGui) {
    WakeGuiThread();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // A finished call leaves nothing in the sender's own queue, so this flag is what gets the
    // sender out of Wait. It also keeps a wake-up that comes before the wait has begun.
    m_woken = true;
  }
  m_cv.notify_all();
}

void ThreadQueue::Call(const std::function<void()>& work, CallKind kind) {
  ThreadQueue& me = Current();
  if (&me == this) {
    work();
    return;
  }
  auto call = std::make_shared<CrossThreadCall>();
  call->work = work;
  call->kind = kind;
  call->caller = CurrentShared();
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_calls.push_back(call);
  }
  Wake();
  for (;;) {
    // The sender keeps serving its own calls while it waits. If thread A calls into B and B's work
    // calls back into A, A runs that work here; without this both would wait forever.
    me.RunCrossThreadCalls();
    {
      // This is the target queue's mutex, not the sender's: RunCrossThreadCalls sets `done` under
      // the same one.
      std::lock_guard<std::mutex> guard(m_mutex);
      if (call->done) break;
    }
    me.Wait(Clock::time_point::max());
  }
  if (call->error) std::rethrow_exception(call->error);
}

// Takes one call per round and runs it with the mutex released, so the work may itself post, call
// or set timers on this queue. Calls of the wanted kind run in order of arrival; with
// `toolkitOnly`, sent messages keep their places.
bool ThreadQueue::RunCrossThreadCalls(bool toolkitOnly) {
  bool any = false;
  for (;;) {
    std::shared_ptr<CrossThreadCall> call;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      auto next = m_calls.begin();
      if (toolkitOnly)
        next = std::find_if(m_calls.begin(), m_calls.end(),
                            [](const std::shared_ptr<CrossThreadCall>& c) { return c->kind == CallKind::Toolkit; });
      if (next == m_calls.end()) return any;
      call = *next;
      m_calls.erase(next);
    }
    any = true;
    std::exception_ptr error;
    try {
      call->work();
    } catch (...) {
      // Goes back to the caller, which throws it again.
      error = std::current_exception();
    }
    // The caller may end as soon as it sees `done`; it is kept until woken.
    std::shared_ptr<ThreadQueue> caller = call->caller;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      call->error = std::move(error);  // only the caller touches it from now on
      call->done = true;
    }
    caller->Wake();
  }
}

bool ThreadQueue::HasSentMessages() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return std::any_of(m_calls.begin(), m_calls.end(),
                     [](const std::shared_ptr<CrossThreadCall>& c) { return c->kind == CallKind::Message; });
}

DWORD ThreadQueue::PostedKinds() {
  std::lock_guard<std::mutex> guard(m_mutex);
  DWORD kinds = 0;
  for (const MSG& msg : m_posted) {
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
      kinds |= QS_KEY;
    else if (msg.message == WM_MOUSEMOVE)
      kinds |= QS_MOUSEMOVE;
    else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
      kinds |= QS_MOUSEBUTTON;
    else
      kinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  if (m_quit) kinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  return kinds;
}

bool ThreadQueue::TakePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
    if (!MessagePassesFilter(*it, filter, min, max)) continue;
    *out = *it;
    if (remove) m_posted.erase(it);
    return true;
  }
  return false;
}

bool ThreadQueue::TakeQuit(MSG* out, bool remove) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_quit) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, MessageTime(), {0, 0}};
  if (remove) m_quit = false;
  return true;
}

// Window and id together identify a timer. Setting an existing one replaces its period and
// procedure and restarts the countdown from now.
void ThreadQueue::SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(periodMs);
    for (WindowTimer& t : m_timers)
      if (t.window == window && t.id == id) {
        t.periodMs = periodMs;
        t.proc = proc;
        t.due = due;
        return;
      }
    m_timers.push_back({window, id, periodMs, proc, due});
  }
  Wake();
}

bool ThreadQueue::KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [&](const WindowTimer& t) { return t.window == window && t.id == id; });
  if (it == m_timers.end()) return false;
  m_timers.erase(it);
  return true;
}

void ThreadQueue::KillTimersOf(HWND window) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_timers.erase(
      std::remove_if(m_timers.begin(), m_timers.end(), [&](const WindowTimer& t) { return t.window == window; }),
      m_timers.end());
  // The hold goes too, so a later window given the same handle value does not start with its
  // timers held.
  m_heldWindows.erase(std::remove(m_heldWindows.begin(), m_heldWindows.end(), window), m_heldWindows.end());
}

void ThreadQueue::HoldTimersOf(HWND window, bool hold) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Removed first in either case, so a window is listed at most once and one release is enough.
    m_heldWindows.erase(std::remove(m_heldWindows.begin(), m_heldWindows.end(), window), m_heldWindows.end());
    if (hold) m_heldWindows.push_back(window);
  }
  Wake();
}

bool ThreadQueue::HasTimer(HWND window, UINT_PTR id, TIMERPROC* proc) {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (const WindowTimer& t : m_timers)
    if (t.window == window && t.id == id) {
      if (proc) *proc = t.proc;
      return true;
    }
  return false;
}

void ThreadQueue::RemoveMessagesFor(HWND window) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(), [&](const MSG& m) { return m.hwnd == window; }),
                 m_posted.end());
}

bool ThreadQueue::TakeDueTimer(MSG* out, HWND filter, bool remove) {
  std::lock_guard<std::mutex> guard(m_mutex);
  const Clock::time_point now = Clock::now();
  // The timer longest overdue wins. With a 100 ms period, due at 1000 and taken at 1350, it is
  // next due at 1450, and the missed periods are not made up.
  WindowTimer* best = nullptr;
  for (WindowTimer& t : m_timers) {
    if (t.due > now || IsHeldLocked(t.window)) continue;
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

// The maximum time point when no timer can fall due, which Wait takes as no deadline.
Clock::time_point ThreadQueue::NextTimerDue() {
  std::lock_guard<std::mutex> guard(m_mutex);
  Clock::time_point next = Clock::time_point::max();
  for (const WindowTimer& t : m_timers)
    if (!IsHeldLocked(t.window)) next = std::min(next, t.due);
  return next;
}

void ThreadQueue::Wait(Clock::time_point deadline) {
  if (m_isGui) {
    WaitOnGuiThread(deadline);
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  auto ready = [&] { return m_woken || !m_posted.empty() || !m_calls.empty() || m_quit; };
  if (deadline == Clock::time_point::max())
    m_cv.wait(lock, ready);
  else
    m_cv.wait_until(lock, deadline, ready);
  // Cleared under the lock, so a wake-up arriving after this point makes the next Wait return at
  // once.
  m_woken = false;
}

}  // namespace vrwin
