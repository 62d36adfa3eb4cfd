/*
 * Drives and inspects the window layer from a program, as tests need. Synthetic input goes from a
 * window handle to the toolkit widget behind it and is delivered there as a toolkit event. Most
 * input functions only queue their events, so the caller has to pump messages afterwards to see
 * the effect; a few pump by themselves. Hooks can stand in for modal loops, file dialogs and popup
 * menus. Widgets are held in QPointer and checked again on the toolkit's thread, since they may be
 * gone by then.
 */
#include "platform/win/test_support.h"
#include "platform/clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QWheelEvent>

#include <chrono>
#include <mutex>

#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/input_filter.h"
#include "platform/win/message_loop.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_object.h"

namespace {

// Guards the three hooks, the file dialog's further down included. It is held only while a hook is
// replaced or copied, never while one runs.
std::mutex g_hookLock;
std::function<void(HWND)> g_modalHook;
std::function<UINT(HMENU)> g_menuHook;

// The widget that receives keys typed on this thread: the focus window's,
// else the active one's.
QPointer<QWidget> KeyTarget() {
  HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
  vrwin::WindowPtr w = vrwin::FindWindowObject(target);
  if (!w) return nullptr;
  // An embedded toolkit control handles its own keys, so it comes before the window's widget.
  return w->embedded ? w->embedded : static_cast<QWidget*>(w->widget);
}

}  // namespace

void VrSetModalLoopHook(std::function<void(HWND)> hook) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  // An empty function removes the hook.
  g_modalHook = std::move(hook);
}

void VrSetPopupMenuHook(std::function<UINT(HMENU)> hook) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_menuHook = std::move(hook);
}

namespace {
std::function<std::vector<std::string>(const VrFileDialogRequest&, int*)> g_fileDialogHook;
}  // namespace

void VrSetFileDialogHook(std::function<std::vector<std::string>(const VrFileDialogRequest&, int* filter)> hook) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_fileDialogHook = std::move(hook);
}

namespace vrwin {

// The hook is copied under the lock and called after it is released. The mutex is not recursive,
// so a hook that sets another hook would otherwise deadlock.
void RunModalLoopHook(HWND dialog) {
  std::function<void(HWND)> hook;
  {
    std::lock_guard<std::mutex> guard(g_hookLock);
    hook = g_modalHook;
  }
  if (hook) hook(dialog);
}

bool RunFileDialogHook(const VrFileDialogRequest& request, std::vector<std::string>* chosen, int* filter) {
  std::function<std::vector<std::string>(const VrFileDialogRequest&, int*)> hook;
  {
    std::lock_guard<std::mutex> guard(g_hookLock);
    hook = g_fileDialogHook;
  }
  // False means that no hook is set and `chosen` is untouched, so the caller can tell this from a
  // hook that returned no files.
  if (!hook) return false;
  *chosen = hook(request, filter);
  return true;
}

bool RunPopupMenuHook(HMENU menu, UINT* chosen) {
  std::function<UINT(HMENU)> hook;
  {
    std::lock_guard<std::mutex> guard(g_hookLock);
    hook = g_menuHook;
  }
  // As with file dialogs, false tells "no hook" apart from a hook that chose 0.
  if (!hook) return false;
  *chosen = hook(menu);
  return true;
}

}  // namespace vrwin

void VrPostKey(int virtualKey, const char* text, bool shift, bool alt, bool ctrl) {
  const int qtKey = vrwin::QtKeyFromVirtual(virtualKey);
  const QString typed = text ? QString::fromUtf8(text) : QString();
  Qt::KeyboardModifiers modifiers;
  if (shift) modifiers |= Qt::ShiftModifier;
  if (alt) modifiers |= Qt::AltModifier;
  if (ctrl) modifiers |= Qt::ControlModifier;
  // Looked up before entering RunOnGui, because focus and active window belong to the calling
  // thread. The lambdas in this code capture locals by reference, which relies on RunOnGui
  // returning only after they have run.
  QPointer<QWidget> target = KeyTarget();
  vrwin::RunOnGui([&] {
    if (!target) return;
    // postEvent takes ownership of the event, hence the `new` without a matching delete.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qtKey, modifiers, typed));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qtKey, modifiers, typed));
  });
}

