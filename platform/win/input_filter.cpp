/*
 * An event filter on the whole application turns key, mouse and wheel events on the layer's
 * widgets into posted window messages. For each event it finds the window the widget belongs to,
 * picks the real target (the focus for keys, the capture for the mouse and wheel) and drops the
 * event if that target may not take input. Returning true consumes the toolkit event; returning
 * false lets the toolkit handle it, as for mouse input on its own controls. Key text does not fit
 * in a message, so it waits in numbered slots that the message refers to. Input handed back to a
 * control passes the filter untouched while a per-thread counter is above zero.
 */
#include "platform/win/input_filter.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <array>
#include <atomic>
#include <mutex>

#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/message_loop.h"
#include "platform/win/mouse_tracking.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

struct KeyPair {
  int qt;
  int vk;
};
// Both lookups take the first match, so order matters where a code appears twice: VK_TAB goes back
// to Key_Tab, not Key_Backtab, and VK_OEM_PLUS to Key_Plus, not Key_Equal.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_Equal, VK_OEM_PLUS},
};

std::mutex g_textLock;
std::array<QString, 256> g_texts;
// Runs from 1 to 255 and then starts again at 1, because the slot has to fit in eight bits and 0
// means that the key has no text. A text is overwritten once 255 more have been stored.
int g_nextSlot = 1;

thread_local int t_delivering = 0;
// Clears itself when the widget is destroyed. Leaving a widget does not reset it, so it names the
// last one entered.
QPointer<QWidget> g_hovered;

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  WPARAM keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

void NoteModifiers(Qt::KeyboardModifiers modifiers) {
  SetKeyDown(VK_SHIFT, modifiers & Qt::ShiftModifier);
  SetKeyDown(VK_CONTROL, modifiers & Qt::ControlModifier);
  SetKeyDown(VK_MENU, modifiers & Qt::AltModifier);
}

UINT MouseMessage(QEvent::Type type, Qt::MouseButton button, bool doubleClicks) {
  int base;
  switch (button) {
    case Qt::LeftButton:
      base = WM_LBUTTONDOWN;
      break;
    case Qt::RightButton:
      base = WM_RBUTTONDOWN;
      break;
    case Qt::MiddleButton:
      base = WM_MBUTTONDOWN;
      break;
    default:
      return 0;
  }
  if (type == QEvent::MouseButtonPress) return base;
  if (type == QEvent::MouseButtonRelease) return base + 1;
  // The down, up and double-click messages of a button have consecutive numbers: for the right
  // button 0x204, 0x205 and 0x206. A class without CS_DBLCLKS gets the second press as an ordinary
  // one.
  return doubleClicks ? base + 2 : base;
}

