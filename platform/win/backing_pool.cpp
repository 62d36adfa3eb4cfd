#include "platform/win/backing_pool.h"

#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace vrwin {

namespace {

constexpr QImage::Format kBackingFormat = QImage::Format_ARGB32_Premultiplied;
// A few screens' worth at most: enough for a dialog and its largest
// controls to come back, small next to the pictures a show holds.
constexpr std::size_t kMaxKept = 8;
constexpr qsizetype kMaxKeptBytes = 32 << 20;

struct Pool {
  std::mutex lock;
  std::vector<QImage> kept;  // oldest first
  qsizetype bytes = 0;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // outlives every window, also at exit
  return *pool;
}

}  // namespace

QImage TakeBacking(const QSize& size, const QColor& fill) {
  QImage image;
  {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    for (auto it = pool.kept.rbegin(); it != pool.kept.rend(); ++it) {
      if (it->size() != size) continue;
      image = std::move(*it);
      pool.kept.erase(std::next(it).base());
      pool.bytes -= image.sizeInBytes();
      break;
    }
  }
  if (image.isNull()) image = QImage(size, kBackingFormat);
  image.fill(fill);
  return image;
}

void ReturnBacking(QImage&& image) {
  if (image.isNull() || image.format() != kBackingFormat || !image.isDetached()) return;
  const qsizetype bytes = image.sizeInBytes();
  if (bytes > kMaxKeptBytes) return;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  pool.kept.push_back(std::move(image));
  pool.bytes += bytes;
  while (pool.kept.size() > kMaxKept || pool.bytes > kMaxKeptBytes) {
    pool.bytes -= pool.kept.front().sizeInBytes();
    pool.kept.erase(pool.kept.begin());
  }
}

}  // namespace vrwin