void VrTypeText(const char* utf8) {
  const QString text = QString::fromUtf8(utf8 ? utf8 : "");
  for (QChar c : text) {
    const QChar upper = c.toUpper();
    // The virtual key of a letter is its capital's code: "a" and "A" both give 0x41, and only the
    // second is sent with shift. Characters other than letters A to Z, digits and the space get
    // key 0 and travel in the text alone.
    const int vk = (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) || c.isDigit() ? upper.unicode()
                   : c == QLatin1Char(' ')                                                 ? VK_SPACE
                                                                                           : 0;
    VrPostKey(vk, QString(c).toUtf8().constData(), c.isUpper(), false);
  }
}

namespace {

Qt::MouseButton QtButton(int virtualButton) {
  switch (virtualButton) {
    case VK_LBUTTON:
      return Qt::LeftButton;
    case VK_RBUTTON:
      return Qt::RightButton;
    case VK_MBUTTON:
      return Qt::MiddleButton;
    default:
      return Qt::NoButton;
  }
}

Qt::KeyboardModifiers QtModifiers(unsigned keys) {
  Qt::KeyboardModifiers modifiers;
  if (keys & MK_SHIFT) modifiers |= Qt::ShiftModifier;
  if (keys & MK_CONTROL) modifiers |= Qt::ControlModifier;
  return modifiers;
}

// Where a point of a window's client area lies in the widget that takes it
// and on the screen.
struct InputPoint {
  // `local` is in the coordinates of `widget`, which may be an embedded control instead of the
  // window's own widget; `global` is on the screen.
  QPointer<QWidget> widget;
  QPointF local, global;
};

// The part of the toolkit control embedded in a window (an edit field's
// editor) under a point of the window's widget, as the toolkit delivers real
// input there; null when the window's own widget takes the point.
QWidget* EmbeddedControlAt(const vrwin::Window& w, QPoint local) {
  // Has to run on the toolkit's thread, as it asks widgets for visibility and geometry. A hidden
  // control takes no input.
  if (!w.widget || !w.embedded || !w.embedded->isVisible()) return nullptr;
  const QPoint inControl = w.embedded->mapFrom(w.widget, local);
  if (!w.embedded->rect().contains(inControl)) return nullptr;
  QWidget* part = w.embedded->childAt(inControl);
  // childAt gives null where the control has no child, and then the control itself takes the
  // point.
  return part ? part : w.embedded;
}

bool PointOf(HWND window, int x, int y, InputPoint* out) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return false;
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  // Client coordinates start inside the widget, past any frame: with a client origin of (4, 23),
  // client point (10, 10) is (14, 33) in the widget.
  const QPoint local = QPoint(x, y) + vrwin::ClientOriginInWidget(*w);
  out->widget = w->widget;
  out->local = QPointF(local);
  out->global = QPointF(screen.x, screen.y);
  vrwin::RunOnGui([&] {
    // An embedded control replaces the target and the local point; the screen point stays valid
    // for both.
    if (QWidget* control = EmbeddedControlAt(*w, local)) {
      out->widget = control;
      out->local = QPointF(control->mapFrom(w->widget, local));
    }
  });
  return true;
}

// Queues an event for the widget, made only when its turn comes: the
// toolkit keeps one state per pointing device, so events made ahead of
// their delivery would all carry the last position.
template <typename MakeEvent>
void QueueEvent(const QPointer<QWidget>& widget, MakeEvent make) {
  vrwin::RunOnGui([&] {
    if (!widget) return;
    // The widget serves as the context object, so the toolkit drops the queued call if the widget
    // is destroyed first. `make` is copied into the inner lambda, which runs after this function
    // has returned; it must not refer to the caller's locals.
    QMetaObject::invokeMethod(
        widget.data(),
        [widget, make] {
          if (!widget) return;
          auto event = make();
          QCoreApplication::sendEvent(widget, &event);
        },
        Qt::QueuedConnection);
  });
}

// Queues mouse events of one kind after another for the window's widget.
void PostMouseEvents(HWND window, int x, int y, std::initializer_list<QEvent::Type> types, Qt::MouseButton button,
                     unsigned keys) {
  InputPoint at;
  if (!PointOf(window, x, y, &at)) return;
  const Qt::KeyboardModifiers modifiers = QtModifiers(keys);
  for (QEvent::Type type : types) {
    // The toolkit wants the buttons held after the event, so a release reports none. A move
    // changes no button, yet still reports the one held, which makes it a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    QueueEvent(at.widget, [=] { return QMouseEvent(type, at.local, at.global, changed, held, modifiers); });
  }
}

}  // namespace

