// Scrolling a window's drawn pixels in its backing image.
#include <QImage>
#include <QRegion>

#include <cstring>

#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/scroll.h"
#include "platform/win/window.h"
#include "platform/win/window_object.h"

using namespace vrwin;

namespace {

// QRect's right() and bottom() are inclusive, one less than a RECT's, so conversions here go by
// width and height.
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Copies the pixels of `from` (backing coordinates) by (dx, dy); rows and
// pixels are walked so that overlapping source and destination stay right.
void MovePixels(QImage& image, const QRect& from, int dx, int dy) {
  if (from.isEmpty()) return;
  constexpr int kBytesPerPixel = 4;
  const size_t rowBytes = static_cast<size_t>(from.width()) * kBytesPerPixel;
  // Moving down starts at the bottom row, so no row is overwritten before it is read; memmove
  // handles overlap within a row.
  const int first = dy > 0 ? from.bottom() : from.top();
  const int step = dy > 0 ? -1 : 1;
  for (int i = 0; i < from.height(); ++i) {
    const int y = first + i * step;
    std::memmove(image.scanLine(y + dy) + static_cast<size_t>(from.left() + dx) * kBytesPerPixel,
                 image.constScanLine(y) + static_cast<size_t>(from.left()) * kBytesPerPixel, rowBytes);
  }
}

int RegionType(const QRegion& region) {
  if (region.isEmpty()) return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// Pixels and the invalid region move together under the window lock; children are moved and strips
// invalidated after it is released.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags) {
  WindowPtr w = FindWindowObject(window);
  if (!w) return ERROR;
  QRegion uncovered;
  {
    std::lock_guard<std::recursive_mutex> guard(WindowLock());
    EnsureBacking(*w);
    const RECT c = ClientRectInWindow(*w);
    const QRect client(0, 0, c.right - c.left, c.bottom - c.top);
    const QRect source = scroll ? ToQRect(*scroll) & client : client;
    const QRect kept = clip ? ToQRect(*clip) & client : client;
    const QRect area = source & kept;
    // What lands inside the clip, and where it comes from.
    const QRect landed = source.translated(dx, dy) & kept;
    const QPoint origin = ClientOriginInWidget(*w);
    const QRect drawable = w->backing.rect().translated(-origin);
    // Both the destination and the place it is read from must lie inside the image, because
    // MovePixels checks no bounds. With 100 rows and dy 10, rows 10 to 99 are written.
    const QRect moved = landed & drawable & drawable.translated(dx, dy);
    MovePixels(w->backing, moved.translated(origin).translated(-dx, -dy), dx, dy);
    // With 100 rows and dy -10, rows 90 to 99 are left uncovered.
    uncovered = QRegion(area) - QRegion(landed);
    // Parts still to be painted move with their pixels.
    const QRegion pending = w->invalid & QRegion(area);
    w->invalid = (w->invalid - pending) + (pending.translated(dx, dy) & QRegion(kept));
  }
  if (flags & SW_SCROLLCHILDREN) {
    // The list is copied because handlers run by SetWindowPos may change it.
    for (HWND child : std::vector<HWND>(w->children)) {
      RECT r{};
      GetWindowRect(child, &r);
      // GetWindowRect gives screen coordinates, but a child is placed in its parent's client
      // coordinates.
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  FlushToScreen(w);
  if (flags & SW_INVALIDATE) {
    // Strips are invalidated one by one: after a diagonal scroll their bounding box would cover
    // the whole area.
    for (const QRect& r : uncovered) {
      const RECT strip{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
      InvalidateRect(window, &strip, (flags & SW_ERASE) != 0);
    }
  }
  const QRect box = uncovered.boundingRect();
  if (updateRect) *updateRect = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
  if (auto* region = AsObject<RegionObject>(update, GdiKind::Region)) region->region = uncovered;
  return RegionType(uncovered);
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Children move along only when no scroll rectangle is given.
  const UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
  // A scroll that uncovers nothing returns NULLREGION, which still counts as success.
  return ScrollWindowEx(window, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
