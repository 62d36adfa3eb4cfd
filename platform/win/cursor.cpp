// Cursors, key state and beeps.
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/win/gui_thread.h"
#include "platform/win/icon_object.h"
#include "platform/win/input_filter.h"
#include "platform/win/window_object.h"

namespace vrwin {
namespace {

// Guards the set of icons, which handles are checked against.
std::mutex& IconLock() {
  static std::mutex lock;
  return lock;
}
// Hands out the bare set, so the caller must hold IconLock for as long as it uses the reference.
std::unordered_set<IconObject*>& Icons() {
  static auto* icons = new std::unordered_set<IconObject*>;  // lives as long as the process
  return *icons;
}

// Indexed by virtual key code; atomic, so that reading and writing a key from different threads is
// well defined.
std::array<std::atomic<bool>, 256> g_keys{};
HCURSOR g_cursor = nullptr;

}  // namespace

// A standard shape wins over a picture. A bitmap cursor without an image falls back to the arrow.
QCursor IconObject::ToCursor() const {
  if (shape != Qt::BitmapCursor || image.isNull()) return QCursor(shape == Qt::BitmapCursor ? Qt::ArrowCursor : shape);
  return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

// The handle is the object's address, but it is only looked up in the set and not read through, so
// a stale or foreign handle gives null.
IconObject* FindIcon(HICON icon) {
  std::lock_guard<std::mutex> guard(IconLock());
  auto* o = reinterpret_cast<IconObject*>(icon);
  return Icons().count(o) ? o : nullptr;
}

HICON AddIcon(IconObject* icon) {
  std::lock_guard<std::mutex> guard(IconLock());
  Icons().insert(icon);
  return reinterpret_cast<HICON>(icon);
}

// Takes the handle out of the set without deleting the object; that stays with the caller.
void RemoveIcon(HICON icon) {
  std::lock_guard<std::mutex> guard(IconLock());
  Icons().erase(reinterpret_cast<IconObject*>(icon));
}

HCURSOR StandardCursor(int id) {
  struct Standard {
    int id;
    Qt::CursorShape shape;
  };
  static const Standard kShapes[] = {
      {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
      {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
      {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
      {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
      {32650, Qt::BusyCursor},
  };
  // Held while AddIcon takes IconLock, so code under IconLock must not call StandardCursor, or the
  // two locks could deadlock.
  static std::mutex lock;
  static auto& made = *new std::map<int, HCURSOR>;
  std::lock_guard<std::mutex> guard(lock);
  for (const Standard& s : kShapes) {
    if (s.id != id) continue;
    // Creates an empty entry at the first request; later requests for the same id return the same
    // handle. An id missing from the table returns null and adds no entry.
    HCURSOR& c = made[id];
    if (!c) {
      auto* icon = new IconObject;
      icon->isCursor = true;
      icon->shared = true;
      icon->shape = s.shape;
      c = AddIcon(icon);
    }
    return c;
  }
  return nullptr;
}

void SetKeyDown(int vk, bool down) {
  // Codes outside 1 to 255 are dropped, which keeps the index inside the array.
  if (vk > 0 && vk < 256) g_keys[vk] = down;
}

}  // namespace vrwin

using namespace vrwin;

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR old = g_cursor;
  g_cursor = cursor;
  IconObject* icon = FindIcon(cursor);
  // A cursor's picture is a toolkit object: made where the toolkit runs,
  // which may not have started before the first cursor is set.
  RunOnGui([&] {
    // A null or unknown handle hides the pointer by way of the blank cursor.
    const QCursor shape = icon ? icon->ToCursor() : QCursor(Qt::BlankCursor);
    // Applies to the widget under the pointer at this moment, if there is one.
    if (QWidget* hovered = HoveredWidget()) hovered->setCursor(shape);
  });
  return old;
}

HCURSOR GetCursor() { return g_cursor; }

int ShowCursor(BOOL show) {
  static std::atomic<int> count{0};
  return show ? ++count : --count;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = LastCursorPos();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Recorded here as well as moved, so the new position is noted without waiting for the toolkit
  // to report a move.
  NoteCursorPos(x, y);
  RunOnGui([&] { QCursor::setPos(x, y); });
  return TRUE;
}

// The top bit makes the short negative (-32768) while the key is down, so both a test for < 0 and
// one for & 0x8000 work. The toggle bit is not reported.
short GetKeyState(int vk) { return vk > 0 && vk < 256 && g_keys[vk] ? static_cast<short>(0x8000) : 0; }
short GetAsyncKeyState(int vk) { return GetKeyState(vk); }

void MessageBeep(UINT) {
  RunOnGui([] { QApplication::beep(); });
}