class InputFilter : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (t_delivering) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return OnKey(object, static_cast<QKeyEvent*>(event));
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        return OnMouse(object, static_cast<QMouseEvent*>(event));
      case QEvent::Wheel:
        return OnWheel(object, static_cast<QWheelEvent*>(event));
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return HandleDropEvent(object, event);
      case QEvent::Enter:
        if (WindowOfWidget(object)) g_hovered = qobject_cast<QWidget*>(object);
        return false;
      case QEvent::Leave:
        if (dynamic_cast<HostWidget*>(object)) NotePointerLeftWindows(WindowOfWidget(object));
        return false;
      default:
        return false;
    }
  }

 private:
  bool OnKey(QObject* object, QKeyEvent* key) {
    const HWND window = WindowOfWidget(object);
    if (!window) return false;
    WindowPtr owner = FindWindowObject(window);
    if (!owner) return true;
    HWND target = FocusOfThread(owner->thread);
    // The thread's focus counts only if it lies in the same top-level window as the widget that
    // got the key; otherwise the key goes to the widget's own window.
    if (!target || GetAncestor(target, GA_ROOT) != GetAncestor(window, GA_ROOT)) target = window;
    if (!InputAllowed(target)) return true;
    const bool press = key->type() == QEvent::KeyPress;
    int vk = VirtualKeyFromQt(key->key());
    NoteModifiers(key->modifiers());
    // Set after the modifiers, so that when Shift, Ctrl or Alt itself goes down or up, the event's
    // kind decides its state and not the modifier flags that came with it.
    if (vk) SetKeyDown(vk, press);
    const bool alt = (key->modifiers() & Qt::AltModifier) || vk == VK_MENU;
    const UINT message = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    const int slot = press && !key->text().isEmpty() ? StoreKeyText(key->text()) : 0;
    // The low word is the repeat count, always 1. A plain press with its text in slot 5 gives
    // 0x02050001 with the routing bit, and 0x22050001 with Alt held. A release has no slot and
    // sets bits 30 and 31, while an auto-repeated press sets bit 30 alone.
    LPARAM lParam = 1 | (static_cast<LPARAM>(slot) << 16);
    if (alt) lParam |= 1L << 29;
    lParam |= kRouteToFocus;
    if (!press)
      lParam |= (1L << 30) | (1L << 31);
    else if (key->isAutoRepeat())
      lParam |= 1L << 30;
    // A key without a virtual code is posted with 0, so the text it produced still reaches the
    // window through its slot.
    PostMessageA(target, message, static_cast<WPARAM>(vk), lParam);
    return true;
  }

  bool OnMouse(QObject* object, QMouseEvent* mouse) {
    const HWND window = WindowOfWidget(object);
    if (!window) return false;
    WindowPtr under = FindWindowObject(window);
    if (!under) return true;
    const HWND capture = CaptureOfThread(under->thread);
    const HWND target = capture ? capture : window;
    if (!InputAllowed(target)) {
      // A press on a window that waits under a modal window brings that one
      // forward with the keyboard (the activation goes to the window on top).
      if (mouse->type() == QEvent::MouseButtonPress && under->thread == CurrentThreadId())
        SetActiveWindow(GetAncestor(target, GA_ROOT));
      return true;
    }
    WindowPtr w = FindWindowObject(target);
    if (!w) return true;
    NoteModifiers(mouse->modifiers());
    // Toolkit controls handle their own mouse input.
    const bool onControl = !dynamic_cast<HostWidget*>(object);
    // Without a capture the control gets the event itself, and a press only moves the focus to its
    // window. With a capture even events on a control go on to the capturing window.
    if (onControl && !capture) {
      if (mouse->type() == QEvent::MouseButtonPress && w->thread == CurrentThreadId()) SetFocus(window);
      return false;
    }
    const QPoint global = mouse->globalPosition().toPoint();
    NoteCursorPos(global.x(), global.y());
    // A press on the frame or the scroll bars of a child window.
    if (!capture && !IsTopLevel(*w)) {
      const RECT client = ClientRectInWindow(*w);
      const QPoint at = mouse->position().toPoint();
      // PtInRect leaves out the right and bottom edges, so with a client area 85 wide and 50 high,
      // x = 85 is already the vertical bar. A press at (90, 20) hits that bar if the window has
      // one; (90, 55) is the corner between the bars and counts as border. Other buttons and moves
      // out here are consumed without a message.
      if (!PtInRect(&client, POINT{at.x(), at.y()})) {
        if (mouse->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
          WPARAM hit = HTBORDER;
          if ((w->style & WS_VSCROLL) && at.x() >= client.right && at.y() < client.bottom)
            hit = HTVSCROLL;
          else if ((w->style & WS_HSCROLL) && at.y() >= client.bottom && at.x() < client.right)
            hit = HTHSCROLL;
          PostMessageA(target, WM_NCLBUTTONDOWN, hit,
                       MAKELPARAM(static_cast<WORD>(global.x()), static_cast<WORD>(global.y())));
        }
        return true;
      }
    }
    POINT p{global.x(), global.y()};
    ScreenToClient(target, &p);
    // The position is relative to the target's client area and can be negative during a capture.
    // The cast keeps the low 16 bits: -5 travels as 0xFFFB and reads back as -5 when taken as
    // signed.
    const LPARAM at = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    const WPARAM keys = MouseKeys(mouse->buttons(), mouse->modifiers());
    if (mouse->type() == QEvent::MouseMove) {
      NoteTrackedPointer(target, POINT{global.x(), global.y()});
      // The cursor question is sent and answered at once, before the move is queued, and only if
      // the window belongs to this thread; sending to another thread would make input wait for it.
      if (w->thread == CurrentThreadId())
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      PostMessageA(target, WM_MOUSEMOVE, keys, at);
      return true;
    }
    const bool down = mouse->type() != QEvent::MouseButtonRelease;
    // A click activates the window it lands in.
    if (down && w->thread == CurrentThreadId()) {
      const HWND root = GetAncestor(target, GA_ROOT);
      // Skipped when the root is already active, so repeated clicks in one window do not activate
      // it again. It runs before the button message is queued.
      if (root != ActiveOfThread(w->thread)) SetActiveWindow(root);
    }
    if (down)
      SetKeyDown(mouse->button() == Qt::LeftButton ? VK_LBUTTON : VK_RBUTTON, true);
    else
      SetKeyDown(mouse->button() == Qt::LeftButton ? VK_LBUTTON : VK_RBUTTON, false);
    const UINT message = MouseMessage(mouse->type(), mouse->button(), (w->cls->style & CS_DBLCLKS) != 0);
    // Buttons other than left, right and middle have no message; their event is consumed all the
    // same.
    if (message) PostMessageA(target, message, keys, at);
    return true;
  }

  // The wheel turns the window under the pointer (or the one holding the
  // mouse capture), whatever has the focus; what it leaves unhandled goes
  // up to its parents. A toolkit control scrolls itself.
  bool OnWheel(QObject* object, QWheelEvent* wheel) {
    const HWND window = WindowOfWidget(object);
    if (!window) return false;
    WindowPtr under = FindWindowObject(window);
    if (!under) return true;
    const HWND capture = CaptureOfThread(under->thread);
    const HWND target = capture ? capture : window;
    // Checked before the control test below, so a control in a disabled window does not scroll
    // either.
    if (!InputAllowed(target)) return true;
    if (!capture && !dynamic_cast<HostWidget*>(object)) return false;
    const QPoint global = wheel->globalPosition().toPoint();
    const int delta = wheel->angleDelta().y();
    // The delta goes through a signed short into the high word: -120 becomes 0xFF88. Unlike the
    // button messages, the position stays in screen coordinates.
    PostMessageA(target, WM_MOUSEWHEEL,
                 MAKEWPARAM(static_cast<WORD>(MouseKeys(wheel->buttons(), wheel->modifiers())),
                            static_cast<WORD>(static_cast<short>(delta))),
                 MAKELPARAM(static_cast<WORD>(global.x()), static_cast<WORD>(global.y())));
    return true;
  }
};

}  // namespace