void VrPostClick(HWND window, int x, int y) {
  PostMouseEvents(window, x, y, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}, Qt::LeftButton, 0);
}

void VrPostMouse(HWND window, VrMouse action, int x, int y, int button, unsigned keys) {
  // Each action other than Press and Move counts as a release.
  const QEvent::Type type = action == VrMouse::Press  ? QEvent::MouseButtonPress
                            : action == VrMouse::Move ? QEvent::MouseMove
                                                      : QEvent::MouseButtonRelease;
  PostMouseEvents(window, x, y, {type}, QtButton(button), keys);
}

void VrPostRightClick(HWND window, int x, int y, unsigned keys) {
  PostMouseEvents(window, x, y, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}, Qt::RightButton, keys);
}

void VrPostDoubleClick(HWND window, int x, int y) {
  // The second press is replaced by the double-click event, the order in which the toolkit reports
  // a real double click.
  PostMouseEvents(
      window, x, y,
      {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease},
      Qt::LeftButton, 0);
}

void VrPostPointerRest(HWND window, int x, int y, unsigned milliseconds) {
  PostMouseEvents(window, x, y, {QEvent::MouseMove}, Qt::NoButton, 0);
  // Pumps for the given time, so that whatever waits for a resting pointer can happen before this
  // returns.
  VrPumpMessagesFor(milliseconds);
}

void VrPostPointerLeave(HWND window) {
  // The event goes to the top-level window's widget, whichever of its children was named.
  vrwin::WindowPtr w = vrwin::FindWindowObject(GetAncestor(window, GA_ROOT));
  if (!w) return;
  QueueEvent(w->widget, [] { return QEvent(QEvent::Leave); });
  VrPumpMessages();
}

void VrDragWindowEdge(HWND window, int edge, int delta) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return;
  QPointer<vrwin::HostWidget> widget = w->widget;
  vrwin::RunOnGui([&] {
    if (!widget) return;
    QRect r = widget->geometry();
    switch (edge) {
      case WMSZ_LEFT:
        // Moves this edge alone; the opposite one stays. A positive `delta` on the left or top
        // therefore shrinks the window, while on the right or bottom it grows it. Edge values
        // without a case, corners among them, move the bottom.
        r.setLeft(r.left() + delta);
        break;
      case WMSZ_RIGHT:
        r.setRight(r.right() + delta);
        break;
      case WMSZ_TOP:
        r.setTop(r.top() + delta);
        break;
      default:
        r.setBottom(r.bottom() + delta);
        break;
    }
    widget->setGeometry(r);
  });
  VrPumpMessagesFor(50);
}

void VrPostWheel(HWND window, int x, int y, int delta, unsigned keys) {
  InputPoint at;
  if (!PointOf(window, x, y, &at)) return;
  const Qt::KeyboardModifiers modifiers = QtModifiers(keys);
  QueueEvent(at.widget, [=] {
    // The vertical angle is passed on unchanged: both sides count 120 for one notch of the wheel.
    return QWheelEvent(at.local, at.global, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                       false);
  });
}

