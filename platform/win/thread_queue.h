// The message queue of one thread: posted messages, calls carried over from
// other threads (sent messages, toolkit work), the quit request and the
// thread's window timers. The toolkit's thread waits in the toolkit's event
// loop; other threads wait on a condition variable.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/message_loop.h"

namespace vrwin {

using Clock = std::chrono::steady_clock;

// What a carried call does: deliver a sent message (run only where the
// thread takes messages), or toolkit work of another thread's window call
// (run also while the thread waits on objects).
enum class CallKind { Message, Toolkit };

// A call carried to another thread; the caller waits until `done`, and an
// exception the work threw is thrown again in the caller.
struct CrossThreadCall {
  std::function<void()> work;
  CallKind kind = CallKind::Message;
  bool done = false;
  std::exception_ptr error;
  std::shared_ptr<class ThreadQueue> caller;
};

struct WindowTimer {
  HWND window;
  UINT_PTR id;
  UINT periodMs;
  TIMERPROC proc;
  Clock::time_point due;
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD id, bool isGuiThread) : m_id(id), m_isGui(isGuiThread) {}

  static ThreadQueue& Current();
  static std::shared_ptr<ThreadQueue> CurrentShared();
  static std::shared_ptr<ThreadQueue> Find(DWORD threadId);

  DWORD GetId() const { return m_id; }
  bool IsGui() const { return m_isGui; }

  void Post(const MSG& msg);
  // Puts messages ahead of every posted one (characters of a translated key).
  void PostFront(const std::vector<MSG>& msgs);
  void PostQuit(int code);
  // Runs a call on this queue's thread and waits; runs at once when the
  // caller is this thread. Rethrows what the call threw.
  void Call(const std::function<void()>& work, CallKind kind = CallKind::Message);
  // Handles every call carried over so far (or only the toolkit work);
  // true when there was one.
  bool RunCrossThreadCalls(bool toolkitOnly = false);
  // While held (on the queue's own thread), the toolkit's wake-ups run only
  // toolkit work; sent messages wait for the thread to take messages.
  void HoldSentMessages(bool hold) { m_holdSent = hold; }
  bool SentMessagesHeld() const { return m_holdSent; }
  // Whether a sent message waits to be handled.
  bool HasSentMessages();
  // The QS_ kinds of what is posted (input, other posted messages).
  DWORD PostedKinds();

  // Takes (or peeks at) the first posted message that passes the filter.
  bool TakePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove);
  bool TakeQuit(MSG* out, bool remove);
  // Timers.
  void SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc);
  bool KillTimer(HWND window, UINT_PTR id);
  void KillTimersOf(HWND window);
  // A held window's timers never fall due by themselves (for tests that
  // drive them).
  void HoldTimersOf(HWND window, bool hold);
  // Whether the window has the timer, and its procedure.
  bool HasTimer(HWND window, UINT_PTR id, TIMERPROC* proc);
  // Drops what was posted to a window that is gone.
  void RemoveMessagesFor(HWND window);
  bool TakeDueTimer(MSG* out, HWND filter, bool remove);
  Clock::time_point NextTimerDue();

  // Blocks until something arrives or `deadline` passes.
  void Wait(Clock::time_point deadline);
  void Wake();

 private:
  bool IsHeldLocked(HWND window) const {
    return window && std::find(m_heldWindows.begin(), m_heldWindows.end(), window) != m_heldWindows.end();
  }

  const DWORD m_id;
  const bool m_isGui;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<MSG> m_posted;
  std::deque<std::shared_ptr<CrossThreadCall>> m_calls;
  std::vector<WindowTimer> m_timers;
  std::vector<HWND> m_heldWindows;
  bool m_quit = false;
  int m_quitCode = 0;
  bool m_woken = false;
  bool m_holdSent = false;  // used only on the queue's own thread
};

DWORD CurrentThreadId();
DWORD MessageTime();
bool MessagePassesFilter(const MSG& msg, HWND filter, UINT min, UINT max);

}  // namespace vrwin
