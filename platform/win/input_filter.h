// Turns toolkit input (keys, mouse, wheel) on the layer's widgets into
// posted messages for the window that has the focus or the capture, or the
// one under the mouse, and hands translated input back to toolkit controls.
#pragma once

#include <QString>

#include "platform/win/win_types.h"

class QEvent;
class QObject;
class QWidget;

namespace vrwin {

void InstallInputFilter();

// Whether the window and each window it lies in are enabled: a window that
// is not (or waits under a modal window) takes no input.
bool InputAllowed(HWND target);

// Marks a key message that goes to the window having the focus when it is
// taken from the queue (keys typed ahead follow focus changes made by the
// keys before them). Taken off before the message is handed out.
constexpr long kRouteToFocus = 1L << 25;

// The text a key produced, kept for TranslateMessage: the slot travels in
// bits 16-23 of the key message's lParam.
int StoreKeyText(const QString& text);
QString KeyText(int slot);

int VirtualKeyFromQt(int qtKey);
int QtKeyFromVirtual(int virtualKey);

// Delivers an event to a toolkit control inside a window without the filter
// turning it into a message again.
void DeliverToControl(QWidget* control, QEvent* event);

// Drags and drops of local files over a window that accepts files (or has
// an ancestor that does): accepted, and a drop posts WM_DROPFILES to it.
// False when the event is not for such a window.
bool HandleDropEvent(QObject* object, QEvent* event);

// The layer widget the mouse is over (for cursors), and where the mouse was
// last seen, in screen coordinates.
QWidget* HoveredWidget();
POINT LastCursorPos();
void NoteCursorPos(int x, int y);

}  // namespace vrwin