bool InputAllowed(HWND target) {
  WindowPtr w = FindWindowObject(target);
  // Climbs from the window through its parents, and one disabled window on the way is enough to
  // refuse. An unknown handle, or a parent that is no longer found, ends the loop and refuses as
  // well.
  while (w) {
    if (w->style & WS_DISABLED) return false;
    if (!w->parent) return true;
    w = FindWindowObject(w->parent);
  }
  return false;
}

void InstallInputFilter() {
  QCoreApplication* app = QCoreApplication::instance();
  auto* filter = new InputFilter;
  // Qt runs an application's event filter only if the filter lives in the application's thread, so
  // it is moved there whichever thread installs it. The application object must exist by now.
  filter->moveToThread(app->thread());
  app->installEventFilter(filter);
}

int StoreKeyText(const QString& text) {
  std::lock_guard<std::mutex> guard(g_textLock);
  const int slot = g_nextSlot;
  g_nextSlot = g_nextSlot == 255 ? 1 : g_nextSlot + 1;
  g_texts[slot] = text;
  return slot;
}

QString KeyText(int slot) {
  std::lock_guard<std::mutex> guard(g_textLock);
  return slot > 0 && slot < 256 ? g_texts[slot] : QString();
}

int VirtualKeyFromQt(int key) {
  // Qt's codes for capital letters and digits are the same numbers as the virtual keys, so they
  // pass unchanged. The function keys are shifted as a block: F5 is VK_F1 + 4.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  for (const KeyPair& k : kKeys)
    if (k.qt == key) return k.vk;
  return 0;
}

int QtKeyFromVirtual(int vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
  for (const KeyPair& k : kKeys)
    if (k.vk == vk) return k.qt;
  return 0;
}

QWidget* HoveredWidget() { return g_hovered; }

namespace {
std::atomic<int> g_cursorX{0};
std::atomic<int> g_cursorY{0};
}  // namespace

POINT LastCursorPos() { return POINT{g_cursorX, g_cursorY}; }
void NoteCursorPos(int x, int y) {
  g_cursorX = x;
  g_cursorY = y;
}

void DeliverToControl(QWidget* control, QEvent* event) {
  // A counter and not a flag, because handling one event may deliver another; the inner return
  // must not switch the filter back on. Until the count is 0 again, all events on this thread pass
  // the filter.
  ++t_delivering;
  QCoreApplication::sendEvent(control, event);
  --t_delivering;
}

}  // namespace vrwin