// Unlike the mouse functions, this delivers at once and reports whether the drop was accepted.
// `data` can live on the stack because sendEvent returns only after the event has been handled.
bool VrPostDrop(HWND window, int x, int y, const std::vector<std::string>& paths) {
  InputPoint at;
  if (!PointOf(window, x, y, &at)) return false;
  bool taken = false;
  vrwin::RunOnGui([&] {
    if (!at.widget) return;
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    QDragEnterEvent enter(at.local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(at.widget, &enter);
    // A widget that refuses the entering drag gets no drop, as with a real one.
    if (!enter.isAccepted()) return;
    QDropEvent drop(at.local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(at.widget, &drop);
    taken = drop.isAccepted();
  });
  return taken;
}

bool VrClickDocumentText(HWND window, const char* text) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w || !text) return false;
  QPointer<QWidget> embedded = w->embedded;
  bool clicked = false;
  vrwin::RunOnGui([&] {
    // Works only for a window whose embedded control is a text view; for others the result is
    // false.
    auto* viewer = qobject_cast<QTextEdit*>(embedded.data());
    if (!viewer) return;
    QTextCursor found = viewer->document()->find(QString::fromUtf8(text));
    if (found.isNull()) return;
    // Collapses the selection to its middle, so the click lands inside the text and not on its
    // edge: a match from 10 to 16 is clicked at 13.
    found.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPointF at = QRectF(viewer->cursorRect(found)).center();
    QWidget* viewport = viewer->viewport();
    const QPointF global = viewport->mapToGlobal(at);
    // cursorRect answers in the viewport's coordinates, so the events go to the viewport.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QCoreApplication::sendEvent(viewport, &release);
    // True means that the text was found and the click sent, not that a link was there.
    clicked = true;
  });
  return clicked;
}

void VrPumpMessages() {
  MSG msg;
  // Stops after three empty looks at the queue in a row. Each message resets the count, so
  // messages that cause others are followed to the end.
  for (int idle = 0; idle < 3;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      idle = 0;
      if (msg.message == WM_QUIT) {
        // The quit message has been taken off the queue, so it is posted again for the caller's
        // own loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      ++idle;
    }
  }
}

void VrPumpMessagesFor(unsigned milliseconds) {
  // Real time, not the millisecond clock, which a test may be driving.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    VrPumpMessages();
    // Sleeps until input comes or 5 ms pass, instead of spinning. The last call below takes what
    // arrived during the final wait.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (std::chrono::steady_clock::now() < end);
  VrPumpMessages();
}

void VrHoldWindowTimers(HWND window, bool hold) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return;
  if (std::shared_ptr<vrwin::ThreadQueue> queue = vrwin::ThreadQueue::Find(w->thread))
    queue->HoldTimersOf(window, hold);
}

bool VrFireWindowTimer(HWND window, UINT_PTR id) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  // Dispatching runs the window's code on the calling thread, so only the window's own thread may
  // do it.
  if (!w || w->thread != vrwin::CurrentThreadId()) return false;
  TIMERPROC proc = nullptr;
  if (!vrwin::ThreadQueue::Current().HasTimer(window, id, &proc)) return false;
  // lParam holds the timer's procedure, which DispatchMessageA calls in place of the window
  // procedure when it is not null. The timer runs at once, without waiting for its interval.
  const MSG msg{window, WM_TIMER, id, reinterpret_cast<LPARAM>(proc), vrwin::MessageTime(), {0, 0}};
  DispatchMessageA(&msg);
  return true;
}

bool VrSaveWindowPng(HWND window, const char* path) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w || !path) return false;
  // Paints what is still pending, children included, so that the picture shows the current state.
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  bool saved = false;
  QPointer<vrwin::HostWidget> widget = w->widget;
  vrwin::RunOnGui([&] {
    if (!widget) return;
    saved = widget->grab().toImage().save(QString::fromUtf8(path), "PNG");
  });
  return saved;
}

SIZE VrToolkitWidgetSize(HWND window) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return SIZE{0, 0};
  QPointer<vrwin::HostWidget> widget = w->widget;
  SIZE size{0, 0};
  vrwin::RunOnGui([&] {
    if (widget) size = SIZE{widget->width(), widget->height()};
  });
  return size;
}

// On false the two sizes are left unwritten. After PlaceWithSizeHints a top-level window without a
// sizing frame reports two equal sizes.
bool VrToolkitSizeLimits(HWND window, SIZE* smallest, SIZE* largest) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return false;
  QPointer<vrwin::HostWidget> widget = w->widget;
  bool found = false;
  vrwin::RunOnGui([&] {
    if (!widget) return;
    found = true;
    *smallest = SIZE{widget->minimumWidth(), widget->minimumHeight()};
    *largest = SIZE{widget->maximumWidth(), widget->maximumHeight()};
  });
  return found;
}

HWND VrToolkitActiveWindow() {
  HWND active = nullptr;
  vrwin::RunOnGui([&] {
    // Null comes back when none of the program's windows is active.
    if (QWidget* window = QApplication::activeWindow()) active = vrwin::WindowOfWidget(window);
  });
  return active;
}
