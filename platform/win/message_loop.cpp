// Sending, posting and retrieving messages; timers.
#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/kernel_object.h"
#include "platform/last_error.h"
#include "platform/sync.h"
#include "platform/win/gui_thread.h"
#include "platform/win/input_filter.h"
#include "platform/win/mouse_tracking.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_object.h"

using namespace vrwin;

namespace {

// A count and not a flag, because another thread's message can arrive while one is still being
// handled.
thread_local int t_inCrossThreadSend = 0;
// This and the position are set when a message is retrieved, so GetMessageTime and GetMessagePos
// describe the last message this thread took.
thread_local DWORD t_messageTime = 0;
thread_local DWORD t_messagePos = 0;

// Both bounds are inclusive; 0 and 0 together mean no filter.
bool InRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

// One pass over the sources without waiting, in fixed order: calls from other threads, posted
// messages, the quit request, painting, timers. Paints and timers therefore come up only when no
// posted message matches the filter.
bool Peek(ThreadQueue& q, MSG* msg, HWND window, UINT min, UINT max, bool remove) {
  q.RunCrossThreadCalls();
  if (q.TakePosted(msg, window, min, max, remove)) {
    // A key marked for the focus gets its window now and not when it was queued, so focus changes
    // made by earlier messages count. It moves only within the same top-level window, and the mark
    // is cleared before the caller sees lParam.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && (msg->lParam & kRouteToFocus)) {
      msg->lParam &= ~kRouteToFocus;
      const HWND focus = GetFocus();
      if (focus && GetAncestor(focus, GA_ROOT) == GetAncestor(msg->hwnd, GA_ROOT)) msg->hwnd = focus;
    }
    return true;
  }
  // The quit request is taken whatever the filter says.
  if (q.TakeQuit(msg, remove)) return true;
  if (InRange(WM_PAINT, min, max)) {
    HWND dirty;
    // The message is made up on the spot and nothing is taken from a queue, so it comes again as
    // long as a window is reported as needing paint.
    if (FindWindowToPaint(q.GetId(), window, &dirty)) {
      *msg = MSG{dirty, WM_PAINT, 0, 0, MessageTime(), {0, 0}};
      return true;
    }
  }
  // A hover timer is internal: TranslateHoverTimer decides whether the caller gets a message out
  // of it.
  if (InRange(WM_TIMER, min, max) && q.TakeDueTimer(msg, window, remove))
    return !IsHoverTimer(*msg) || TranslateHoverTimer(msg, remove);
  return false;
}

void Remember(const MSG& msg) {
  t_messageTime = msg.time;
  t_messagePos = static_cast<DWORD>(MAKELONG(static_cast<WORD>(msg.pt.x), static_cast<WORD>(msg.pt.y)));
}

// What waits in the thread's queue, as QS_ flags.
DWORD QueueKinds(ThreadQueue& q, DWORD flags) {
  DWORD kinds = q.PostedKinds();
  if ((flags & QS_SENDMESSAGE) && q.HasSentMessages()) kinds |= QS_SENDMESSAGE;
  HWND dirty;
  if ((flags & QS_PAINT) && FindWindowToPaint(q.GetId(), nullptr, &dirty)) kinds |= QS_PAINT;
  MSG probe;
  // Only looks: with remove false the timer stays due for the retrieval that follows.
  if ((flags & QS_TIMER) && q.TakeDueTimer(&probe, nullptr, false)) kinds |= QS_TIMER;
  return kinds & flags;
}

bool IsMouseButtonMessage(UINT message) {
  // WM_MOUSEFIRST is WM_MOUSEMOVE, so the strict comparison leaves plain moves out.
  return (message > WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_NCLBUTTONDOWN;
}

MSG MakeMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{window, message, wParam, lParam, MessageTime(), LastCursorPos()};
}

}  // namespace

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window object stays alive while its procedure runs.
  WindowPtr keep = FindWindowObject(window);
  if (!proc) return DefWindowProcA(window, message, wParam, lParam);
  return proc(window, message, wParam, lParam);
}

