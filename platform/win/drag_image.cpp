// The drag image of image lists: one picture (with its hot spot) shown over
// a locked window while something is dragged, as a label above the
// window's own pixels so that the window's painting never has to restore
// what it covered.
#include <QLabel>
#include <QPixmap>

#include <memory>
#include <mutex>

#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/image_list.h"
#include "platform/win/image_list_internal.h"
#include "platform/win/window_object.h"

using namespace vrwin;

namespace {

struct DragState {
  HIMAGELIST list = nullptr;  // a copy holding the one dragged picture
  POINT hotSpot{0, 0};
  HWND lock = nullptr;
  POINT position{0, 0};  // of the pointer, in the locked window's coordinates
  bool entered = false;
  bool shown = false;
};

std::mutex g_dragLock;
DragState g_drag;
QLabel* g_label = nullptr;  // touched on the toolkit thread only

// Shows, moves or hides the label to match the state (toolkit thread).
void Sync(const DragState& state) {
  RunOnGui([state] {
    QWidget* host = nullptr;
    QPoint origin;
    if (WindowPtr w = state.lock ? FindWindowObject(state.lock) : nullptr) {
      host = w->widget;
      const RECT client = ClientRectInWindow(*w);
      origin = ClientOriginInWidget(*w) - QPoint(client.left, client.top);
    }
    const bool visible = state.entered && state.shown && state.list;
    if (!visible || (g_label && g_label->parentWidget() != host)) {
      delete g_label;
      g_label = nullptr;
    }
    if (!visible) return;
    if (!g_label) {
      g_label = new QLabel(host, host ? Qt::Widget : Qt::ToolTip | Qt::FramelessWindowHint);
      g_label->setAttribute(Qt::WA_TransparentForMouseEvents);
      g_label->setAttribute(Qt::WA_TranslucentBackground);
      g_label->setPixmap(QPixmap::fromImage(ImageListPicture(state.list, 0)));
      g_label->adjustSize();
    }
    g_label->move(origin + QPoint(state.position.x - state.hotSpot.x, state.position.y - state.hotSpot.y));
    g_label->show();
    g_label->raise();
  });
}

}  // namespace

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotX, int hotY) {
  if (index < 0 || index >= ImageList_GetImageCount(list)) return FALSE;
  int width = 0, height = 0;
  ImageList_GetIconSize(list, &width, &height);
  HIMAGELIST copy = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 0);
  if (!copy || !ImageListCopyPicture(copy, list, index)) {
    ImageList_Destroy(copy);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_dragLock);
  if (g_drag.list) ImageList_Destroy(g_drag.list);
  g_drag.list = copy;
  g_drag.hotSpot = {hotX, hotY};
  g_drag.entered = false;
  g_drag.shown = false;
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  std::lock_guard<std::mutex> guard(g_dragLock);
  if (!g_drag.list) return FALSE;
  g_drag.lock = lock;
  g_drag.position = {x, y};
  g_drag.entered = true;
  g_drag.shown = true;
  Sync(g_drag);
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  std::lock_guard<std::mutex> guard(g_dragLock);
  if (!g_drag.list) return FALSE;
  g_drag.position = {x, y};
  Sync(g_drag);
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  std::lock_guard<std::mutex> guard(g_dragLock);
  if (!g_drag.list) return FALSE;
  g_drag.shown = show != FALSE;
  Sync(g_drag);
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  std::lock_guard<std::mutex> guard(g_dragLock);
  g_drag.entered = false;
  Sync(g_drag);
  return TRUE;
}

void ImageList_EndDrag() {
  std::lock_guard<std::mutex> guard(g_dragLock);
  g_drag.entered = false;
  Sync(g_drag);
  if (g_drag.list) ImageList_Destroy(g_drag.list);
  g_drag = DragState{};
}

HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotSpot) {
  std::lock_guard<std::mutex> guard(g_dragLock);
  if (position) *position = g_drag.position;
  if (hotSpot) *hotSpot = g_drag.hotSpot;
  return g_drag.list;
}
