/*
 * Sets up the toolkit application once and carries work from other threads to the thread it lives
 * on. RunOnGui runs work directly when already there, and otherwise hands it to the queue that
 * GuiQueue returns, waiting for that queue to be registered if need be. WakeGuiThread posts an
 * event to the waker object, whose handler runs the calls carried over. WaitOnGuiThread uses the
 * timer made during setup, so EnsureApplication has to come first.
 */
#include "platform/win/gui_thread.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/kernel_object.h"
#include "platform/win/input_filter.h"
#include "platform/win/thread_queue.h"

namespace vrwin {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x5651);

// Lives on the toolkit's thread; a wake-up event makes it run the calls that
// other threads carried over.
class Waker : public QObject {
 public:
  std::atomic<bool> pending{false};
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    // Cleared before the calls run, so a wake-up arriving meanwhile posts a new event instead of
    // being lost.
    pending = false;
    ThreadQueue& queue = ThreadQueue::Current();
    queue.RunCrossThreadCalls(queue.SentMessagesHeld());
    return true;
  }
};

Waker* g_waker = nullptr;
// Zero means not read yet; ScreenSize tests the width for this.
std::atomic<int> g_screenWidth{0};
std::atomic<int> g_screenHeight{0};

void ReadScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
  g_screenWidth = size.width();
  g_screenHeight = size.height();
}
QTimer* g_deadlineTimer = nullptr;

}  // namespace

void EnsureApplication() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "VistrelleRizurez";
      static char* argv[] = {name, nullptr};
      // Intentionally kept for the life of the process.
      new QApplication(argc, argv);
      QApplication::setQuitOnLastWindowClosed(false);
    }
    QCoreApplication* app = QCoreApplication::instance();
    g_waker = new Waker;
    // The first caller may be on another thread, and Qt delivers posted events on the thread the
    // receiver belongs to.
    g_waker->moveToThread(app->thread());
    g_deadlineTimer = new QTimer;
    g_deadlineTimer->setSingleShot(true);
    g_deadlineTimer->moveToThread(app->thread());
    InstallInputFilter();
    // Waits on the toolkit's thread still run other threads' window work.
    VrSetWaitPump(VrWaitPump{&OnGuiThread, [] { ThreadQueue::Current().RunCrossThreadCalls(true); }});
    if (OnGuiThread()) ReadScreenSize();
  });
}

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

namespace {

std::mutex g_guiQueueLock;
std::condition_variable g_guiQueueKnown;
std::shared_ptr<ThreadQueue> g_guiQueue;

}  // namespace

void RegisterGuiQueue(const std::shared_ptr<ThreadQueue>& queue) {
  {
    std::lock_guard<std::mutex> guard(g_guiQueueLock);
    g_guiQueue = queue;
  }
  g_guiQueueKnown.notify_all();
}

std::shared_ptr<ThreadQueue> GuiQueue() {
  EnsureApplication();
  {
    // The lock must be dropped before Current() below: making the queue leads to RegisterGuiQueue,
    // which takes this same non-recursive mutex.
    std::lock_guard<std::mutex> guard(g_guiQueueLock);
    if (g_guiQueue) return g_guiQueue;
  }
  // The toolkit's thread makes its queue when it first takes messages,
  // waits on objects or gets this request.
  if (OnGuiThread()) {
    ThreadQueue::Current();
  } else {
    QMetaObject::invokeMethod(
        g_waker, [] { ThreadQueue::Current(); }, Qt::QueuedConnection);
  }
  std::unique_lock<std::mutex> guard(g_guiQueueLock);
  // The predicate covers a queue registered before the wait begins, whose notification would
  // otherwise be missed.
  g_guiQueueKnown.wait(guard, [] { return g_guiQueue != nullptr; });
  return g_guiQueue;
}

void RunOnGui(const std::function<void()>& work) {
  EnsureApplication();
  if (OnGuiThread())
    work();
  else
    GuiQueue()->Call(work, CallKind::Toolkit);
}

void ScreenSize(int* width, int* height) {
  if (!g_screenWidth) RunOnGui(ReadScreenSize);
  *width = g_screenWidth;
  *height = g_screenHeight;
}

void WakeGuiThread() {
  // The exchange folds repeated wake-ups into one event until the handler clears the flag.
  if (!g_waker || g_waker->pending.exchange(true)) return;
  QCoreApplication::postEvent(g_waker, new QEvent(kWakeEvent));
}

void WaitOnGuiThread(std::chrono::steady_clock::time_point deadline) {
  if (deadline != std::chrono::steady_clock::time_point::max()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    // The cast above drops fractions, so 1 is added to keep the timer from being set short: 4.7 ms
    // left becomes 4, then 5. The cap keeps the value within int.
    g_deadlineTimer->start(static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)));
  }
  // Returns once events were handled, possibly before the deadline.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace vrwin