// For a window of this thread the procedure is called directly, past the queue. Otherwise the call
// is handed to the owning thread, which writes result by reference while the sender waits. A
// missing window or queue gives 0, which a procedure may also return.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return 0;
  if (w->thread == CurrentThreadId()) return CallWindowProcA(w->proc, window, message, wParam, lParam);
  std::shared_ptr<ThreadQueue> queue = ThreadQueue::Find(w->thread);
  if (!queue) return 0;
  LRESULT result = 0;
  queue->Call([&] {
    // Looked up anew on the receiving thread, since the window may have been destroyed before the
    // call got its turn.
    WindowPtr target = FindWindowObject(window);
    if (!target) return;
    // Counted while the procedure runs, however it leaves (an exception goes
    // back to the sender).
    struct InSend {
      InSend() { ++t_inCrossThreadSend; }
      ~InSend() { --t_inCrossThreadSend; }
    } inSend;
    result = CallWindowProcA(target->proc, window, message, wParam, lParam);
  });
  return result;
}

// The procedure's answer goes out through result and the return value tells whether the window
// existed, so an answer of 0 can be told from a missing window.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT, DWORD_PTR* result) {
  if (!IsWindow(window)) return 0;
  const LRESULT r = SendMessageA(window, message, wParam, lParam);
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

BOOL InSendMessage() { return t_inCrossThreadSend > 0; }

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes to the calling thread's own queue.
  if (!window) {
    ThreadQueue::Current().Post(MakeMsg(nullptr, message, wParam, lParam));
    return TRUE;
  }
  WindowPtr w = FindWindowObject(window);
  if (!w) return FALSE;
  std::shared_ptr<ThreadQueue> queue = ThreadQueue::Find(w->thread);
  if (!queue) return FALSE;
  queue->Post(MakeMsg(window, message, wParam, lParam));
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> queue = ThreadQueue::Find(threadId);
  if (!queue) return FALSE;
  queue->Post(MakeMsg(nullptr, message, wParam, lParam));
  return TRUE;
}

void PostQuitMessage(int exitCode) { ThreadQueue::Current().PostQuit(exitCode); }

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  // An error is -1 and not FALSE, which callers would take for the quit request.
  if (!msg) return -1;
  ThreadQueue& q = ThreadQueue::Current();
  for (;;) {
    if (Peek(q, msg, window, filterMin, filterMax, true)) {
      Remember(*msg);
      // 0 for WM_QUIT is what ends the usual loop around this call.
      return msg->message != WM_QUIT;
    }
    // Sleeps no longer than until the next timer is due, then tries again, since what woke the
    // thread may not pass the filter.
    q.Wait(q.NextTimerDue());
  }
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  ThreadQueue& q = ThreadQueue::Current();
  // Let the toolkit turn waiting input into messages first.
  if (q.IsGui() && !(removeFlags & PM_NOYIELD)) QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (!Peek(q, msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)) return FALSE;
  // A mere look leaves the remembered time and position as they were.
  if (removeFlags & PM_REMOVE) Remember(*msg);
  return TRUE;
}

