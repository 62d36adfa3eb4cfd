#include "platform/win/size_hints.h"

#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <cstdio>
#include <mutex>

namespace vrwin {
namespace {

QtMessageHandler g_nextHandler = nullptr;

// A platform without a window manager (the offscreen one of the tests)
// warns at every change of the hints; nothing else is dropped.
void DropSizeHintWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  if (g_nextHandler)
    g_nextHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void InstallWarningFilter() {
  static std::once_flag once;
  std::call_once(once, [] { g_nextHandler = qInstallMessageHandler(&DropSizeHintWarnings); });
}

}  // namespace

void PlaceWithSizeHints(QWidget* widget, int x, int y, QSize size, bool fixed) {
  if (!widget->isWindow()) {
    widget->setGeometry(x, y, size.width(), size.height());
    return;
  }
  const QSize smallest = fixed ? size : QSize(0, 0);
  const QSize largest = fixed ? size : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (widget->minimumSize() != smallest || widget->maximumSize() != largest) {
    InstallWarningFilter();
    // Freed first, so that the new place is taken as it is.
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->setGeometry(x, y, size.width(), size.height());
    widget->setMinimumSize(smallest);
    widget->setMaximumSize(largest);
    return;
  }
  widget->setGeometry(x, y, size.width(), size.height());
}

}  // namespace vrwin
