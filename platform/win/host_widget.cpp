#include "platform/win/host_widget.h"

#include <QCloseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/win/message_loop.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_object.h"

namespace vrwin {

HostWidget::HostWidget(HWND window, QWidget* parent) : QWidget(parent), m_window(window) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

namespace {

// Appends "<wall-clock ns> <text>" to the file VR_PAINT_LOG names.
void LogFirstPaint(const std::string& text) {
  const char* log = std::getenv("VR_PAINT_LOG");
  if (!log || !*log) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  constexpr long long kNanosPerSecond = 1000000000LL;
  if (FILE* file = std::fopen(log, "a")) {
    std::fprintf(file, "%lld %s\n", static_cast<long long>(now.tv_sec) * kNanosPerSecond + now.tv_nsec, text.c_str());
    std::fclose(file);
  }
}

}  // namespace

void HostWidget::paintEvent(QPaintEvent* event) {
  WindowPtr w = FindWindowObject(m_window);
  if (!w || w->backing.isNull()) return;
  QPainter painter(this);
  painter.setClipRegion(event->region());
  if (w->opaque) {
    // An opaque window's pixels replace what is under them. Seen as RGB32
    // its backing is copied line by line; the Source mode would take the
    // toolkit's general span path, which splits the work over threads.
    const QImage& b = w->backing;
    painter.drawImage(0, 0, QImage(b.constBits(), b.width(), b.height(), b.bytesPerLine(), QImage::Format_RGB32));
  } else {
    painter.drawImage(0, 0, w->backing);
  }
  if (isWindow() && !m_painted) {
    m_painted = true;
    LogFirstPaint(w->text.empty() ? w->cls->name : w->text);
  }
}

void HostWidget::closeEvent(QCloseEvent* event) {
  // The window decides: the close box becomes SC_CLOSE.
  event->ignore();
  PostMessageA(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void HostWidget::resizeEvent(QResizeEvent*) { TakeToolkitGeometry(); }

void HostWidget::moveEvent(QMoveEvent*) { TakeToolkitGeometry(); }

// A place or size the window manager chose (a widget cut to the largest
// size is still the window's own), taken as one change: the window's limits
// (WM_GETMINMAXINFO) hold, and an edge that did not move stays where it is,
// so dragging the left or top edge past the smallest size leaves the right
// or bottom edge in place.
void HostWidget::TakeToolkitGeometry() {
  WindowPtr w = FindWindowObject(m_window);
  if (!w || !IsTopLevel(*w) || !isWindow() || w->thread != CurrentThreadId()) return;
  const RECT client = ClientRectInWindow(*w);
  const POINT origin = ClientOriginOnScreen(*w);
  const QRect g = geometry();
  const QSize largest = LargestWidgetSize();
  const bool sameSize = std::clamp(Width(client), 0, largest.width()) == g.width() &&
                        std::clamp(Height(client), 0, largest.height()) == g.height();
  const bool samePlace = origin.x == g.x() && origin.y == g.y();
  if (sameSize && samePlace) return;
  const RECT insets = FrameInsets(*w);
  int x = g.x() - insets.left, y = g.y() - insets.top;
  if (sameSize) {
    SetWindowPos(m_window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  const RECT old = w->rect;
  int width = g.width() + insets.left + insets.right, height = g.height() + insets.top + insets.bottom;
  const bool leftMoved = x != old.left && x + width == old.right;
  const bool topMoved = y != old.top && y + height == old.bottom;
  if (HasTrackingLimits(w->style)) ApplyTrackingLimits(m_window, &width, &height);
  if (leftMoved) x = old.right - width;
  if (topMoved) y = old.bottom - height;
  SetWindowPos(m_window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND WindowOfWidget(QObject* object) {
  for (QObject* o = object; o; o = o->parent())
    if (auto* host = dynamic_cast<HostWidget*>(o)) return host->GetWindow();
  return nullptr;
}

}  // namespace vrwin