// Does not say what arrived; the caller has to peek again.
BOOL WaitMessage() {
  ThreadQueue& q = ThreadQueue::Current();
  q.Wait(q.NextTimerDue());
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  const DWORD status = QueueKinds(ThreadQueue::Current(), flags);
  // The same kinds fill both halves: 0x20 gives 0x00200020.
  return status | (status << 16);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
  if (count > 0 && !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<VrKernelObject>> objects;
  if (!VrLookupHandles(handles, count, objects)) return WAIT_FAILED;
  ThreadQueue& q = ThreadQueue::Current();
  // The toolkit's events are run only on its own thread, and only if the caller wants to wake for
  // more than sent messages.
  const bool toolkitInput = q.IsGui() && (wakeMask & ~QS_SENDMESSAGE);
  auto inputWaits = [&] {
    // The toolkit turns what the user did into messages first.
    if (toolkitInput) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return QueueKinds(q, wakeMask) != 0;
  };
  q.HoldSentMessages(true);
  int index = -1;
  try {
    // The hold on sent messages must be lifted on every way out, so an exception lifts it too
    // before it goes on.
    index = VrWaitObjectsOr(objects.data(), objects.size(), waitAll != 0, milliseconds, inputWaits);
  } catch (...) {
    q.HoldSentMessages(false);
    throw;
  }
  q.HoldSentMessages(false);
  // A negative index means the time ran out; index 2 gives WAIT_OBJECT_0 + 2.
  return index < 0 ? WAIT_TIMEOUT : WAIT_OBJECT_0 + static_cast<DWORD>(index);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // The scan code is in bits 16 to 23 of lParam: 0x001E0001 gives 0x1E.
  const QString text = KeyText(static_cast<int>((msg->lParam >> 16) & 0xFF));
  if (text.isEmpty()) return FALSE;
  const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  std::vector<MSG> chars;
  // Whole code points, so a character outside the basic plane makes one message and not two
  // surrogates.
  for (char32_t c : text.toUcs4())
    chars.push_back(MSG{msg->hwnd, charMessage, static_cast<WPARAM>(c), msg->lParam, msg->time, msg->pt});
  WindowPtr w = FindWindowObject(msg->hwnd);
  if (!w) return FALSE;
  // Put at the front, so the characters arrive before keys that are already queued and typed text
  // keeps its order.
  if (std::shared_ptr<ThreadQueue> queue = ThreadQueue::Find(w->thread)) queue->PostFront(chars);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // lParam holds the timer's procedure. It is called without looking up a window, which lets
  // timers that have none work.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, MessageTime());
    return 0;
  }
  WindowPtr w = FindWindowObject(msg->hwnd);
  if (!w) return 0;
  // A click queued for a window that a modal window has disabled since (a
  // box raised while the user clicks) is dropped, as one on a disabled
  // window is: the control would take the focus and the mouse from the box.
  if (IsMouseButtonMessage(msg->message) && !InputAllowed(msg->hwnd)) return 0;
  if (msg->message == WM_PAINT) return HandOverPaint(w);
  return CallWindowProcA(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime() { return t_messageTime; }
DWORD GetMessagePos() { return t_messagePos; }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc) {
  // Shared by the threads, hence atomic; it numbers the timers set with neither window nor id.
  static std::atomic<UINT_PTR> nextThreadTimer{0x7FFF0000};
  if (window) {
    WindowPtr w = FindWindowObject(window);
    if (!w) return 0;
    std::shared_ptr<ThreadQueue> queue = ThreadQueue::Find(w->thread);
    if (!queue) return 0;
    queue->SetTimer(window, id, std::max<UINT>(periodMs, 1), proc);
    // 0 would read as failure, so a timer with id 0 is reported as 1.
    return id ? id : 1;
  }
  const UINT_PTR newId = id ? id : nextThreadTimer++;
  // A period of 0 is raised to 1 millisecond, as for window timers.
  ThreadQueue::Current().SetTimer(nullptr, newId, std::max<UINT>(periodMs, 1), proc);
  return newId;
}

// A window's timers sit in the queue of the thread that owns it, where SetTimer put them, so the
// call works from another thread too.
BOOL KillTimer(HWND window, UINT_PTR id) {
  if (window) {
    WindowPtr w = FindWindowObject(window);
    if (!w) return FALSE;
    std::shared_ptr<ThreadQueue> queue = ThreadQueue::Find(w->thread);
    return queue && queue->KillTimer(window, id);
  }
  return ThreadQueue::Current().KillTimer(nullptr, id);
}
