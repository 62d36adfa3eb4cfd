// The sizes a top-level widget lets the window manager give it.
#pragma once

#include <QSize>

class QWidget;

namespace vrwin {

// Places a widget at `x`, `y` with `size`. A top-level widget without a
// sizing frame (`fixed`) then tells the window manager that its smallest
// and largest sizes are that size; one with a frame, that any size goes.
// The hints change only when they must.
void PlaceWithSizeHints(QWidget* widget, int x, int y, QSize size, bool fixed);

}  // namespace vrwin
