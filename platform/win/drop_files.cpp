/*
 * Turns the toolkit's drag events into WM_DROPFILES messages and answers queries about the files.
 * HandleDropEvent finds the accepting window, fills a DropRecord and posts its address as the drop
 * handle; the receiver reads it through the query functions and ends it with DragFinish. A handle
 * is valid while its record is in the live set, which g_dropLock guards.
 */
#include "platform/win/drop_files.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/input_filter.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "platform/win/window_object.h"

using namespace vrwin;

namespace {

constexpr UINT kCountQuery = 0xFFFFFFFFu;

// Filled in before it joins the live set and not changed afterwards; DragFinish deletes it.
struct DropRecord {
  std::vector<std::string> files;
  POINT point{};
  bool inClient = false;
};

std::mutex g_dropLock;
std::set<DropRecord*>& LiveDrops() {
  static std::set<DropRecord*> drops;
  return drops;
}

// Compares the address without reading through it, so a finished or unknown handle gives null.
DropRecord* FindDrop(HDROP drop) {
  std::lock_guard<std::mutex> guard(g_dropLock);
  auto* record = reinterpret_cast<DropRecord*>(drop);
  return LiveDrops().count(record) ? record : nullptr;
}

// The window that takes files dropped on `window`: it or its nearest
// ancestor with WS_EX_ACCEPTFILES.
HWND AcceptingWindow(HWND window) {
  for (WindowPtr w = FindWindowObject(window); w; w = FindWindowObject(w->parent)) {
    if (w->exStyle & WS_EX_ACCEPTFILES) return w->handle;
    if (!w->parent) break;
  }
  return nullptr;
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

}  // namespace

void DragAcceptFiles(HWND window, BOOL accept) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return;
  {
    // The block ends the lock before RunOnGui, so it is not held while the GUI code runs.
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    if (accept)
      w->exStyle |= WS_EX_ACCEPTFILES;
    else
      w->exStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
  }
  QPointer<HostWidget> widget = w->widget;
  RunOnGui([&] {
    if (widget) widget->setAcceptDrops(accept != FALSE);
  });
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  DropRecord* record = FindDrop(drop);
  if (!record) return 0;
  // Must come before the range check, which would reject this value as an index past the end.
  if (index == kCountQuery) return static_cast<UINT>(record->files.size());
  if (index >= record->files.size()) return 0;
  const std::string& name = record->files[index];
  if (!buffer) return static_cast<UINT>(name.size());
  if (size == 0) return 0;
  // Size 0 has already returned, as `size - 1` would wrap. With size 5 a name of 10 bytes gives 4
  // bytes, a terminator and a result of 4.
  const size_t count = std::min<size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), count);
  buffer[count] = '\0';
  return static_cast<UINT>(count);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  DropRecord* record = FindDrop(drop);
  if (!record) return FALSE;
  if (point) *point = record->point;
  return record->inClient;
}

void DragFinish(HDROP drop) {
  auto* record = reinterpret_cast<DropRecord*>(drop);
  {
    std::lock_guard<std::mutex> guard(g_dropLock);
    // Only the call that removes the record goes on to delete it; a second call with the same
    // handle returns here.
    if (!LiveDrops().erase(record)) return;
  }
  delete record;
}

namespace vrwin {

bool HandleDropEvent(QObject* object, QEvent* event) {
  const HWND target = AcceptingWindow(WindowOfWidget(object));
  if (!target) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  std::vector<std::string> files = LocalFiles(drop->mimeData());
  if (files.empty()) return false;
  // Events before the drop itself are only accepted, and no record is made for them.
  if (event->type() != QEvent::Drop) {
    drop->acceptProposedAction();
    return true;
  }
  auto* record = new DropRecord;
  record->files = std::move(files);
  // The position is relative to the widget under the pointer, while the target may be an ancestor
  // window, so it is converted by way of the screen.
  const QPoint global = static_cast<QWidget*>(object)->mapToGlobal(drop->position().toPoint());
  POINT p{global.x(), global.y()};
  ScreenToClient(target, &p);
  record->point = p;
  RECT client{};
  GetClientRect(target, &client);
  record->inClient = PtInRect(&client, p);
  {
    std::lock_guard<std::mutex> guard(g_dropLock);
    LiveDrops().insert(record);
  }
  drop->acceptProposedAction();
  // The record is already in the live set, because the receiver may query it as soon as the
  // message arrives. From here on the receiver owns it.
  PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(record), 0);
  return true;
}

}  // namespace vrwin
