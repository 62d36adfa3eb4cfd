#include "platform/win/test_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>

#include <mutex>

#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/input_filter.h"
#include "platform/win/message_loop.h"
#include "platform/win/window_object.h"

namespace {

std::mutex g_hookLock;
std::function<void(HWND)> g_modalHook;
std::function<UINT(HMENU)> g_menuHook;

// The widget that receives keys typed on this thread: the focus window's,
// else the active one's.
QPointer<QWidget> KeyTarget() {
  HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
  vrwin::WindowPtr w = vrwin::FindWindowObject(target);
  if (!w) return nullptr;
  return w->embedded ? w->embedded : static_cast<QWidget*>(w->widget);
}

}  // namespace

void VrSetModalLoopHook(std::function<void(HWND)> hook) {
  std::lock_guard<std::mutex> guard(g_hookLock);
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
  if (!hook) return false;
  *chosen = hook(menu);
  return true;
}

}  // namespace vrwin

void VrPostKey(int virtualKey, const char* text, bool shift, bool alt) {
  const int qtKey = vrwin::QtKeyFromVirtual(virtualKey);
  const QString typed = text ? QString::fromUtf8(text) : QString();
  Qt::KeyboardModifiers modifiers;
  if (shift) modifiers |= Qt::ShiftModifier;
  if (alt) modifiers |= Qt::AltModifier;
  QPointer<QWidget> target = KeyTarget();
  vrwin::RunOnGui([&] {
    if (!target) return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qtKey, modifiers, typed));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qtKey, modifiers, typed));
  });
}

void VrTypeText(const char* utf8) {
  const QString text = QString::fromUtf8(utf8 ? utf8 : "");
  for (QChar c : text) {
    const QChar upper = c.toUpper();
    const int vk = (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) || c.isDigit() ? upper.unicode()
                   : c == QLatin1Char(' ')                                                 ? VK_SPACE
                                                                                           : 0;
    VrPostKey(vk, QString(c).toUtf8().constData(), c.isUpper(), false);
  }
}

void VrPostClick(HWND window, int x, int y) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w) return;
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  const QPoint local = QPoint(x, y) + vrwin::ClientOriginInWidget(*w);
  QPointer<vrwin::HostWidget> widget = w->widget;
  vrwin::RunOnGui([&] {
    if (!widget) return;
    const QPointF global(screen.x, screen.y);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
  });
}

bool VrClickDocumentText(HWND window, const char* text) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w || !text) return false;
  QPointer<QWidget> embedded = w->embedded;
  bool clicked = false;
  vrwin::RunOnGui([&] {
    auto* viewer = qobject_cast<QTextEdit*>(embedded.data());
    if (!viewer) return;
    QTextCursor found = viewer->document()->find(QString::fromUtf8(text));
    if (found.isNull()) return;
    found.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPointF at = QRectF(viewer->cursorRect(found)).center();
    QWidget* viewport = viewer->viewport();
    const QPointF global = viewport->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QCoreApplication::sendEvent(viewport, &release);
    clicked = true;
  });
  return clicked;
}

void VrPumpMessages() {
  MSG msg;
  for (int idle = 0; idle < 3;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      idle = 0;
      if (msg.message == WM_QUIT) {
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

bool VrSaveWindowPng(HWND window, const char* path) {
  vrwin::WindowPtr w = vrwin::FindWindowObject(window);
  if (!w || !path) return false;
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  bool saved = false;
  QPointer<vrwin::HostWidget> widget = w->widget;
  vrwin::RunOnGui([&] {
    if (!widget) return;
    saved = widget->grab().toImage().save(QString::fromUtf8(path), "PNG");
  });
  return saved;
}
