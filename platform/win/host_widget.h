// The toolkit widget behind every window: it shows the window's backing
// image and hands the window manager's close requests and resizes to the
// window as messages. Input is turned into messages by the input filter.
#pragma once

#include <QWidget>

#include "platform/win/win_types.h"

namespace vrwin {

class HostWidget : public QWidget {
 public:
  HostWidget(HWND window, QWidget* parent);
  HWND GetWindow() const { return m_window; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void TakeToolkitGeometry();
  HWND m_window;
  bool m_painted = false;
};

// The window a toolkit widget belongs to (the nearest host widget above it).
HWND WindowOfWidget(QObject* object);

}  // namespace vrwin
